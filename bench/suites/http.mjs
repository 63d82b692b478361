// Serving over 127.0.0.1 against references measured in the same run: nginx answering `return 200` for the fixed
// mock, a bare `node:http` server for in-process matching, start-up time and memory. Servers and wrk run pinned to
// cores of their own, and every server's answer is checked once before it is loaded.

import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import http2 from 'node:http2';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';

import {
  bestRates,
  cyclingPaths,
  expectAnswer,
  freePort,
  hasProgram,
  mocksDirectoryServer,
  median,
  perSecond,
  pinnedCores,
  temporaryDirectory,
  withProcess,
  withProcesses,
} from '../harness.mjs';

const packageMain = join(import.meta.dirname, '../../index.js');

const WORKERS = 2;
const WRK_THREADS = 4;
const BODY = '{"ok":true}';
const PARAMETER_MOCKS = 1000;
const PARAMETER_URLS = 20_000;
const MATCH_MOCKS = 100;
const START_ROUNDS = 7;
const HELD_CONNECTIONS = 2;
const HELD_STREAMS = 256;
const UNENDED_STREAMS = 64;
const UPLOAD = 9 * 1024 * 1024;
const SIDE_UPLOADS = 5;
const DEFAULT_UPLOADS = 20;
const UPLOAD_ROUNDS = 5;
// The largest request body a server keeps, in MiB.
const BODY_LIMIT_MIB = 10;
const LARGE_BODY = 1 << 20;

// Each server script reads its port from BENCH_PORT and writes its URL on a line once it listens.

const nodeHttpScript = `
const http = require('node:http');
const body = ${JSON.stringify(BODY)};
const port = Number(process.env.BENCH_PORT);
http
  .createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'application/json', 'content-length': body.length });
    response.end(body);
  })
  .listen(port, '127.0.0.1', () => console.log('http://127.0.0.1:' + port));
`;

// Awaits one matchRequest after the other for a while, for the last mock and through a resolver, and prints both
// rates as JSON. Each URL's answer is checked first.
const matchScript = `
const { TarnwhiskServer, http, HttpResponse } = require(${JSON.stringify(packageMain)});
const { performance } = require('node:perf_hooks');
const expected = ${JSON.stringify(BODY)};

async function rate(server, url, seconds) {
  const answer = await server.matchRequest('GET', url);
  const body = answer && Buffer.from(answer.body).toString();
  if (answer?.status !== 200 || body !== expected) throw new Error(url + ' answered ' + JSON.stringify(answer));
  let count = 0;
  const start = performance.now();
  const end = start + seconds * 1000;
  while (performance.now() < end) {
    for (let index = 0; index < 256; ++index) await server.matchRequest('GET', url);
    count += 256;
  }
  return (count * 1000) / (performance.now() - start);
}

(async () => {
  const server = new TarnwhiskServer();
  await server.loadMocks(process.env.BENCH_MOCKS);
  server.use([http.get('/resolved', async () => HttpResponse.json({ ok: true }))]);
  // A warm-up of each, then the best of two rounds that alternate.
  const urls = { mock: '/m/${MATCH_MOCKS - 1}', resolver: '/resolved' };
  const best = { mock: 0, resolver: 0 };
  for (const url of Object.values(urls)) await rate(server, url, 1);
  for (let round = 0; round < 2; ++round) {
    for (const [name, url] of Object.entries(urls)) best[name] = Math.max(best[name], await rate(server, url, 2));
  }
  console.log(JSON.stringify(best));
})();
`;

// Cycles each wrk thread through the URLs of the last parameter mock.
const parameterRequests = cyclingPaths(`/r/${PARAMETER_MOCKS - 1}/items/`, PARAMETER_URLS);

function nginxConfig(directory, port) {
  return `
worker_processes ${WORKERS};
pid ${directory}/nginx.pid;
error_log ${directory}/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path ${directory}/body;
  proxy_temp_path ${directory}/proxy;
  server {
    listen 127.0.0.1:${port};
    location / {
      default_type application/json;
      return 200 '${BODY}';
    }
  }
}
`;
}

function writeMocks(directory, mocks) {
  mkdirSync(directory);
  writeFileSync(join(directory, 'mocks.json'), JSON.stringify({ mocks }));
  return directory;
}

