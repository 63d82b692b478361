// Mocks answered by JavaScript functions: 100 handlers of one path each with a parameter, the last of them asked with
// a new parameter every time. In process, `await matchRequest` with the body parsed against undici's `MockAgent`
// with the same paths as regular expressions and reply functions; over HTTP under wrk, against a `node:http` server
// whose handler matches the same expressions and writes `JSON.stringify` of the same object. And a request that 2,000
// handlers of its path pass on before the last one answers, against one that 250 pass on, on both roads; and the same
// past 4,000 once handlers against 1,000.

import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { bestRates, cyclingPaths, expectAnswer, hasProgram, nodeServer, perSecond, pinnedCores, temporaryDirectory, withProcesses } from '../harness.mjs';

const packageMain = join(import.meta.dirname, '../../index.js');

const HANDLERS = 100;
const SERVER_CORES = 4;
const WRK_THREADS = 4;
const ITEMS = 20_000;

// What each script shares: the answer of handler `n` for item `id`, and the path of item `k` under the last handler.
const shared = `
const user = { id: 7, name: 'Ada Byron', email: 'ada@example.com', active: true, roles: ['admin', 'author'] };
const HANDLERS = ${HANDLERS};
const pathOf = (k) => '/group' + (HANDLERS - 1) + '/items/' + k;
const expressions = Array.from({ length: HANDLERS }, (_, n) => [n, new RegExp('^/group' + n + '/items/([^/?]+)$')]);
`;

// Times both sides in rounds that alternate, after a warm-up of each, and prints their best rates as JSON.
const inProcessScript = `
${shared}
const { TarnwhiskServer, http, HttpResponse } = require(${JSON.stringify(packageMain)});
const { MockAgent } = require('undici');

const server = new TarnwhiskServer();
server.use(
  Array.from({ length: HANDLERS }, (_, n) =>
    http.get('/group' + n + '/items/:id', ({ params }) => HttpResponse.json({ ...user, group: n, item: params.id })),
  ),
);
const agent = new MockAgent();
agent.disableNetConnect();
const pool = agent.get('http://api.test');
for (const [n, expression] of expressions) {
  pool
    .intercept({ path: expression, method: 'GET' })
    .reply((options) => ({ statusCode: 200, data: { ...user, group: n, item: expression.exec(options.path)[1] } }))
    .persist();
}
const decoder = new TextDecoder();

const sides = {
  tarnwhisk: async (path) => JSON.parse(decoder.decode((await server.matchRequest('GET', path)).body)),
  undici: async (path) => (await agent.request({ origin: 'http://api.test', path, method: 'GET' })).body.json(),
};

let k = 0;
async function rate(ask, seconds) {
  let count = 0;
  const start = performance.now();
  const end = start + seconds * 1000;
  while (performance.now() < end) {
    for (let index = 0; index < 256; ++index) await ask(pathOf(k++));
    count += 256;
  }
  return (count * 1000) / (performance.now() - start);
}

(async () => {
  for (const [name, ask] of Object.entries(sides)) {
    const answer = await ask(pathOf('check'));
    const expected = { ...user, group: HANDLERS - 1, item: 'check' };
    if (JSON.stringify(answer) !== JSON.stringify(expected)) throw new Error(name + ' answered ' + JSON.stringify(answer));
    await rate(ask, 1);
  }
  const best = { tarnwhisk: 0, undici: 0 };
  for (let round = 0; round < 3; ++round) {
    for (const [name, ask] of Object.entries(sides)) best[name] = Math.max(best[name], await rate(ask, 2));
  }
  console.log(JSON.stringify(best));
})();
`;

const handlerServer = `
${shared}
const { TarnwhiskServer, http, HttpResponse } = require(${JSON.stringify(packageMain)});
(async () => {
  const server = new TarnwhiskServer();
  server.use(
    Array.from({ length: HANDLERS }, (_, n) =>
      http.get('/group' + n + '/items/:id', ({ params }) => HttpResponse.json({ ...user, group: n, item: params.id })),
    ),
  );
  console.log(await server.listen(Number(process.env.BENCH_PORT)));
  // A server that is collected stops serving; the timer holds it, and the event loop.
  setInterval(() => server, 1 << 30);
})();
`;

const nodeHttpServer = `
${shared}
require('node:http')
  .createServer((request, response) => {
    for (const [n, expression] of expressions) {
      const found = expression.exec(request.url);
      if (!found) continue;
      const body = JSON.stringify({ ...user, group: n, item: found[1] });
      response.writeHead(200, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body) });
      return response.end(body);
    }
    response.writeHead(404).end();
  })
  .listen(Number(process.env.BENCH_PORT), '127.0.0.1', () => console.log('http://127.0.0.1:' + process.env.BENCH_PORT));
`;

