// A GraphQL query served from a schema over the world, against the fixed JSON mock of the same server, over
// 127.0.0.1 in the same run: reading the request, validating and executing it, one record and its related record
// from the store, and writing the response.

import { join } from 'node:path';
import { mkdirSync, writeFileSync } from 'node:fs';

import {
  bestRates,
  expectAnswer,
  hasProgram,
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
    });
  } finally {
    temporary.dispose();
  }
}