const jsonMock = (id, url) => ({
  id,
  match: { url },
  response: { headers: { 'content-type': 'application/json' }, body: { ok: true } },
});

function mockDirectories(root) {
  const many = (count, make) => Array.from({ length: count }, (_, index) => make(index));
  return {
    fixed: writeMocks(join(root, 'fixed'), [jsonMock('fixed', '/fixed')]),
    parameters: writeMocks(
      join(root, 'parameters'),
      many(PARAMETER_MOCKS, (index) => jsonMock(`item-${index}`, `/r/${index}/items/:id`)),
    ),
    match: writeMocks(join(root, 'match'), many(MATCH_MOCKS, (index) => jsonMock(`m-${index}`, `/m/${index}`))),
    large: writeMocks(join(root, 'large'), [
      { id: 'large', match: { url: '/large' }, response: { body: 'x'.repeat(LARGE_BODY) } },
      { id: 'taken', match: { url: '/taken', method: 'POST' }, response: { status: 201, body: 'taken' } },
    ]),
  };
}

// The options of `startProcess` for a Node script that serves on a free port, pinned to the server's cores.
async function nodeServer(cores, script, env = {}) {
  const port = await freePort();
  const options = { command: process.execPath, args: ['-e', script], cores, ready: 'line' };
  return { ...options, env: { ...env, BENCH_PORT: `${port}` } };
}

function nginxServer(cores, root, port) {
  const configuration = join(root, 'nginx.conf');
  writeFileSync(configuration, nginxConfig(root, port));
  const args = ['-e', join(root, 'error.log'), '-p', root, '-c', configuration, '-g', 'daemon off;'];
  return { command: 'nginx', args, cores, ready: 'port', port };
}

// The rates of `matchScript`, run pinned to `cores`.
function matchRates(cores, env) {
  return new Promise((resolve, reject) => {
    const options = { env: { ...process.env, ...env }, timeout: 30_000, killSignal: 'SIGKILL' };
    execFile('taskset', ['-c', cores, process.execPath, '-e', matchScript], options, (error, stdout, stderr) => {
      if (error) reject(new Error(`matchRequest run failed: ${error.message}\n${stderr}`));
      else resolve(JSON.parse(stdout));
    });
  });
}

// Milliseconds from spawning a server to having its first answer read.
async function startToAnswer(options, path) {
  const begin = performance.now();
  return withProcess(await options, async (server) => {
    await expectAnswer(`${server.line}${path}`, BODY);
    return performance.now() - begin;
  });
}

// The growth of a server's resident memory, in body sizes, while HTTP/2 clients that open no window keep
// `HELD_CONNECTIONS` connections of `HELD_STREAMS` streams each waiting for the 1 MiB fixed mock: the head of every
// answer arrives, and none of the bodies can.
async function heldBodies(server) {
  const url = `${server.line}/large`;
  const size = (await (await fetch(url)).arrayBuffer()).byteLength;
  if (size !== LARGE_BODY) throw new Error(`${url} answered ${size} bytes`);
  await sleep(200);
  const before = server.residentMiB();
  const sessions = Array.from({ length: HELD_CONNECTIONS }, () =>
    http2.connect(server.line, { settings: { initialWindowSize: 0 } }),
  );
  try {
    const heads = sessions.flatMap((session) =>
      Array.from(
        { length: HELD_STREAMS },
        () =>
          new Promise((resolve, reject) => {
            const stream = session.request({ ':path': '/large' });
            stream.once('response', resolve);
            stream.once('error', reject);
          }),
      ),
    );
    await Promise.all(heads);
    await sleep(300);
    return (server.residentMiB() - before) / (LARGE_BODY / (1024 * 1024));
  } finally {
    sessions.forEach((session) => session.destroy());
  }
}

// The growth of a server's resident memory, in body limits, while one HTTP/2 connection sends 8 MiB on each of
// `UNENDED_STREAMS` streams and ends none: the connection gives its streams window for at most twice its bound and one
// body, and the rest waits with the client.
async function unendedBodies(server) {
  await sleep(200);
  const before = server.residentMiB();
  const session = http2.connect(server.line, { maxSessionMemory: 1024 });
  try {
    const piece = Buffer.alloc(1024 * 1024, 'u');
    for (let index = 0; index < UNENDED_STREAMS; ++index) {
      const stream = session.request({ ':method': 'POST', ':path': '/large' });
      stream.on('error', () => {});
      for (let count = 0; count < 8; ++count) stream.write(piece);
    }
    await sleep(3000);
    return (server.residentMiB() - before) / BODY_LIMIT_MIB;
  } finally {
    session.destroy();
  }
}

