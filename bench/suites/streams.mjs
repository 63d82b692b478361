// Live streams: the memory an open event stream costs, that an endless stream read by nobody holds no growing
// buffer, that WebSocket clients which send and never read hold no more than the bound of what waits for each, and
// WebSocket echo against an echo server of the npm `ws` package, measured in the same run.

import http from 'node:http';
import net from 'node:net';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { freePort, pinnedCores, startProcess } from '../harness.mjs';

const packageMain = join(import.meta.dirname, '../../index.js');
const wsMain = join(import.meta.dirname, '../../node_modules/ws/index.js');

const OPEN_STREAMS = 5000;
const ECHO_CONNECTIONS = 16;
const ECHO_CLIENTS = 4;
const ECHO_SECONDS = 3;
const ECHO_ROUNDS = 3;
const IN_FLIGHT = 8;
// What the server lets wait to be written to one WebSocket client (`kMaxPending` in lib/net/websocket.cpp).
const WS_PENDING_BOUND_MIB = 0.25;

const tarnwhiskScript = `
const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
(async () => {
  const server = new TarnwhiskServer();
  await server.addMock({
    id: 'told',
    match: { url: '/told' },
    ws: { on_message: [{ match: { any: true }, actions: [{ send: 'y'.repeat(125) }] }] },
  });
  await server.addMock({ id: 'idle', match: { url: '/idle' }, sse: { close_after: false, events: ['hi'] } });
  await server.addMock({ id: 'flood', match: { url: '/flood' }, sse: { repeat: 'forever', events: ['x'.repeat(1000)] } });
  await server.addMock({ id: 'echo', match: { url: '/echo' }, ws: { echo: true } });
  console.log(await server.listen(Number(process.env.BENCH_PORT)));
  // Refers to the server, which is collected, and stops listening, once nothing does.
  setInterval(() => server, 1 << 30);
})();
`;

const wsEchoScript = `
const { WebSocketServer } = require(${JSON.stringify(wsMain)});
const server = new WebSocketServer({ port: Number(process.env.BENCH_PORT), host: '127.0.0.1', perMessageDeflate: false });
server.on('connection', (socket) => socket.on('message', (data, binary) => socket.send(data, { binary })));
server.on('listening', () => console.log('ws://127.0.0.1:' + process.env.BENCH_PORT));
`;

// A real server that pushes 1 KiB messages to each connection as fast as it takes them.
const pushScript = `
const { WebSocketServer } = require(${JSON.stringify(wsMain)});
const server = new WebSocketServer({ port: Number(process.env.BENCH_PORT), host: '127.0.0.1', perMessageDeflate: false });
const payload = 'p'.repeat(1024);
server.on('connection', (socket) => {
  const push = () => {
    if (socket.readyState !== 1) return;
    while (socket.bufferedAmount < 1 << 20) socket.send(payload);
    setImmediate(push);
  };
  push();
});
server.on('listening', () => console.log('ws://127.0.0.1:' + process.env.BENCH_PORT));
`;

// Relays of the real server at RELAY_TO: a listener that passes every message on, and a script.
const relayScript = `
const { TarnwhiskServer, ws } = require(${JSON.stringify(packageMain)});
(async () => {
  const server = new TarnwhiskServer();
  server.use([ws.handler(process.env.RELAY_TO + '/handled', async (event) => {
    if (event.type === 'connection') event.server.connect();
    return false;
  })]);
  await server.addMock({ id: 'scripted', match: { url: '/scripted' }, ws: { upstream: process.env.RELAY_TO + '/' } });
  console.log(await server.listen(Number(process.env.BENCH_PORT)));
  setInterval(() => server, 1 << 30);
})();
`;

async function start(script, cores, env = {}) {
  const port = await freePort();
  return startProcess({
    command: process.execPath,
    args: ['-e', script],
    cores,
    env: { BENCH_PORT: String(port), ...env },
    ready: 'line',
  });
}

