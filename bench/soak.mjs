// A bounded soak on 127.0.0.1: requests, WebSocket and event streams, hot reloads, handlers added and removed, add-on
// workers started and terminated, and clients that stall or vanish, all at once for a while (300 s unless the first
// argument says otherwise). Every answer is checked; at the end no answer may have been lost and memory and open
// descriptors must be where they were once warm. Prints one line per figure and exits with 1 on any miss.
//
//   node --expose-gc bench/soak.mjs [seconds]

import { mkdtempSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Worker } from 'node:worker_threads';

import WebSocket from 'ws';

import { HttpResponse, TarnwhiskServer, http as handlers, services } from '../index.mjs';

const seconds = Number(process.argv[2] ?? 300);
const warmUp = Math.min(20, seconds / 5) * 1000;
const packageMain = new URL('../index.js', import.meta.url).pathname;

const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-soak-'));
writeFileSync(
  join(directory, 'fixed.yaml'),
  `mocks:
  - id: fixed
    match: { url: /fixed }
    response: { body: { ok: true } }
  - id: templated
    match: { url: /items/:id }
    response: { template: '{"id": "{{ captures.id }}", "name": "{{ fake_name() }}"}' }
  - id: echo
    match: { url: /echo }
    ws: { echo: true, on_connect: [{ send: hello }] }
  - id: ticks
    match: { url: /ticks }
    sse: { events: [{ data: one }, { data: two }], close_after: true }
`,
);
// Written beside and renamed into place, as editors save, so that the watch never reads half a file.
const writeReloaded = (generation) => {
  const staged = join(directory, '.reloaded.yaml.new');
  writeFileSync(
    staged,
    `mocks:\n  - id: reloaded\n    match: { url: /reloaded }\n    response: { body: { generation: ${generation} } }\n`,
  );
  renameSync(staged, join(directory, 'reloaded.yaml'));
};
writeReloaded(0);

const { url } = await services.serve({ mocksDir: directory, port: 0, watch: true });
const served = new URL(url);
const counts = { answered: 0, lost: 0 };
const failures = new Map();
const fail = (what, detail) => {
  counts.lost += 1;
  if (!failures.has(what)) failures.set(what, String(detail));
};

const agent = new http.Agent({ keepAlive: true, maxSockets: 32 });
function get(path, base = served) {
  return new Promise((resolve) => {
    const request = http.get(new URL(path, base), { agent }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, body: Buffer.concat(chunks).toString() }));
      response.on('error', (error) => resolve({ status: 0, body: error.message }));
    });
    request.on('error', (error) => resolve({ status: 0, body: error.message }));
  });
}

const deadline = Date.now() + seconds * 1000;
const running = () => Date.now() < deadline;

async function requests(client) {
  for (let n = 0; running(); n++) {
    const path = n % 3 === 0 ? '/fixed' : n % 3 === 1 ? `/items/${client}-${n}` : '/reloaded';
    const answer = await get(path);
    const good =
      answer.status === 200 &&
      (path === '/fixed' ? answer.body === '{"ok":true}' : path === '/reloaded' ? /"generation":\d+/.test(answer.body) : answer.body.includes(`${client}-${n}`));
    if (good) counts.answered += 1;
    else fail(`GET ${path.replace(/\/items\/.*/, '/items/:id')}`, `${answer.status} ${answer.body.slice(0, 200)}`);
  }
}

async function reloads() {
  for (let generation = 1; running(); generation++) {
    writeReloaded(generation);
    await sleep(250);
  }
}

async function sockets() {
  while (running()) {
    const answer = await new Promise((resolve) => {
      const socket = new WebSocket(`ws://${served.host}/echo`);
      const seen = [];
      const timer = setTimeout(() => (socket.terminate(), resolve(`timed out after ${seen}`)), 5000);
      socket.on('message', (data) => {
        seen.push(String(data));
        if (seen.length === 1) socket.send('ping');
        else (clearTimeout(timer), socket.close(), resolve(seen.join(',')));
      });
      socket.on('error', (error) => (clearTimeout(timer), resolve(error.message)));
    });
    if (answer === 'hello,ping') counts.answered += 1;
    else fail('WebSocket echo', answer);
  }
}

