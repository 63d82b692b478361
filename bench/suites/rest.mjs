// A REST API served from an OpenAPI document: a GET of one world record against the fixed JSON mock of the same
// server under wrk, and how long a document of many megabytes takes from loading to its first answer against
// `JSON.parse` of the same text, both in one run.

import { join } from 'node:path';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import {
  bestRates,
  expectAnswer,
  hasProgram,
  nodeServer,
  perSecond,
  pinnedCores,
  temporaryDirectory,
  withProcesses,
} from '../harness.mjs';

const packageMain = join(import.meta.dirname, '../../index.js');
const require = createRequire(import.meta.url);

const WORKERS = 2;
const WRK_THREADS = 4;

const serverScript = `
const { services } = require(${JSON.stringify(packageMain)});
(async () => {
  const { url } = await services.serve({ port: Number(process.env.BENCH_PORT), mocksDir: process.env.BENCH_MOCKS });
  console.log(url);
  setInterval(() => {}, 1 << 30);
})();
`;

const DOCUMENT = {
  openapi: '3.0.3',
  info: { title: 'Bench', version: '1' },
  paths: {
    '/users/{id}': {
      get: {
        operationId: 'getUser',
        parameters: [{ name: 'id', in: 'path', required: true, schema: { type: 'string' } }],
        responses: {
          200: { description: 'one', content: { 'application/json': { schema: { $ref: '#/components/schemas/User' } } } },
        },
      },
    },
    '/users': {
      get: {
        operationId: 'listUsers',
        responses: {
          200: {
            description: 'all',
            content: {
              'application/json': { schema: { type: 'array', items: { $ref: '#/components/schemas/User' } } },
            },
          },
        },
      },
    },
  },
  components: {
    schemas: {
      User: {
        type: 'object',
        properties: {
          id: { type: 'string' },
          name: { type: 'string' },
          email: { type: 'string', format: 'email' },
          age: { type: 'integer', minimum: 18, maximum: 90 },
        },
      },
    },
  },
};

const COLLECTION = {
  world: { seed: 1, count: 100, schemas: ['api.openapi.json'] },
  mocks: [
    { id: 'fixed', match: { url: '/fixed' }, response: { headers: { 'content-type': 'application/json' }, body: { ok: true } } },
    { id: 'api', match: { url: '/api' }, serve: 'rest' },
  ],
};

function server(cores, directory) {
  return nodeServer(serverScript, cores, { TARNWHISK_WORKER_THREADS: `${WORKERS}`, BENCH_MOCKS: directory }, 120_000);
}

function project(root, name, document) {
  const directory = join(root, name);
  mkdirSync(directory);
  writeFileSync(join(directory, 'api.openapi.json'), typeof document === 'string' ? document : JSON.stringify(document));
  writeFileSync(join(directory, 'mocks.json'), JSON.stringify(COLLECTION));
  return directory;
}

async function recordRate(root) {
  if (!hasProgram('wrk')) return [];
  const cores = pinnedCores(WORKERS, WRK_THREADS);
  return withProcesses([await server(cores.server, project(root, 'small', DOCUMENT))], async ([tarnwhisk]) => {
    await expectAnswer(`${tarnwhisk.line}/fixed`, '{"ok":true}');
    const [first] = await (await fetch(`${tarnwhisk.line}/api/users`)).json();
    const one = `${tarnwhisk.line}/api/users/${encodeURIComponent(first.id)}`;
    const record = await (await fetch(one)).json();
    if (record.id !== first.id) throw new Error(`the record answer was ${JSON.stringify(record)}`);
    const [fixed, served] = await bestRates([
      { url: `${tarnwhisk.line}/fixed`, cores: cores.client },
      { url: one, cores: cores.client },
    ]);
    return [
      {
        name: 'REST GET of one world record / fixed mock',
        result: served / fixed,
        atLeast: 0.3,
        detail: `record ${perSecond(served)}, fixed ${perSecond(fixed)}`,
      },
    ];
  });
}

// Load to first answer of a many-megabyte document, in a process of its own.
const loadScript = `
const fs = require('node:fs');
const { services } = require(${JSON.stringify(packageMain)});
(async () => {
  const text = fs.readFileSync(process.env.BENCH_DOCUMENT, 'utf8');
  let parse = Infinity;
  for (let round = 0; round < 3; ++round) {
    const start = process.hrtime.bigint();
    JSON.parse(text);
    parse = Math.min(parse, Number(process.hrtime.bigint() - start) / 1e6);
  }
  const start = process.hrtime.bigint();
  const { url } = await services.serve({ port: 0, mocksDir: process.env.BENCH_MOCKS });
  const answer = await fetch(url + '/api' + process.env.BENCH_PATH);
  const ready = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(JSON.stringify({ parse, ready, status: answer.status, bytes: text.length }));
  process.exit(0);
})();
`;

async function documentLoad(root) {
  let documentPath;
  try {
    documentPath = require.resolve('@octokit/openapi/generated/api.github.com.json');
  } catch {
    return [];
  }
  const directory = project(root, 'large', readFileSync(documentPath, 'utf8'));
  const cores = pinnedCores(1, 0);
  const [measured] = await withProcesses(
    [
      {
        command: process.execPath,
        args: ['-e', loadScript],
        cores: cores.server,
        ready: 'line',
        timeoutMs: 120_000,
        env: {
          BENCH_MOCKS: directory,
          BENCH_DOCUMENT: join(directory, 'api.openapi.json'),
          BENCH_PATH: '/repos/octocat/hello-world',
        },
      },
    ],
    async ([run]) => [JSON.parse(run.line)],
  );
  if (measured.status >= 500) throw new Error(`the large document answered ${measured.status}`);
  return [
    {
      name: `OpenAPI document of ${(measured.bytes / 1e6).toFixed(1)} MB ready to answer / JSON.parse of it`,
      result: measured.ready / measured.parse,
      atMost: 10,
      detail: `ready ${measured.ready.toFixed(0)} ms, JSON.parse ${measured.parse.toFixed(0)} ms`,
    },
  ];
}

export default async function rest() {
  const temporary = temporaryDirectory();
  try {
    return [...(await recordRate(temporary.path)), ...(await documentLoad(temporary.path))];
  } finally {
    temporary.dispose();
  }
}
