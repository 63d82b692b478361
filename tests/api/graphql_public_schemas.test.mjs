// The shapes that public GraphQL schemas use everywhere, served from the world: connections below embedded objects,
// root lists of plain objects, `nodes(ids:)`, deletes whose payload holds another type, a root type that implements
// an interface, and root fields of one record. Then public schemas that no one here wrote, served over a world of a
// few records of each type and asked random valid requests, as a client of each would ask them: every one answers
// without an error, and with a value of its declared type in every non-null place.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, test } from 'node:test';

import * as reference from 'graphql';

import { checkAnswer } from './graphql_requests.mjs';
import { makeFolder, packageMain, packageRoot, runScript } from './support.mjs';

const { TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

const SHAPES = `
type Query implements Node {
  id: ID!
  viewer: User!
  shop: Shop!
  node(id: ID!): Node
  nodes(ids: [ID!]!): [Node]!
  repos: [Repo!]!
  cards: [ProjectCard!]!
  stakes(where: StakeFilter, order_by: [StakeOrder!], limit: Int): [Stake!]!
  issue(id: ID = null, slug: String = null): Issue!
}
type Mutation {
  deleteIssue(input: DeleteIssueInput!): DeleteIssuePayload
  deleteProjectCard(input: DeleteProjectCardInput!): DeleteProjectCardPayload
  removeWidget(name: String!): Boolean
}
interface Node { id: ID! }
type User implements Node { id: ID! login: String! }
type Shop implements Node { id: ID! name: String! }
type Repo implements Node { id: ID! name: String! ownerInfo: OwnerInfo! issues: [Issue!]! }
type OwnerInfo { admins(first: Int): UserConnection! members: [User!]! note: String }
type Issue implements Node { id: ID! title: String! slug: String! repository: Repo! }
type ProjectCard implements Node { id: ID! note: String }
type StakePool implements Node { id: ID! margin: Float! }
type Stake { amount: Int! pool: StakePool! }
input StakeFilter { stakePoolId: ID }
input StakeOrder { amount: String }
type UserConnection { edges: [UserEdge!]! nodes: [User!]! pageInfo: PageInfo! totalCount: Int! }
type UserEdge { node: User! cursor: String! }
type PageInfo { hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }
input DeleteIssueInput { issueId: ID! clientMutationId: String }
type DeleteIssuePayload { clientMutationId: String repository: Repo }
input DeleteProjectCardInput { cardId: ID! }
type DeleteProjectCardPayload { clientMutationId: String }
`;

let folder;
let server;
let url;

before(async () => {
  folder = makeFolder({
    'shapes.graphql': SHAPES,
    'api.yaml': `
world:
  seed: 9
  viewer: User
  counts: { User: 5, Shop: 2, Repo: 2, Issue: 6, ProjectCard: 2, StakePool: 3 }
  schemas: [shapes.graphql]
mocks: [{ id: api, match: { url: /graphql }, serve: graphql }]
`,
  });
  server = new TarnwhiskServer();
  await server.loadMockFile(path.join(folder, 'api.yaml'));
  url = `${await server.listen()}/graphql`;
});

after(async () => {
  await server?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

async function ask(query) {
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json', authorization: 'Bearer viewer' },
    body: JSON.stringify({ query }),
  });
  return response.json();
}

async function data(query) {
  const body = await ask(query);
  assert.equal(body.errors, undefined, `${query}: ${JSON.stringify(body.errors)}`);
  return body.data;
}

test('a connection or a list below an embedded object answers records of its type', async () => {
  const { repos } = await data('{ repos { ownerInfo { admins(first: 2) { totalCount nodes { login } edges { cursor } } members { login } note } } }');
  assert.equal(repos.length, 2);
  for (const { ownerInfo } of repos) {
    assert.equal(ownerInfo.admins.totalCount, 5);
    assert.equal(ownerInfo.admins.nodes.length, 2);
    assert.equal(ownerInfo.admins.edges.length, 2);
    assert.equal(ownerInfo.members.length, 5);
    assert.ok(ownerInfo.members.every(({ login }) => typeof login === 'string'));
  }
});

test('a root list of plain objects answers one for each record, and takes the arguments it is given', async () => {
  const all = await data('{ stakes { amount pool { id margin } } }');
  assert.equal(all.stakes.length, 3);
  assert.equal(new Set(all.stakes.map(({ pool }) => pool.id)).size, 3);
  const some = await data('{ stakes(where: { stakePoolId: "x" }, order_by: [{ amount: "asc" }], limit: 2) { pool { id } } }');
  assert.deepEqual(some.stakes, all.stakes.slice(0, 2).map(({ pool }) => ({ pool: { id: pool.id } })));
});

test('nodes(ids:) answers one entry for each id, in order, null where no record has it', async () => {
  const { repos, shop } = await data('{ repos { id } shop { id } }');
  const ids = [repos[1].id, 'no-such-record', shop.id, repos[0].id];
  const { nodes } = await data(`{ nodes(ids: ${JSON.stringify(ids)}) { __typename id } }`);
  assert.deepEqual(nodes, [
    { __typename: 'Repo', id: repos[1].id },
    null,
    { __typename: 'Shop', id: shop.id },
    { __typename: 'Repo', id: repos[0].id },
  ]);
});

test('a delete whose payload holds another type deletes the record its key names', async () => {
  const { repos } = await data('{ repos { id issues { id } } }');
  const owner = repos.find(({ issues }) => issues.length > 0);
  const [issue] = owner.issues;
  const deleted = await data(`mutation { deleteIssue(input: { issueId: "${issue.id}" }) { clientMutationId repository { id } } }`);
  assert.deepEqual(deleted.deleteIssue, { clientMutationId: null, repository: { id: owner.id } });
  assert.equal((await data(`{ node(id: "${issue.id}") { id } }`)).node, null);

  // `cardId` is the key of a ProjectCard, as the mutation's name says.
  const [card] = (await data('{ cards { id } }')).cards;
  const removed = await data(`mutation { deleteProjectCard(input: { cardId: "${card.id}" }) { clientMutationId } }`);
  assert.deepEqual(removed.deleteProjectCard, { clientMutationId: null });
  assert.equal((await data(`{ node(id: "${card.id}") { id } }`)).node, null);

  const refused = await ask('mutation { removeWidget(name: "x") }');
  assert.deepEqual(refused.errors.map(({ message }) => message), [
    '`removeWidget` finds no record to delete: none of its arguments names the key of an entity type',
  ]);
  assert.equal(refused.data.removeWidget, null);
});

test('a root type keeps its interfaces, in the schema and in introspection', async () => {
  const introspection = await data(reference.getIntrospectionQuery());
  const client = reference.buildClientSchema(introspection);
  assert.deepEqual(client.getQueryType().getInterfaces().map(String), ['Node']);
  assert.ok(client.getPossibleTypes(client.getType('Node')).some(({ name }) => name === 'Query'));
  const { shop } = await data('{ shop { id } }');
  const { node } = await data(`{ node(id: "${shop.id}") { id ... on Query { viewer { login } } } }`);
  assert.deepEqual(node, { id: shop.id });
});

test('a root field of one record without arguments answers the viewer, or the first record of another type', async () => {
  const first = await data('{ viewer { id } shop { id name } issue { id } }');
  assert.equal(typeof first.viewer.id, 'string');
  assert.deepEqual(await data('{ viewer { id } shop { id name } issue { id } }'), first);
  const { issue } = await data(`{ issue(id: "${first.issue.id}") { slug } }`);
  assert.equal((await data(`{ issue(slug: ${JSON.stringify(issue.slug)}) { id } }`)).issue.id, first.issue.id);
  const missing = await ask('{ issue(slug: "no-such-slug") { id } }');
  assert.deepEqual(missing.errors.map(({ message }) => message), ['no `Issue` with slug `no-such-slug`']);
});

const SCHEMAS = [
  { name: 'GitHub', file: '@octokit/graphql-schema/schema.graphql', world: { viewer: 'User' } },
  { name: 'Nautical', file: '@nautical-commerce/graphql-schema/nautical/schema.graphql', world: { viewer: 'User' } },
  { name: 'Cardano', file: '@cardano-graphql/client-ts/api/cardano-db-hasura/schema.graphql', world: {} },
  { name: 'Dialogporten', file: '@digdir/dialogporten-schema/schema.verified.graphql', world: {} },
];

// Serves one schema in a process of its own (the world is process-wide), reads its introspection and asks `count`
// random requests that may name the first records of each type by their ids; at most `seconds` of requests.
const RANDOM_CLIENT = (schema, world, { count, seed, mutations, seconds }) => `
  const { TarnwhiskServer, world } = require(${JSON.stringify(packageMain)});
  (async () => {
    const graphql = await import('graphql');
    const { randomRequests, serveSchema } = await import(${JSON.stringify(new URL('./graphql_requests.mjs', import.meta.url).href)});
    const { ask, close } = await serveSchema(TarnwhiskServer, ${JSON.stringify(schema)}, ${JSON.stringify({ seed: 3, count: 3, ...world })});
    const introspection = await ask(graphql.getIntrospectionQuery());
    const client = graphql.buildClientSchema(introspection.data);
    const ids = new Map(world.types().map((type) => [type, world.list(type, { limit: 2 }).records.map(({ id }) => id)]));
    const answers = [];
    const ends = Date.now() + ${seconds * 1000};
    for (const request of randomRequests(graphql, client, { seed: ${seed}, count: ${count}, ids, mutations: ${mutations} })) {
      if (Date.now() > ends) break;
      answers.push({ request, body: await ask(request) });
    }
    await close();
    process.stdout.write(JSON.stringify({ introspection, answers }), () => process.exit(0));
  })();
`;

// What docs/schemas.md says a request may be refused for: a key that names no record (the requests name "1" where
// they know none, and name records that an earlier delete took), a missing key, a write the world refuses, and a
// delete that names no record of its own.
const DOCUMENTED = [
  /^no `\w+` with \w+ `1`$/,
  /^`\w+` with key `[^`]*` not found$/,
  /^`\w+` is required$/,
  /^conflict: /,
  /^`\w+` finds no record to delete: /,
];

async function askedAtRandom(file, world, options) {
  const schema = path.join(packageRoot, 'node_modules', file);
  const result = await runScript(RANDOM_CLIENT(schema, world, options), { timeoutMs: 150_000 });
  assert.equal(result.code, 0, result.stderr);
  const { introspection, answers } = JSON.parse(result.stdout);
  const client = reference.buildClientSchema(introspection.data);
  const problems = [];
  for (const { request, body } of answers) {
    // Among mutations the queries read a world that deletes have changed, whose cascades are the world's own: only
    // the mutations' answers are judged there.
    if (options.mutations && !request.startsWith('mutation')) continue;
    const allowed = options.mutations ? DOCUMENTED : DOCUMENTED.slice(0, 1);
    const errors = body.errors?.filter(({ message }) => !allowed.some((pattern) => pattern.test(message)));
    const messages = errors?.map((error) => `${error.message} at ${error.path?.join('.')}`) ??
      checkAnswer(reference, client, request, body.data);
    for (const message of messages) problems.push(`${request}\n  ${message}`);
  }
  return { answers, problems };
}

for (const { name, file, world } of SCHEMAS) {
  test(`random valid queries of the ${name} schema answer without an error`, async () => {
    const { answers, problems } = await askedAtRandom(file, world, { count: 400, seed: 11, mutations: false, seconds: 40 });
    assert.ok(answers.length >= 100, `${answers.length} requests`);
    assert.deepEqual(problems.slice(0, 20), [], `${problems.length} of ${answers.length} requests`);
  });
}

test('random valid requests with mutations among them answer, or are refused only as the guide says', async () => {
  const asked = await Promise.all(SCHEMAS.map(({ file, world }) =>
    askedAtRandom(file, world, { count: 300, seed: 5, mutations: true, seconds: 30 })));
  for (const [index, { answers, problems }] of asked.entries()) {
    const { name } = SCHEMAS[index];
    assert.ok(answers.length >= 100, `${name}: ${answers.length} requests`);
    assert.deepEqual(problems.slice(0, 20), [], `${name}: ${problems.length} of ${answers.length} requests`);
  }
});