// Requests that pass over many handlers on their way to the one that answers: the same work at two sizes, timed in
// rounds that alternate, in process and over HTTP; the best time a request of each prints as JSON. Once handlers that
// pass a request on stay unspent, so each request passes over all of them again.
const PASSING = [250, 2000];
const PASSING_ONCE = [1000, 4000];
const passingScript = `
const { TarnwhiskServer, http, HttpResponse } = require(${JSON.stringify(packageMain)});
const decoder = new TextDecoder();
const sides = [];
(async () => {
  const sizes = [
    ...${JSON.stringify(PASSING)}.map((passing) => ({ passing, once: false })),
    ...${JSON.stringify(PASSING_ONCE)}.map((passing) => ({ passing, once: true })),
  ];
  for (const { passing, once } of sizes) {
    const server = new TarnwhiskServer();
    const handlers = Array.from({ length: passing }, () => http.get('/passed', () => undefined, { once }));
    handlers.push(http.get('/passed', () => HttpResponse.text('answered')));
    server.use(handlers);
    const url = await server.listen();
    sides.push({
      passing: (once ? 'once' : '') + passing,
      inProcess: async () => decoder.decode((await server.matchRequest('GET', '/passed')).body),
      overHttp: async () => (await fetch(url + '/passed')).text(),
    });
  }
  const best = {};
  for (let round = 0; round < 6; ++round) {
    for (const side of sides) {
      for (const road of ['inProcess', 'overHttp']) {
        const start = performance.now();
        for (let request = 0; request < 8; ++request) {
          const answer = await side[road]();
          if (answer !== 'answered') throw new Error(road + ' answered ' + answer);
        }
        const each = (performance.now() - start) / 8;
        const key = road + side.passing;
        best[key] = Math.min(best[key] ?? Infinity, each);
      }
    }
  }
  console.log(JSON.stringify(best));
  process.exit(0);
})();
`;

// Each wrk thread asks for the items of the last handler in turn.
const itemRequests = cyclingPaths(`/group${HANDLERS - 1}/items/`, ITEMS);

function runScript(script, cores) {
  return new Promise((resolve, reject) => {
    const options = { timeout: 60_000, killSignal: 'SIGKILL', cwd: join(import.meta.dirname, '../..') };
    execFile('taskset', ['-c', cores, process.execPath, '-e', script], options, (error, stdout, stderr) => {
      if (error) reject(new Error(`in-process handler run failed: ${error.message}\n${stderr}`));
      else resolve(JSON.parse(stdout));
    });
  });
}

export default async function handlers() {
  const cores = pinnedCores(SERVER_CORES, WRK_THREADS);
  const rows = [];
  const inProcess = await runScript(inProcessScript, cores.server);
  rows.push({
    name: `await matchRequest through ${HANDLERS} handlers / undici MockAgent`,
    result: inProcess.tarnwhisk / inProcess.undici,
    atLeast: 2,
    detail: `matchRequest ${perSecond(inProcess.tarnwhisk)}, MockAgent ${perSecond(inProcess.undici)}`,
  });
  const passed = await runScript(passingScript, cores.server);
  const sizes = [
    { kind: '', sizes: PASSING, atMost: 12 },
    { kind: 'once ', sizes: PASSING_ONCE, atMost: 6 },
  ];
  for (const { kind, sizes: [few, many], atMost } of sizes) {
    const key = kind.trim();
    for (const [road, label] of [['inProcess', 'await matchRequest'], ['overHttp', 'fetch over HTTP']]) {
      const [slow, fast] = [passed[road + key + many], passed[road + key + few]];
      rows.push({
        name: `${label} past ${many} ${kind}handlers that pass the request on / past ${few}, time`,
        result: slow / fast,
        atMost,
        detail: `${slow.toFixed(2)} ms against ${fast.toFixed(2)} ms`,
      });
    }
  }
  if (!hasProgram('wrk')) return rows;

  const temporary = temporaryDirectory();
  try {
    const script = join(temporary.path, 'items.lua');
    writeFileSync(script, itemRequests);
    const environment = { TARNWHISK_WORKER_THREADS: `${SERVER_CORES}` };
    const servers = [await nodeServer(handlerServer, cores.server, environment), await nodeServer(nodeHttpServer, cores.server)];
    const [own, bare] = await withProcesses(servers, async (started) => {
      const expected = JSON.stringify({ id: 7, name: 'Ada Byron', email: 'ada@example.com', active: true, roles: ['admin', 'author'], group: HANDLERS - 1, item: '5' });
      for (const server of started) await expectAnswer(`${server.line}/group${HANDLERS - 1}/items/5`, expected);
      return bestRates(started.map((server) => ({ url: server.line, cores: cores.client, script })));
    });
    rows.push({
      name: `${HANDLERS} handlers over HTTP / node:http, ${SERVER_CORES} cores each`,
      result: own / bare,
      atLeast: 2,
      detail: `tarnwhisk ${perSecond(own)}, node:http ${perSecond(bare)}`,
    });
  } finally {
    temporary.dispose();
  }
  return rows;
}