async function eventStreams() {
  while (running()) {
    const answer = await get('/ticks');
    if (answer.status === 200 && answer.body === 'data: one\n\ndata: two\n\n') counts.answered += 1;
    else fail('event stream', `${answer.status} ${JSON.stringify(answer.body)}`);
  }
}

async function handlerChurn() {
  const server = new TarnwhiskServer();
  const base = new URL(await server.listen(0));
  try {
    for (let n = 0; running(); n++) {
      server.use([handlers.get("/handled", async () => HttpResponse.json({ n }))]);
      const inProcess = await server.matchRequest('GET', '/handled');
      const overHttp = await get('/handled', base);
      if (inProcess?.status === 200 && Buffer.from(inProcess.body).toString() === `{"n":${n}}`) counts.answered += 1;
      else fail('handler in process', JSON.stringify(inProcess));
      if (overHttp.status === 200 && overHttp.body === `{"n":${n}}`) counts.answered += 1;
      else fail('handler over HTTP', `${overHttp.status} ${overHttp.body}`);
      server.resetRuntimeHandlers();
      const gone = await server.matchRequest('GET', '/handled');
      if (gone !== null) fail('handler removed', JSON.stringify(gone));
    }
  } finally {
    await server.close();
  }
}

const workerSource = `
const { parentPort } = require('node:worker_threads');
const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
(async () => {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'w', match: { url: '/w' }, response: { body: 'from a worker' } });
  const base = await server.listen(0);
  const answer = await fetch(base + '/w').then((response) => response.text());
  parentPort.postMessage(answer);
  await new Promise(() => {});
})();
`;

async function workers() {
  for (let n = 0; running(); n++) {
    const worker = new Worker(workerSource, { eval: true });
    const answer = await new Promise((resolve) => {
      worker.once('message', resolve);
      worker.once('error', (error) => resolve(error.message));
      // Every other worker is terminated in the middle of its work.
      if (n % 2) setTimeout(() => resolve('from a worker'), 5);
    });
    await worker.terminate();
    if (answer === 'from a worker') counts.answered += 1;
    else fail('worker', answer);
  }
}

async function badClients() {
  for (let n = 0; running(); n++) {
    const socket = net.connect(served.port, served.hostname);
    socket.on('error', () => {});
    if (n % 2) {
      // Stalls in the middle of a head, then goes.
      socket.write('GET /fixed HTTP/1.1\r\nHost: soak\r\nX-Slow: ');
      await sleep(1000);
    } else {
      // Asks and vanishes before the answer.
      socket.write('GET /fixed HTTP/1.1\r\nHost: soak\r\n\r\n');
    }
    socket.destroy();
    await sleep(20);
  }
}

function sample() {
  globalThis.gc?.();
  return { rss: process.memoryUsage().rss, descriptors: readdirSync('/proc/self/fd').length };
}

const work = [
  ...Array.from({ length: 8 }, (_, client) => requests(client)),
  reloads(),
  sockets(),
  eventStreams(),
  handlerChurn(),
  workers(),
  ...Array.from({ length: 4 }, () => badClients()),
];
await sleep(warmUp);
const warm = sample();
await Promise.all(work);
agent.destroy();
await sleep(1000);
const end = sample();
rmSync(directory, { recursive: true, force: true });

const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
const rows = [
  ['answers checked', counts.answered, counts.answered > 0],
  ['answers lost', counts.lost, counts.lost === 0],
  [`resident memory, warm ${mib(warm.rss)} MiB, end (MiB)`, mib(end.rss), end.rss <= warm.rss * 1.25 + 16 * 2 ** 20],
  [`open descriptors, warm ${warm.descriptors}, end`, end.descriptors, end.descriptors <= warm.descriptors + 8],
];
for (const [name, value, met] of rows) console.log(`${met ? 'ok  ' : 'MISS'}  ${name.padEnd(48)} ${value}`);
for (const [what, detail] of failures) console.log(`      first loss of ${what}: ${detail}`);
process.exit(rows.every(([, , met]) => met) ? 0 : 1);