// A raw client socket upgraded with `host`, which reads nothing more.
async function upgraded(url, host = 'x') {
  const { hostname, port, pathname } = new URL(url);
  const socket = net.connect(Number(port), hostname);
  socket.on('error', () => {});
  await new Promise((resolve) => socket.once('connect', resolve));
  socket.write(
    `GET ${pathname} HTTP/1.1\r\nHost: ${host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
      'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n',
  );
  await new Promise((resolve) => socket.once('data', resolve));
  socket.pause();
  return socket;
}

// A client that never reads. Resolves, once upgraded, with its stop.
async function stalled(url, host) {
  const socket = await upgraded(url, host);
  return () => socket.destroy();
}

// Resident growth of the relay process over 2 s, once the systems' buffers of its clients have filled.
async function relayGrowth(relay, clients) {
  await sleep(2000);
  const filled = relay.residentMiB();
  await sleep(2000);
  const grown = relay.residentMiB() - filled;
  clients.forEach((stop) => stop());
  return grown;
}

// Opens `count` event streams and waits until each has its first event.
async function openStreams(url, count) {
  const agent = new http.Agent({ keepAlive: false, maxSockets: Infinity });
  const requests = [];
  const ready = [];
  for (let i = 0; i < count; ++i) {
    ready.push(
      new Promise((resolve, reject) => {
        const request = http.get(url, { agent }, (response) => response.once('data', resolve));
        request.on('error', reject);
        requests.push(request);
      }),
    );
    if (i % 500 === 499) await Promise.all(ready.slice(i - 499));
  }
  await Promise.all(ready);
  return () => requests.forEach((request) => request.destroy());
}

// A client that sends 125-byte frames (`opcode` 1 for text, 9 for pings) as fast as the server takes them and never
// reads. Resolves, once upgraded, with its stop.
async function flood(url, opcode) {
  const socket = await upgraded(url);
  const frame = Buffer.concat([Buffer.from([0x80 | opcode, 0x80 | 125, 0, 0, 0, 0]), Buffer.alloc(125, 120)]);
  const chunk = Buffer.concat(Array.from({ length: 64 }, () => frame));
  let running = true;
  const pump = () => {
    while (running && socket.write(chunk));
    if (running) socket.once('drain', pump);
  };
  pump();
  return () => {
    running = false;
    socket.destroy();
  };
}

// Messages echoed a second over `ECHO_CONNECTIONS` connections, each keeping `IN_FLIGHT` messages under way,
// driven by `ECHO_CLIENTS` processes pinned to the client cores, so that one client thread does not cap both servers
// alike. Each client writes its own rate as its one line.
const echoClientScript = `
const WebSocket = require(${JSON.stringify(wsMain)});
const url = process.env.ECHO_URL;
const connections = Number(process.env.ECHO_CONNECTIONS);
(async () => {
  const sockets = await Promise.all(
    Array.from({ length: connections }, () =>
      new Promise((resolve, reject) => {
        const socket = new WebSocket(url, { perMessageDeflate: false });
        socket.on('open', () => resolve(socket));
        socket.on('error', reject);
      }),
    ),
  );
  let count = 0;
  let running = true;
  const payload = 'x'.repeat(64);
  for (const socket of sockets) {
    socket.on('message', () => {
      ++count;
      if (running) socket.send(payload);
    });
    for (let i = 0; i < ${IN_FLIGHT}; ++i) socket.send(payload);
  }
  await new Promise((resolve) => setTimeout(resolve, 500));
  count = 0;
  await new Promise((resolve) => setTimeout(resolve, ${ECHO_SECONDS * 1000}));
  running = false;
  console.log(count / ${ECHO_SECONDS});
  sockets.forEach((socket) => socket.terminate());
  process.exit(0);
})();
`;

async function echoRate(url, cores) {
  const clients = await Promise.all(
    Array.from({ length: ECHO_CLIENTS }, () =>
      startProcess({
        command: process.execPath,
        args: ['-e', echoClientScript],
        cores,
        env: { ECHO_URL: url, ECHO_CONNECTIONS: String(ECHO_CONNECTIONS / ECHO_CLIENTS) },
        ready: 'line',
      }),
    ),
  );
  await Promise.all(clients.map((client) => client.stop()));
  return clients.reduce((sum, client) => sum + Number(client.line), 0);
}

export default async function streams() {
  const cores = pinnedCores(2, ECHO_CLIENTS);
  const rows = [];
  const server = await start(tarnwhiskScript, cores.server);
  try {
    const url = server.line;
    await sleep(300);
    const before = server.residentMiB();
    const close = await openStreams(`${url}/idle`, OPEN_STREAMS);
    await sleep(300);
    const perStream = ((server.residentMiB() - before) * 1024) / OPEN_STREAMS;
    close();
    rows.push({ name: `memory of one open event stream, ${OPEN_STREAMS} open`, result: perStream, atMost: 40, unit: 'KiB' });

    // A client that stops reading an endless stream: the socket's buffers fill and the script waits.
    const request = http.get(`${url}/flood`, (response) => response.pause());
    await sleep(1000);
    const filled = server.residentMiB();
    await sleep(2000);
    const grown = server.residentMiB() - filled;
    request.destroy();
    rows.push({ name: 'memory growth over 2 s of an endless stream nobody reads', result: grown, atMost: 2, unit: 'MiB' });

    // Clients that send without reading, to an echo, a send action and as pings: once what waits for each has
    // reached the bound, the server stops reading them. (A handler's client is held back too, but the listener's
    // own heap, growing while it works through what the systems' buffers hold, would hide the figure.)
    const ws = url.replace('http://', 'ws://');
    const floods = await Promise.all(
      [[`${ws}/echo`, 1], [`${ws}/told`, 1], [`${ws}/echo`, 9]].map(([to, opcode]) => flood(to, opcode)),
    );
    await sleep(2000);
    const flooded = server.residentMiB();
    await sleep(2000);
    const wsGrown = server.residentMiB() - flooded;
    floods.forEach((stop) => stop());
    rows.push({
      name: `memory growth over 2 s of ${floods.length} WebSocket clients that send and never read / their bound of ${WS_PENDING_BOUND_MIB * 1024} KiB each`,
      result: wsGrown / (floods.length * WS_PENDING_BOUND_MIB),
      atMost: 4,
      detail: `${wsGrown.toFixed(1)} MiB`,
    });

    // Relays to clients that never read, fed by a real server that pushes as fast as it may: each stops reading the
    // real server once a few hundred KiB wait for its client.
    const pusher = await start(pushScript, cores.client);
    const relay = await start(relayScript, cores.server, { RELAY_TO: pusher.line });
    try {
      const relayWs = relay.line.replace('http://', 'ws://');
      const host = new URL(pusher.line).host;
      const grown = await relayGrowth(relay, [
        await stalled(`${relayWs}/handled`, host),
        await stalled(`${relayWs}/scripted`, 'x'),
      ]);
      rows.push({
        name: 'memory growth over 2 s of a handler relay and a scripted relay whose clients never read, fed as fast as they take',
        result: grown,
        atMost: 2,
        unit: 'MiB',
      });
    } finally {
      await relay.stop();
      await pusher.stop();
    }

    const wsServer = await start(wsEchoScript, cores.server);
    try {
      let own = 0;
      let reference = 0;
      for (let round = 0; round < ECHO_ROUNDS; ++round) {
        own = Math.max(own, await echoRate(`${url.replace('http://', 'ws://')}/echo`, cores.client));
        reference = Math.max(reference, await echoRate(wsServer.line, cores.client));
      }
      rows.push({
        name: `WebSocket echo, ${ECHO_CONNECTIONS} connections from ${ECHO_CLIENTS} clients, ${IN_FLIGHT} messages in flight / npm ws echo server`,
        result: own / reference,
        atLeast: 1.5,
        detail: `tarnwhisk ${Math.round(own)}/s, ws ${Math.round(reference)}/s`,
      });
    } finally {
      await wsServer.stop();
    }
  } finally {
    await server.stop();
  }
  return rows;
}
