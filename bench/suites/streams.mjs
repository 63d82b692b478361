// Live streams: the memory an open event stream costs, that an endless stream read by nobody holds no growing
// buffer, and WebSocket echo against an echo server of the npm `ws` package, measured in the same run.

import http from 'node:http';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import WebSocket from 'ws';

import { freePort, pinnedCores, startProcess } from '../harness.mjs';

const packageMain = join(import.meta.dirname, '../../index.js');
const wsMain = join(import.meta.dirname, '../../node_modules/ws/index.js');

const OPEN_STREAMS = 5000;
const ECHO_CONNECTIONS = 16;
const ECHO_SECONDS = 3;
const ECHO_ROUNDS = 3;
const IN_FLIGHT = 8;

const tarnwhiskScript = `
const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
(async () => {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'idle', match: { url: '/idle' }, sse: { close_after: false, events: ['hi'] } });
  await server.addMock({ id: 'flood', match: { url: '/flood' }, sse: { repeat: 'forever', events: ['x'.repeat(1000)] } });
  await server.addMock({ id: 'echo', match: { url: '/echo' }, ws: { echo: true } });
  console.log(await server.listen(Number(process.env.BENCH_PORT)));
  setInterval(() => {}, 1 << 30);
})();
`;

const wsEchoScript = `
const { WebSocketServer } = require(${JSON.stringify(wsMain)});
const server = new WebSocketServer({ port: Number(process.env.BENCH_PORT), host: '127.0.0.1', perMessageDeflate: false });
server.on('connection', (socket) => socket.on('message', (data, binary) => socket.send(data, { binary })));
server.on('listening', () => console.log('ws://127.0.0.1:' + process.env.BENCH_PORT));
`;

async function start(script, cores) {
  const port = await freePort();
  return startProcess({
    command: process.execPath,
    args: ['-e', script],
    cores,
    env: { BENCH_PORT: String(port) },
    ready: 'line',
  });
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

// Messages echoed a second over `ECHO_CONNECTIONS` connections, each keeping `IN_FLIGHT` messages under way.
async function echoRate(url) {
  const sockets = await Promise.all(
    Array.from({ length: ECHO_CONNECTIONS }, () =>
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
    for (let i = 0; i < IN_FLIGHT; ++i) socket.send(payload);
  }
  await sleep(500);
  count = 0;
  await sleep(ECHO_SECONDS * 1000);
  const rate = count / ECHO_SECONDS;
  running = false;
  sockets.forEach((socket) => socket.terminate());
  return rate;
}

export default async function streams() {
  const cores = pinnedCores(2, 2);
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

    const wsServer = await start(wsEchoScript, cores.server);
    try {
      let own = 0;
      let reference = 0;
      for (let round = 0; round < ECHO_ROUNDS; ++round) {
        own = Math.max(own, await echoRate(`${url.replace('http://', 'ws://')}/echo`));
        reference = Math.max(reference, await echoRate(wsServer.line));
      }
      rows.push({
        name: `WebSocket echo, ${ECHO_CONNECTIONS} connections, ${IN_FLIGHT} messages in flight / npm ws echo server`,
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
