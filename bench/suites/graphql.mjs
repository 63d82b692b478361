// A GraphQL query served from a schema over the world, against the fixed JSON mock of the same server, over
// 127.0.0.1 in the same run: reading the request, validating and executing it, one record and its related record
// from the store, and writing the response.
//
// Then a request of under 200 bytes whose answer multiplies at every level (posts, their writer, the writer's posts,
// twelve levels deep): how long the server takes to refuse it at the bound of one answer and how much it grows
// meanwhile, and how much it has grown once four such requests were abandoned after 0.3 s each. With one worker thread,
// how long `{ __typename }` on a neighbouring keep-alive connection waits while such a request runs, against its wait
// alone. Last, how long a schema of 20,000 implementations takes to answer when each one's field answers the next and
// the last fits nothing, so that every one leaves its interface in turn, against the same chain that closes on itself.
// And how much the server grows while 64 clients at once ask for a page sorted over 300,000 records, against one:
// heavy lists take turns at the cores, and give their tables back as they end, so no more than the server's cores
// hold a list's memory at once.

import http from 'node:http';
import { join } from 'node:path';
import { mkdirSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

import {
  bestRates,
  expectAnswer,
  hasProgram,
  median,
  mocksDirectoryServer,
  nodeServer,
  perSecond,
  pinnedCores,
  temporaryDirectory,
  withProcesses,
} from '../harness.mjs';

const WORKERS = 2;
const WRK_THREADS = 4;

const SCHEMA = `
type Query { post(id: ID!): Post posts: [Post!]! }
type Post { id: ID! title: String! body: String author: User! }
type User { id: ID! name: String! email: String! }
`;

const COLLECTION = {
  world: { seed: 7, schemas: ['../schemas/shop.graphql'] },
  mocks: [
    { id: 'fixed', match: { url: '/fixed' }, response: { headers: { 'content-type': 'application/json' }, body: { ok: true } } },
    { id: 'api', match: { url: '/graphql' }, serve: 'graphql' },
  ],
};

const NESTED_SCHEMA = 'type Query { posts: [Post!]! } type Writer { id: ID! posts: [Post!]! } type Post { id: ID! writer: Writer! }';

const NESTED_COLLECTION = {
  world: { seed: 4, counts: { Writer: 5, Post: 40 }, schemas: ['../schemas/blog.graphql'] },
  mocks: [{ id: 'api', match: { url: '/graphql' }, serve: 'graphql' }],
};

function nestedQuery(levels) {
  let selection = 'id';
  for (let level = levels - 1; level >= 0; level--) selection = `${level % 2 ? 'posts' : 'writer'} { ${selection} }`;
  return `{ posts { ${selection} } }`;
}

async function nestedRows(temporary, cores) {
  const directory = join(temporary.path, 'nested');
  mkdirSync(directory);
  writeFileSync(join(temporary.path, 'schemas', 'blog.graphql'), NESTED_SCHEMA);
  writeFileSync(join(directory, 'api.json'), JSON.stringify(NESTED_COLLECTION));
  const rows = await withProcesses([await nodeServer(mocksDirectoryServer, cores.server, { TARNWHISK_WORKER_THREADS: `${WORKERS}`, BENCH_MOCKS: directory })], async ([server]) => {
    const endpoint = `${server.line}/graphql`;
    const body = JSON.stringify({ query: nestedQuery(12) });
    const post = (signal) => fetch(endpoint, { method: 'POST', headers: { 'content-type': 'application/json' }, body, signal });
    await sleep(300);
    const idle = server.residentMiB();
    let peak = idle;
    const sampler = setInterval(() => (peak = Math.max(peak, server.residentMiB())), 20);
    const started = performance.now();
    const answer = await (await post()).json();
    const seconds = (performance.now() - started) / 1000;
    clearInterval(sampler);
    if (answer.data !== null || answer.errors?.length !== 1) throw new Error(`the nested request answered ${JSON.stringify(answer).slice(0, 200)}`);
    const settled = server.residentMiB();
    for (let round = 0; round < 4; ++round) {
      const controller = new AbortController();
      const pending = post(controller.signal).catch(() => undefined);
      await sleep(300);
      controller.abort();
      await pending;
    }
    await sleep(2000);
    const abandoned = server.residentMiB() - settled;
    return [
      { name: 'GraphQL request of 12 nested relations refused at its bound: time', result: seconds, atMost: 10, unit: 's', detail: answer.errors[0].message },
      { name: 'GraphQL request of 12 nested relations refused at its bound: growth', result: peak - idle, atMost: 256, unit: 'MiB' },
      { name: 'GraphQL: growth after four of them abandoned after 0.3 s', result: Math.max(0, abandoned), atMost: 64, unit: 'MiB' },
    ];
  });
  return [...rows, ...(await neighbourRows(directory, cores))];
}

// One POST on `agent`, in milliseconds to the whole answer.
function timedPost(agent, url, query) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const request = http.request(url, { method: 'POST', agent, headers: { 'content-type': 'application/json' } }, (answer) => {
      answer.resume().on('end', () => resolve(performance.now() - started));
    });
    request.on('error', reject).end(JSON.stringify({ query }));
  });
}