// Uploads `count` bodies of 9 MiB side by side on `session` and resolves with how many were answered 201.
async function upload(session, count) {
  const body = Buffer.alloc(UPLOAD, 'u');
  const answers = await Promise.all(
    Array.from(
      { length: count },
      () =>
        new Promise((resolve) => {
          const stream = session.request({ ':method': 'POST', ':path': '/taken' });
          stream.on('response', (head) => resolve(head[':status'] === 201));
          stream.on('error', () => resolve(false));
          stream.end(body);
        }),
    ),
  );
  return answers.filter(Boolean).length;
}

// Milliseconds that `SIDE_UPLOADS` uploads take on a connection of their own, and on one where a stream opened before
// them sends 1 KiB every 100 ms and does not end: medians of rounds that alternate.
async function uploadsBesideSlowBody(server) {
  const times = { alone: [], beside: [] };
  for (let round = 0; round < UPLOAD_ROUNDS; ++round) {
    for (const beside of [false, true]) {
      const session = http2.connect(server.line, { maxSessionMemory: 1024 });
      let trickle;
      try {
        if (beside) {
          const slow = session.request({ ':method': 'POST', ':path': '/taken' });
          slow.on('error', () => {});
          slow.write(Buffer.alloc(1024, 's'));
          trickle = setInterval(() => slow.write(Buffer.alloc(1024, 's')), 100);
          await sleep(20);
        }
        const begin = performance.now();
        const answered = await upload(session, SIDE_UPLOADS);
        if (answered !== SIDE_UPLOADS) throw new Error(`${answered} of ${SIDE_UPLOADS} uploads answered`);
        times[beside ? 'beside' : 'alone'].push(performance.now() - begin);
      } finally {
        clearInterval(trickle);
        session.destroy();
      }
    }
  }
  return { alone: median(times.alone), beside: median(times.beside) };
}

// How many of `DEFAULT_UPLOADS` uploads side by side a node:http2 client with its default options gets answered.
async function defaultClientUploads(server) {
  const session = http2.connect(server.line);
  try {
    return await upload(session, DEFAULT_UPLOADS);
  } finally {
    session.destroy();
  }
}

export default async function http() {
  const temporary = temporaryDirectory();
  try {
    return await measure(pinnedCores(WORKERS, WRK_THREADS), temporary.path);
  } finally {
    temporary.dispose();
  }
}

async function measure(cores, root) {
  const mocks = mockDirectories(root);
  const environment = { TARNWHISK_WORKER_THREADS: `${WORKERS}` };
  const tarnwhisk = (directory) =>
    nodeServer(cores.server, mocksDirectoryServer, { ...environment, BENCH_MOCKS: directory });
  const canLoad = hasProgram('wrk');
  const withNginx = canLoad && hasProgram('nginx');
  const nginxPort = await freePort();
  const servers = [
    await nodeServer(cores.server, nodeHttpScript),
    await tarnwhisk(mocks.parameters),
    await tarnwhisk(mocks.fixed),
    ...(withNginx ? [nginxServer(cores.server, root, nginxPort)] : []),
  ];
  const rows = [];

  // Every server idles on the same cores while another is loaded. Memory is read after the first answer.
  const measured = await withProcesses(servers, async ([bareServer, parameterServer, fixedServer]) => {
    const urls = [
      `${bareServer.line}/`,
      `${parameterServer.line}/r/${PARAMETER_MOCKS - 1}/items/12345`,
      `${fixedServer.line}/fixed`,
      ...(withNginx ? [`http://127.0.0.1:${nginxPort}/`] : []),
    ];
    for (const url of urls) await expectAnswer(url, BODY);
    const memory = [bareServer.residentMiB(), parameterServer.residentMiB()];
    const script = join(root, 'parameters.lua');
    writeFileSync(script, parameterRequests);
    const targets = urls.map((url) => ({ url, cores: cores.client }));
    targets[1].script = script;
    const rates = canLoad ? await bestRates(targets) : [];
    return urls.map((_, index) => ({ memory: memory[index], rate: rates[index] }));
  });
  const [bare, parameters, fixed, nginx] = measured;

  if (withNginx) {
    rows.push({
      name: `fixed JSON mock / nginx return 200, ${WORKERS} workers each`,
      result: fixed.rate / nginx.rate,
      atLeast: 1,
      detail: `tarnwhisk ${perSecond(fixed.rate)}, nginx ${perSecond(nginx.rate)}`,
    });
  }
  if (canLoad) {
    rows.push({
      name: `last of ${PARAMETER_MOCKS} parameter mocks, ${PARAMETER_URLS} URLs / fixed mock`,
      result: parameters.rate / fixed.rate,
      atLeast: 0.7,
      detail: `parameters ${perSecond(parameters.rate)}, fixed ${perSecond(fixed.rate)}`,
    });
    const matched = await matchRates(cores.server, { ...environment, BENCH_MOCKS: mocks.match });
    for (const [through, rate, atLeast] of [
      [`last of ${MATCH_MOCKS} mocks`, matched.mock, 4],
      ['through a resolver', matched.resolver, 2.5],
    ]) {
      rows.push({
        name: `await matchRequest, ${through} / node:http under wrk`,
        result: rate / bare.rate,
        atLeast,
        detail: `matchRequest ${perSecond(rate)}, node:http ${perSecond(bare.rate)}`,
      });
    }
  }

  const held = await withProcess(await tarnwhisk(mocks.large), heldBodies);
  rows.push({
    name: `memory of ${HELD_CONNECTIONS} HTTP/2 connections with no window, ${HELD_STREAMS} streams each held on a 1 MiB fixed mock / body size`,
    result: held,
    atMost: 4,
  });
  const unended = await withProcess(await tarnwhisk(mocks.large), unendedBodies);
  rows.push({
    name: `memory of one HTTP/2 connection sending 8 MiB on each of ${UNENDED_STREAMS} streams it never ends / body limit`,
    result: unended,
    atMost: 37,
  });
  const { alone, beside } = await withProcess(await tarnwhisk(mocks.large), uploadsBesideSlowBody);
  rows.push({
    name: `${SIDE_UPLOADS} HTTP/2 uploads of 9 MiB beside a slow body on their connection / alone`,
    result: beside / alone,
    atMost: 1.5,
    detail: `beside ${beside.toFixed(0)} ms, alone ${alone.toFixed(0)} ms (medians of ${UPLOAD_ROUNDS})`,
  });
  const answered = await withProcess(await tarnwhisk(mocks.large), defaultClientUploads);
  rows.push({
    name: `${DEFAULT_UPLOADS} HTTP/2 uploads of 9 MiB side by side from node:http2 with default options, answered / sent`,
    result: answered / DEFAULT_UPLOADS,
    atLeast: 1,
  });

  // Rounds alternate, so that a busy moment of the machine falls on both sides alike.
  const starts = { tarnwhisk: [], bare: [] };
  for (let round = 0; round < START_ROUNDS; ++round) {
    starts.tarnwhisk.push(await startToAnswer(tarnwhisk(mocks.fixed), '/fixed'));
    starts.bare.push(await startToAnswer(nodeServer(cores.server, nodeHttpScript), '/'));
  }
  const [ownStart, bareStart] = [median(starts.tarnwhisk), median(starts.bare)];
  rows.push({
    name: 'process start to first answer / bare node:http',
    result: ownStart / bareStart,
    atMost: 1.25,
    detail: `tarnwhisk ${ownStart.toFixed(1)} ms, node:http ${bareStart.toFixed(1)} ms (medians of ${START_ROUNDS})`,
  });
  rows.push({
    name: `resident memory with ${PARAMETER_MOCKS} mocks, above bare node:http`,
    result: parameters.memory - bare.memory,
    atMost: 25,
    unit: 'MiB',
    detail: `tarnwhisk ${parameters.memory.toFixed(1)} MiB, node:http ${bare.memory.toFixed(1)} MiB`,
  });
  return rows;
}