async function neighbourRows(directory, cores) {
  return withProcesses([await nodeServer(mocksDirectoryServer, cores.server, { TARNWHISK_WORKER_THREADS: '1', BENCH_MOCKS: directory })], async ([server]) => {
    const endpoint = `${server.line}/graphql`;
    const [far, near] = [new http.Agent({ keepAlive: true, maxSockets: 1 }), new http.Agent({ keepAlive: true, maxSockets: 1 })];
    try {
      const small = '{ __typename }';
      for (let round = 0; round < 50; ++round) await timedPost(near, endpoint, small);
      // Alone at the same pace as beside the long one, so that both meet the machine alike.
      const alone = [];
      for (let round = 0; round < 40; ++round) {
        alone.push(await timedPost(near, endpoint, small));
        await sleep(20);
      }
      let running = true;
      const long = timedPost(far, endpoint, nestedQuery(12)).finally(() => (running = false));
      await sleep(100);
      const beside = [];
      while (running) {
        beside.push(await timedPost(near, endpoint, small));
        await sleep(20);
      }
      const longMs = await long;
      return [
        {
          name: 'GraphQL, one worker: wait of a small request beside a 12-level one / its wait alone',
          result: median(beside) / median(alone),
          atMost: 10,
          detail: `${median(beside).toFixed(2)} ms against ${median(alone).toFixed(2)} ms, ${beside.length} during ${(longMs / 1000).toFixed(1)} s, the longest ${Math.max(...beside).toFixed(1)} ms`,
        },
      ];
    } finally {
      far.destroy();
      near.destroy();
    }
  });
}

const CHAIN_LENGTH = 20_000;

function chainSchema(closed) {
  const name = (n) => `Link${String(n).padStart(5, '0')}`;
  let sdl = 'type Query { first: Linked } interface Linked { next: Linked }\n';
  for (let n = 0; n < CHAIN_LENGTH; n++) {
    const next = n + 1 < CHAIN_LENGTH ? name(n + 1) : closed ? name(0) : 'Int';
    sdl += `type ${name(n)} implements Linked { next: ${next} }\n`;
  }
  return sdl;
}

// Load to first answer of one chain, in a process of its own: the world of a process keeps every schema it loaded.
const chainScript = `
const { TarnwhiskServer } = require(${JSON.stringify(join(import.meta.dirname, '../../index.js'))});
(async () => {
  const start = process.hrtime.bigint();
  const server = new TarnwhiskServer();
  await server.loadMocks(process.env.BENCH_MOCKS);
  const answer = await fetch((await server.listen(0)) + '/graphql', {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"query":"{ __typename }"}',
  });
  console.log(JSON.stringify({ ready: Number(process.hrtime.bigint() - start) / 1e6, status: answer.status }));
  process.exit(0);
})();
`;

async function chainLoad(temporary, cores, closed) {
  const directory = join(temporary.path, closed ? 'closed-chain' : 'open-chain');
  mkdirSync(directory);
  writeFileSync(join(directory, 'chain.graphql'), chainSchema(closed));
  const mocks = [{ id: 'api', match: { url: '/graphql' }, serve: 'graphql' }];
  writeFileSync(join(directory, 'api.json'), JSON.stringify({ world: { count: 1, schemas: ['chain.graphql'] }, mocks }));
  const [measured] = await withProcesses(
    [{ command: process.execPath, args: ['-e', chainScript], cores: cores.server, ready: 'line', timeoutMs: 120_000, env: { BENCH_MOCKS: directory } }],
    async ([run]) => [JSON.parse(run.line)],
  );
  if (measured.status !== 200) throw new Error(`the chain of implementations answered ${measured.status}`);
  return measured.ready;
}

const CROWD_SCHEMA = 'type Query { users(first: Int, sort: String): [User!]! } type User { id: ID! name: String! }';
const CROWD_RECORDS = 300_000;
const CROWD_CLIENTS = 64;

// The growth of the server's resident memory, at its peak, while `clients` ask for a sorted page at once.
async function peakGrowth(server, endpoint, clients) {
  const query = JSON.stringify({ query: '{ users(first: 2, sort: "name") { id name } }' });
  const idle = server.residentMiB();
  let peak = idle;
  const sampler = setInterval(() => (peak = Math.max(peak, server.residentMiB())), 10);
  const answers = await Promise.all(
    Array.from({ length: clients }, async () => (await fetch(endpoint, { method: 'POST', headers: { 'content-type': 'application/json' }, body: query })).json()),
  );
  clearInterval(sampler);
  const refused = answers.find((answer) => answer.errors || answer.data?.users?.length !== 2);
  if (refused) throw new Error(`a sorted page answered ${JSON.stringify(refused).slice(0, 200)}`);
  return peak - idle;
}

async function burstRows(temporary, cores) {
  const directory = join(temporary.path, 'crowd');
  mkdirSync(directory);
  writeFileSync(join(temporary.path, 'schemas', 'crowd.graphql'), CROWD_SCHEMA);
  const collection = {
    world: { seed: 9, counts: { User: CROWD_RECORDS }, schemas: ['../schemas/crowd.graphql'] },
    mocks: [{ id: 'api', match: { url: '/graphql' }, serve: 'graphql' }],
  };
  writeFileSync(join(directory, 'api.json'), JSON.stringify(collection));
  const options = await nodeServer(mocksDirectoryServer, cores.server, { TARNWHISK_WORKER_THREADS: `${WORKERS}`, BENCH_MOCKS: directory });
  return withProcesses([{ ...options, timeoutMs: 60_000 }], async ([server]) => {
    const endpoint = `${server.line}/graphql`;
    // The first sorted list puts the keys in order once; after it, each costs the same.
    await peakGrowth(server, endpoint, 1);
    await sleep(300);
    const one = await peakGrowth(server, endpoint, 1);
    await sleep(300);
    const many = await peakGrowth(server, endpoint, CROWD_CLIENTS);
    return [
      {
        name: `GraphQL: growth while ${CROWD_CLIENTS} clients ask for a page sorted over ${CROWD_RECORDS} records / while one does`,
        result: many / Math.max(one, 1),
        atMost: 2 * WORKERS,
        detail: `${many.toFixed(0)} MiB against ${one.toFixed(1)} MiB, the server on ${WORKERS} cores`,
      },
    ];
  });
}

async function chainRows(temporary, cores) {
  const open = await chainLoad(temporary, cores, false);
  const closed = await chainLoad(temporary, cores, true);
  return [
    {
      name: `GraphQL schema of ${CHAIN_LENGTH.toLocaleString('en')} implementations left in turn / that keep theirs`,
      result: open / closed,
      atMost: 3,
      detail: `left in turn ${open.toFixed(0)} ms, kept ${closed.toFixed(0)} ms`,
    },
  ];
}

function luaString(text) {
  return `"${text.replaceAll('\\', '\\\\').replaceAll('"', '\\"')}"`;
}

export default async function graphql() {
  if (!hasProgram('wrk')) return [];
  const temporary = temporaryDirectory();
  try {
    const cores = pinnedCores(WORKERS, WRK_THREADS);
    const directory = join(temporary.path, 'mocks');
    mkdirSync(directory);
    mkdirSync(join(temporary.path, 'schemas'));
    writeFileSync(join(temporary.path, 'schemas', 'shop.graphql'), SCHEMA);
    writeFileSync(join(directory, 'api.json'), JSON.stringify(COLLECTION));
    return await withProcesses([await nodeServer(mocksDirectoryServer, cores.server, { TARNWHISK_WORKER_THREADS: `${WORKERS}`, BENCH_MOCKS: directory })], async ([tarnwhisk]) => {
      await expectAnswer(`${tarnwhisk.line}/fixed`, '{"ok":true}');
      const endpoint = `${tarnwhisk.line}/graphql`;
      const ask = async (query) => {
        const answer = await fetch(endpoint, {
          method: 'POST',
          headers: { 'content-type': 'application/json' },
          body: JSON.stringify({ query }),
        });
        return answer.json();
      };
      const { data } = await ask('{ posts { id } }');
      const id = data?.posts?.[0]?.id;
      const query = `{ post(id: "${id}") { id title body author { id name email } } }`;
      const answer = await ask(query);
      if (!answer.data?.post?.author?.name || answer.errors) {
        throw new Error(`the GraphQL endpoint answered ${JSON.stringify(answer)}`);
      }
      const script = join(temporary.path, 'post.lua');
      writeFileSync(
        script,
        `wrk.method = "POST"\nwrk.body = ${luaString(JSON.stringify({ query }))}\nwrk.headers["Content-Type"] = "application/json"\n`,
      );
      const [fixed, served] = await bestRates([
        { url: `${tarnwhisk.line}/fixed`, cores: cores.client },
        { url: endpoint, cores: cores.client, script },
      ]);
      return [
        {
          name: 'GraphQL query of one record and its relation / fixed mock',
          result: served / fixed,
          atLeast: 0.2,
          detail: `GraphQL ${perSecond(served)}, fixed ${perSecond(fixed)}`,
        },
      ];
    }).then(async (rows) => [...rows, ...(await nestedRows(temporary, cores)), ...(await chainRows(temporary, cores)), ...(await burstRows(temporary, cores))]);
  } finally {
    temporary.dispose();
  }
}
