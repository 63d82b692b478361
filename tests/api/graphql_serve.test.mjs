// A GraphQL schema served from the world by a `serve: graphql` mock, over real HTTP: lists, connections, single
// records, the viewer, mutations that the rest of the world sees, errors with their paths, the endpoint's refusals,
// and the `graphql` package as a client that reads our introspection.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import * as reference from 'graphql';

import { checkAnswer } from './graphql_requests.mjs';
import { askBesideLong, makeFolder, packageMain, packageRoot, runScript } from './support.mjs';

const { TarnwhiskServer, world } = createRequire(import.meta.url)(packageMain);

const SCHEMA = `
schema { query: Query mutation: Mutation }
type Query {
  users(first: Int, after: String, last: Int, before: String, name: String, sort: String): [User!]!
  userPage(first: Int, after: String): UserConnection!
  user(id: ID!): User
  mustUser(id: ID!): User!
  me: User
  search: [SearchResult!]!
  node(id: ID!): Node
  stats: Stats!
  latestPost: Post
}
type Mutation {
  addUser(name: String!, email: String!): ID!
  touch: [User!]!
  createUser(input: CreateUserInput!): CreateUserPayload!
  updateUser(id: ID!, input: UpdateUserInput!): User
  deleteUser(id: ID!): Boolean!
}
interface Node { id: ID! }
type User implements Node {
  id: ID!
  name: String!
  email: String!
  role: Role!
  posts(first: Int, after: String): PostConnection!
}
type Post implements Node { id: ID! title: String! author: User }
enum Role { ADMIN MEMBER GUEST }
union SearchResult = User | Post
type UserConnection { edges: [UserEdge!]! pageInfo: PageInfo! totalCount: Int! }
type UserEdge { node: User! cursor: String! }
type PostConnection { edges: [PostEdge!]! pageInfo: PageInfo! totalCount: Int! }
type PostEdge { node: Post! cursor: String! }
type PageInfo { hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }
type Stats { users: Int! load: Float! }
input CreateUserInput { name: String! email: String! role: Role }
input UpdateUserInput { name: String email: String }
type CreateUserPayload { user: User clientMutationId: String }
`;

const COLLECTION = `
name: api
world:
  seed: 42
  viewer: User
  counts: { User: 12, Post: 30 }
  schemas: [../schemas/shop.graphql]
mocks:
  - id: api
    match: { url: /graphql }
    serve: graphql
  - id: batch
    priority: 10
    match: { url: /graphql, body: { contains: '"batch"' } }
    response: { status: 207, body: batched }
  - id: typed
    match: { url: /typed }
    response: { headers: { Content-Type: application/graphql-response+json } }
    serve: graphql
  - id: user-name
    match: GET /users/:id/name
    response:
      template: '{{ entity_get(type="User", key=captures.id).name }}'
`;

let directory;
let server;
let base;

before(async () => {
  directory = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-'));
  fs.mkdirSync(path.join(directory, 'mocks'));
  fs.mkdirSync(path.join(directory, 'schemas'));
  fs.writeFileSync(path.join(directory, 'schemas', 'shop.graphql'), SCHEMA);
  fs.writeFileSync(path.join(directory, 'mocks', 'api.yaml'), COLLECTION);
  server = new TarnwhiskServer();
  await server.loadMocks(path.join(directory, 'mocks'));
  base = await server.listen();
});

after(async () => {
  await server?.close();
  fs.rmSync(directory, { recursive: true, force: true });
});

async function post(body, { headers = {}, url = '/graphql' } = {}) {
  const response = await fetch(`${base}${url}`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  return { status: response.status, headers: response.headers, text: await response.text() };
}

async function ask(query, variables, headers) {
  const response = await post({ query, variables }, { headers });
  assert.equal(response.status, 200, response.text);
  return JSON.parse(response.text);
}

async function data(query, variables, headers) {
  const body = await ask(query, variables, headers);
  assert.equal(body.errors, undefined, JSON.stringify(body.errors));
  return body.data;
}

test('lists, single records and cursor connections read the world', async () => {
  const { users } = await data('{ users { id name email role } }');
  assert.equal(users.length, 12);
  for (const user of users) {
    assert.equal(typeof user.name, 'string');
    assert.ok(['ADMIN', 'MEMBER', 'GUEST'].includes(user.role), user.role);
  }
  const { user } = await data('query One($id: ID!) { user(id: $id) { id name } }', { id: users[3].id });
  assert.deepEqual(user, { id: users[3].id, name: users[3].name });
  assert.deepEqual((await data('{ users(first: 2, after: "nope") { id } }')).users, users.slice(0, 2).map(({ id }) => ({ id })));
  assert.equal((await data(`{ users(name: ${JSON.stringify(users[5].name)}) { id } }`)).users[0].id, users[5].id);

  const first = (await data('{ userPage(first: 5) { totalCount pageInfo { hasNextPage hasPreviousPage startCursor endCursor } edges { cursor node { id } } } }')).userPage;
  assert.equal(first.totalCount, 12);
  assert.deepEqual(first.edges.map((edge) => edge.node.id), users.slice(0, 5).map(({ id }) => id));
  assert.equal(first.pageInfo.startCursor, first.edges[0].cursor);
  assert.equal(first.pageInfo.endCursor, first.edges[4].cursor);
  assert.deepEqual([first.pageInfo.hasNextPage, first.pageInfo.hasPreviousPage], [true, false]);
  const next = (await data('query Next($after: String) { userPage(first: 5, after: $after) { pageInfo { hasPreviousPage } edges { node { id } } } }', { after: first.pageInfo.endCursor })).userPage;
  assert.deepEqual(next.edges.map((edge) => edge.node.id), users.slice(5, 10).map(({ id }) => id));
  assert.equal(next.pageInfo.hasPreviousPage, true);
  const empty = (await data('query Last($after: String) { userPage(first: 5, after: $after) { pageInfo { startCursor endCursor } edges { cursor } } }', { after: users[11].id })).userPage;
  assert.deepEqual(empty, { pageInfo: { startCursor: null, endCursor: null }, edges: [] });

  // A related connection lists the records that point back at their owner.
  const owners = (await data('{ users { id posts(first: 100) { totalCount edges { node { id author { id } } } } } }')).users;
  assert.equal(owners.reduce((sum, owner) => sum + owner.posts.totalCount, 0), 30);
  for (const owner of owners) {
    assert.equal(owner.posts.edges.length, owner.posts.totalCount);
    for (const edge of owner.posts.edges) assert.equal(edge.node.author.id, owner.id);
  }
});

test('interfaces and unions answer their concrete types, and declared answers repeat', async () => {
  const { search } = await data('{ search { __typename ... on User { name } ... on Post { title } } }');
  assert.equal(search.length, 42);
  assert.deepEqual(new Set(search.map((hit) => hit.__typename)), new Set(['User', 'Post']));
  const owners = (await data('{ users { posts(first: 1) { edges { node { id } } } } }')).users;
  const postId = owners.find((owner) => owner.posts.edges.length > 0).posts.edges[0].node.id;
  const { node } = await data(`{ node(id: "${postId}") { __typename id ... on Post { title } } }`);
  assert.equal(node.__typename, 'Post');
  assert.equal(node.id, postId);

  const once = await data('{ stats { users load } }');
  assert.equal(typeof once.stats.users, 'number');
  assert.deepEqual(await data('{ stats { users load } }'), once);
});

test('the viewer is the record a credential names', async () => {
  const query = '{ me { id name } }';
  const ann = (await data(query, undefined, { authorization: 'Bearer ann-token' })).me;
  assert.deepEqual((await data(query, undefined, { authorization: 'Bearer ann-token' })).me, ann);
  assert.deepEqual((await data(query, undefined, { 'x-api-key': 'ann-token' })).me, ann);
  const { users } = await data('{ users { id } }');
  assert.ok(users.some(({ id }) => id === ann.id));
  const anonymous = await ask(query);
  assert.deepEqual(anonymous.data, { me: null });
  assert.deepEqual(anonymous.errors, [
    { message: 'no credential was presented', locations: [{ line: 1, column: 3 }], path: ['me'] },
  ]);
  // Only the `world.viewer` type has a viewer: a field of another type answers its first record, with or without a
  // credential.
  const { latestPost } = await data('{ latestPost { id } }', undefined, { authorization: 'Bearer ann-token' });
  assert.deepEqual((await data('{ latestPost { id } }')).latestPost, latestPost);
  assert.equal(latestPost.id, world.list('Post', { limit: 1 }).records[0].id);
});

test('mutations write records that every later read sees', async () => {
  const created = (
    await data('mutation { createUser(input: { name: "Ada Lovelace", email: "ada@example.com", role: ADMIN }) { user { id name role } clientMutationId } }')
  ).createUser;
  assert.equal(created.user.name, 'Ada Lovelace');
  assert.equal(created.user.role, 'ADMIN');
  assert.equal(created.clientMutationId, null);
  const id = created.user.id;
  assert.deepEqual((await data(`{ user(id: "${id}") { email } }`)).user, { email: 'ada@example.com' });
  assert.equal(world.get('User', id).email, 'ada@example.com');
  assert.equal((await data('{ users { id } }')).users.length, 13);

  const updated = await data(`mutation { updateUser(id: "${id}", input: { name: "Ada King" }) { id name email } }`);
  assert.deepEqual(updated.updateUser, { id, name: 'Ada King', email: 'ada@example.com' });
  assert.equal(world.get('User', id).name, 'Ada King');
  assert.equal(await (await fetch(`${base}/users/${id}/name`)).text(), 'Ada King');

  world.update('User', id, { name: 'Ada, Countess' });
  assert.deepEqual((await data(`{ user(id: "${id}") { name } }`)).user, { name: 'Ada, Countess' });

  assert.deepEqual(await data(`mutation { deleteUser(id: "${id}") }`), { deleteUser: true });
  // A create declared to answer an ID answers the new record's key.
  const { addUser } = await data('mutation { addUser(name: "Grace", email: "grace@example.com") }');
  assert.deepEqual((await data(`{ user(id: "${addUser}") { name } }`)).user, { name: 'Grace' });
  // A mutation with no verb writes nothing and answers the first ten records of its entity type.
  assert.equal((await data('mutation { touch { id } }')).touch.length, 10);
  assert.deepEqual(await data(`{ user(id: "${id}") { id } }`), { user: null });
  assert.equal(world.get('User', id), undefined);
  const again = await ask(`mutation { deleteUser(id: "${id}") }`);
  assert.equal(again.data, null);
  assert.deepEqual(again.errors, [
    { message: `\`User\` with key \`${id}\` not found`, locations: [{ line: 1, column: 12 }], path: ['deleteUser'] },
  ]);
});

test('errors carry the place and path of the field, and null climbs to the nearest nullable field', async () => {
  const missing = await ask('{ stats { users } mustUser(id: "nope") { id } }');
  assert.equal(missing.data, null);
  assert.deepEqual(missing.errors, [
    { message: 'no `User` with id `nope`', locations: [{ line: 1, column: 19 }], path: ['mustUser'] },
  ]);
  const nullable = await ask('{ user(id: "nope") { id } }');
  assert.deepEqual(nullable, { data: { user: null } });

  const invalid = await ask('{ users { id nickname } }');
  assert.equal(invalid.data, null);
  assert.equal(invalid.errors.length, 1);
  assert.deepEqual(invalid.errors[0].locations, [{ line: 1, column: 14 }]);
  assert.equal(invalid.errors[0].path, undefined);
  const syntax = await ask('{ users { id ');
  assert.equal(syntax.data, null);
  assert.ok(syntax.errors[0].locations, JSON.stringify(syntax.errors));
});

test('the endpoint reads GraphQL over HTTP POST and refuses what is no GraphQL request', async () => {
  const ok = await post({ query: '{ stats { users } }', variables: null, operationName: 7 });
  assert.equal(ok.status, 200);
  assert.equal(ok.headers.get('content-type'), 'application/json');
  assert.equal(ok.headers.get('x-mock-id'), 'api');
  assert.match(ok.text, /^\{"data":\{"stats":\{"users":/);
  assert.deepEqual(JSON.parse((await post({ query: '{ stats { users } }' })).text), JSON.parse(ok.text));

  const refusals = [
    [{ operationName: 'A' }, /^GraphQL request is missing `query`$/],
    [{ query: 7 }, /^GraphQL request is missing `query`$/],
    [{ query: '{ stats { users } }', variables: [] }, /^GraphQL `variables` must be an object$/],
    [{ query: '{ stats { users } }', variables: 'x' }, /^GraphQL `variables` must be an object$/],
    [JSON.stringify([{ query: '{ stats { users } }' }]), /^GraphQL request must be a JSON object$/],
    ['"{ stats { users } }"', /^GraphQL request must be a JSON object$/],
    ['', /^GraphQL request is not valid JSON: ./],
    ['{"query": ', /^GraphQL request is not valid JSON: ./],
  ];
  for (const [body, message] of refusals) {
    const refused = await post(body);
    assert.equal(refused.status, 400, refused.text);
    const parsed = JSON.parse(refused.text);
    assert.equal(Object.keys(parsed).join(), 'errors');
    assert.match(parsed.errors[0].message, message);
  }
  // A body that is no GraphQL request goes to a later mock that answers it; a GraphQL request stays the endpoint's.
  const batch = await post(JSON.stringify(['batch']));
  assert.deepEqual([batch.status, batch.headers.get('x-mock-id')], [207, 'batch']);
  const tagged = await post({ query: '{ stats { users } }', variables: { tag: 'batch' } });
  assert.deepEqual([tagged.status, tagged.headers.get('x-mock-id')], [200, 'api']);
  // A GET is not this mock's request at all.
  assert.equal((await fetch(`${base}/graphql?query={stats{users}}`)).status, 404);

  // In process, with no socket, the endpoint answers the same.
  const matched = await server.matchRequest('POST', '/graphql', null, { 'content-type': 'application/json' },
    JSON.stringify({ query: '{ stats { users } }' }));
  assert.equal(matched.mockId, 'api');
  assert.deepEqual(JSON.parse(Buffer.from(matched.body).toString()), JSON.parse(ok.text));

  const typed = await post({ query: '{ stats { users } }' }, { url: '/typed' });
  assert.equal(typed.status, 200);
  assert.equal(typed.headers.get('content-type'), 'application/graphql-response+json');
});

test('the graphql package reads our introspection and judges requests as we do', async () => {
  const introspection = await data(reference.getIntrospectionQuery({ specifiedByUrl: true, inputValueDeprecation: true }));
  const client = reference.buildClientSchema(introspection);
  const sdl = reference.printSchema(client);
  assert.match(sdl, /type User implements Node \{/);
  assert.match(sdl, /union SearchResult = User \| Post/);
  assert.ok(!client.getSubscriptionType());

  const requests = [
    '{ users { id posts { edges { node { title } } } } }',
    '{ users { id nope } }',
    '{ user { id } }',
    '{ search { id } }',
    '{ search { ... on Post { title } ... on User { title: name } } }',
    '{ node(id: "1") { ... on Post { author { role } } } }',
    'mutation { createUser(input: { name: "x" }) { user { id } } }',
    'mutation { createUser(input: { name: "x", email: "y", role: OWNER }) { user { id } } }',
    'query Q($n: Int) { users(first: $n) { id } }',
    'query Q($n: String) { users(first: $n) { id } }',
    '{ stats }',
  ];
  for (const request of requests) {
    const ours = await ask(request);
    const theirs = reference.validate(client, reference.parse(request));
    assert.equal(ours.data === null && ours.errors !== undefined, theirs.length > 0, request);
  }
});

test('a schema of more than a megabyte loads, answers its introspection and serves its records', async () => {
  // Many entity types, each with a connection of the next, an enum, an input and a union around it.
  const types = 600;
  const parts = ['type Query {'];
  for (let i = 0; i < types; ++i) parts.push(`  item${i}(id: ID!): Item${i}\n  items${i}(first: Int, after: String): Item${i}Connection!`);
  parts.push('}', 'type Mutation {');
  for (let i = 0; i < types; ++i) parts.push(`  createItem${i}(input: Item${i}Input!): Item${i}`);
  parts.push('}', 'type PageInfo { hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }');
  for (let i = 0; i < types; ++i) {
    const next = (i + 1) % types;
    const fields = Array.from({ length: 24 }, (_, field) => `  "Field ${field} of item ${i}, written out at length so that descriptions count as well"\n  field${field}(format: String): String`);
    parts.push(
      `"""Item ${i}: a type of the large schema."""\ntype Item${i} implements Node {\n  id: ID!\n  name: String!\n  state: State${i}!\n  next: Item${next}\n  others(first: Int): Item${next}Connection!\n${fields.join('\n')}\n}`,
      `type Item${i}Connection { edges: [Item${i}Edge!]! pageInfo: PageInfo! totalCount: Int! }`,
      `type Item${i}Edge { node: Item${i}! cursor: String! }`,
      `enum State${i} { DRAFT${i} LIVE${i} GONE${i} }`,
      `input Item${i}Input { name: String! state: State${i} }`,
      `union Hit${i} = Item${i} | Item${next}`,
    );
  }
  parts.push('interface Node { id: ID! }');
  const sdl = parts.join('\n');
  assert.ok(sdl.length > 1_000_000, `${sdl.length} bytes`);

  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-large-'));
  const large = new TarnwhiskServer();
  try {
    fs.mkdirSync(path.join(root, 'mocks'));
    fs.writeFileSync(path.join(root, 'large.graphql'), sdl);
    fs.writeFileSync(
      path.join(root, 'mocks', 'large.yaml'),
      // The world already holds the shop's schema: the mock names its own.
      'world: { schemas: [../large.graphql] }\n' +
        'mocks: [{ id: large, match: { url: /large }, serve: { protocol: graphql, schema: large.graphql } }]\n',
    );
    await large.loadMockFile(path.join(root, 'mocks', 'large.yaml'));
    const url = `${await large.listen()}/large`;
    const request = async (query) =>
      (await fetch(url, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ query }) })).json();
    const introspection = await request(reference.getIntrospectionQuery());
    assert.equal(introspection.errors, undefined);
    const client = reference.buildClientSchema(introspection.data);
    assert.equal(Object.keys(client.getTypeMap()).filter((name) => /^Item\d+$/.test(name)).length, types);
    const { data } = await request('{ items599(first: 2) { totalCount edges { node { id state next { id } others(first: 1) { totalCount } } } } }');
    assert.equal(data.items599.edges.length, 2);
    assert.match(data.items599.edges[0].node.state, /^(DRAFT|LIVE|GONE)599$/);
  } finally {
    await large.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// Beside the collection, or in a folder below that the collection names.
for (const schema of ['api.graphql', 'schemas/api.graphql']) {
  test(`an edited schema file is served anew under watch: ${schema}`, async () => {
    const result = await runScript(`
      const fs = require('node:fs');
      const path = require('node:path');
      const os = require('node:os');
      const { services } = require(${JSON.stringify(packageMain)});
      (async () => {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-reload-'));
        fs.mkdirSync(path.join(dir, 'schemas'));
        fs.writeFileSync(path.join(dir, '${schema}'), 'type Query { users: [User!]! } type User { id: ID! }');
        fs.writeFileSync(path.join(dir, 'api.yaml'),
          'world: { schemas: [${schema}] }\\nmocks: [{ id: api, match: { url: /graphql }, serve: graphql }]\\n');
        const { url } = await services.serve({ mocksDir: dir, port: 0, watch: true });
        const ask = async (query) => (await fetch(url + '/graphql', {
          method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ query }),
        })).json();
        const before = await ask('{ count }');
        fs.writeFileSync(path.join(dir, '${schema}'), 'type Query { users: [User!]! count: Int! } type User { id: ID! }');
        let after;
        for (let tries = 0; tries < 50; ++tries) {
          await new Promise((resolve) => setTimeout(resolve, 100));
          after = await ask('{ count }');
          if (!after.errors) break;
        }
        fs.rmSync(dir, { recursive: true, force: true });
        console.log(JSON.stringify({ before: before.errors.length, after }));
        process.exit(0);
      })();
    `);
    assert.equal(result.code, 0, result.stderr);
    const { before, after } = JSON.parse(result.stdout);
    assert.equal(before, 1);
    assert.equal(typeof after.data.count, 'number');
  });
}

// Serves one schema file in a process of its own (the world is process-wide), reads its introspection as a client
// does, and sends it `extra`, then the requests a client would make of it.
const CLIENT = (schema, world, extra = [], options = {}, last = []) => `
  const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
  (async () => {
    const graphql = await import('graphql');
    const { collectIds, requestsFor, seenId, serveSchema } = await import(${JSON.stringify(new URL('./graphql_requests.mjs', import.meta.url).href)});
    const { ask, close } = await serveSchema(TarnwhiskServer, ${JSON.stringify(schema)}, ${JSON.stringify(world)});
    const introspection = await ask(graphql.getIntrospectionQuery({ inputValueDeprecation: true }));
    const extras = [];
    for (const request of ${JSON.stringify(extra)}) extras.push(await ask(request));
    // Requests that name a record by its id go last, with the ids that the others answered.
    const client = graphql.buildClientSchema(introspection.data);
    const answers = [];
    const options = ${JSON.stringify(options)};
    for (const { request } of requestsFor(graphql, client, options).filter(({ keyed }) => !keyed)) {
      answers.push({ request, body: await ask(request) });
    }
    const ids = collectIds(answers.map(({ body }) => body.data), new Map());
    for (const { request } of requestsFor(graphql, client, { ...options, ids }).filter(({ keyed }) => keyed)) {
      answers.push({ request, body: await ask(request) });
    }
    // Requests that name records the others answered: "$id(Type)" stands for the id of one.
    const lasts = [];
    for (const request of ${JSON.stringify(last)}) {
      lasts.push(await ask(request.replace(/\\$id\\((\\w+)\\)/g, (_, type) => seenId(graphql, client, ids, type))));
    }
    await close();
    // A large answer goes out before the process ends.
    process.stdout.write(JSON.stringify({ introspection, answers, extras, lasts }), () => process.exit(0));
  })();
`;

// The schema a client builds from the introspection is valid, and every generated request answers without an
// error and with a value in every non-null place, but for the root fields in `refused`.
async function servedToClients(schema, world, { extra, refused = [], writes = false, last } = {}) {
  const result = await runScript(CLIENT(schema, world, extra, { writes }, last), { timeoutMs: 120_000 });
  assert.equal(result.code, 0, result.stderr);
  const { introspection, answers, extras, lasts } = JSON.parse(result.stdout);
  assert.equal(introspection.errors, undefined);
  const client = reference.buildClientSchema(introspection.data);
  assert.deepEqual(reference.validateSchema(client).map(String), [], schema);
  const problems = [];
  for (const { request, body } of answers) {
    if (refused.some((field) => request.includes(`{ ${field} `))) continue;
    const messages = body.errors?.map((error) => error.message) ?? checkAnswer(reference, client, request, body.data);
    for (const message of messages) problems.push(`${request}: ${message}`);
  }
  assert.deepEqual(problems, [], schema);
  return { client, answers, extras, lasts };
}

test('a real public schema of a megabyte and a half is a valid schema to its clients, and answers what they ask', async () => {
  const schema = path.join(packageRoot, 'node_modules/@octokit/graphql-schema/schema.graphql');
  assert.ok(fs.statSync(schema).size > 1_000_000);
  // A few records of each of its hundreds of types: `nodes` lists every one of them.
  const { client, answers, extras, lasts } = await servedToClients(schema, { viewer: 'User', count: 3 }, {
    extra: [
      '{ viewer { login repositories(first: 2) { totalCount nodes { name owner { login } } } } }',
      '{ search(query: "x", type: REPOSITORY, first: 2) { repositoryCount nodes { __typename } } }',
    ],
    // A delete through an interface finds its record among the interface's types.
    last: ['mutation { removeStar(input: { starrableId: "$id(Starrable)" }) { starrable { __typename id } } }'],
  });
  assert.ok(Object.keys(client.getTypeMap()).length > 1000);
  assert.ok(answers.length > 40, `${answers.length} requests`);
  // Arguments keep their declared defaults.
  const orderBy = client.getType('Commit').getFields().associatedPullRequests.args.find((argument) => argument.name === 'orderBy');
  assert.deepEqual({ ...orderBy.defaultValue }, { field: 'CREATED_AT', direction: 'ASC' });
  const [records, search] = extras;
  assert.equal(records.errors, undefined, JSON.stringify(records.errors));
  assert.equal(typeof records.data.viewer.login, 'string');
  assert.ok(records.data.viewer.repositories.nodes.length <= 2);
  assert.equal(search.errors, undefined, JSON.stringify(search.errors));
  assert.equal(typeof search.data.search.repositoryCount, 'number');
  const [unstarred] = lasts;
  assert.equal(unstarred.errors, undefined, JSON.stringify(unstarred.errors));
  const { starrable } = unstarred.data.removeStar;
  assert.ok(client.getPossibleTypes(client.getType('Starrable')).some(({ name }) => name === starrable.__typename));
  assert.notEqual(starrable.id, '1');
});

test('the schemas of the project and its examples are valid schemas to their clients', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-own-'));
  try {
    const shop = path.join(root, 'shop.graphql');
    fs.writeFileSync(shop, SCHEMA);
    const examples = (name) => path.join(packageRoot, `examples/mocks/schema/${name}.graphql`);
    for (const [schema, viewer] of [[shop, 'User'], [examples('blog'), 'Writer'], [examples('library')]]) {
      const { answers } = await servedToClients(schema, { seed: 5, viewer });
      assert.ok(answers.length > 1, `${schema}: ${answers.length} requests`);
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// An object that does not fit the interface it names, a union that names a member twice, a create of an interface, a
// connection with a count of its own, and arguments with defaults, one of which does not fit its type.
const FITTING = `
type Query {
  nodes: [Node!]!
  search(first: Int): SearchConnection!
  gadgets(first: Int = 3, orderBy: Order = { field: "name", direction: DESC }, side: Direction = SIDEWAYS): [Gadget!]!
  loose(f: Loose = {}, o: Outer = {}): Int
  picks: [Pick!]!
}
type Mutation { addStar(input: StarInput!): StarPayload }
interface Node { id: ID! }
interface Starrable { id: ID! stars(first: Int): Int! }
type Widget implements Node { id: ID name: String! }
type Gadget implements Node & Starrable { id: ID! name: String! stars(first: Int): Int! }
type Gizmo implements Node & Starrable { id: ID! label: String! stars(first: Int, after: String): Int! }
type Knob implements Starrable { id: ID! stars: Int! }
union Pick = Gadget | Gizmo
type SearchConnection { edges: [SearchEdge!]! pageInfo: PageInfo! repositoryCount: Int! }
type SearchEdge { node: Starrable! cursor: String! }
type PageInfo { hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }
input StarInput { starrableId: ID! clientMutationId: String }
type StarPayload { starrable: Starrable! clientMutationId: String }
input Order { field: String! direction: Direction = ASC }
enum Direction { ASC DESC }
input Loose { a: Int = "bad", b: Int = 2 }
input Outer { l: Loose = {} }
`;

test('an interface serves only the objects that fit it, and arguments take their declared defaults', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-fitting-'));
  try {
    const schema = path.join(root, 'fitting.graphql');
    fs.writeFileSync(schema, FITTING);
    const { client, extras } = await servedToClients(schema, { seed: 9, count: 6 }, {
      extra: [
        '{ nodes { __typename id } }',
        '{ gadgets { name } all: gadgets(first: 100, orderBy: { field: "name" }) { name } }',
        ...Array.from({ length: 6 }, (_, n) => `mutation { addStar(input: { starrableId: "${n}" }) { starrable { __typename id } } }`),
      ],
    });
    // Widget's `id` may be null where Node's may not, and Knob's `stars` lacks the interface's argument.
    assert.deepEqual(client.getPossibleTypes(client.getType('Node')).map(String), ['Gadget', 'Gizmo']);
    assert.deepEqual(client.getPossibleTypes(client.getType('Starrable')).map(String), ['Gadget', 'Gizmo']);
    assert.equal(client.getType('Starrable').getFields().stars.args[0].name, 'first');
    assert.deepEqual(client.getPossibleTypes(client.getType('Pick')).map(String), ['Gadget', 'Gizmo']);
    // A default that its type refuses is left out, so that a request that leaves the argument out still runs.
    const side = client.getQueryType().getFields().gadgets.args.find((argument) => argument.name === 'side');
    assert.equal(side.defaultValue, undefined);
    // An input's default that fits is kept when another field of its type has one that does not.
    const [loose, outer] = client.getQueryType().getFields().loose.args;
    assert.deepEqual([{ ...loose.defaultValue }, Object.keys(outer.defaultValue), { ...outer.defaultValue.l }], [{ b: 2 }, ['l'], { b: 2 }]);
    assert.equal(client.getType('Loose').getFields().a.defaultValue, undefined);
    const [nodes, gadgets, ...stars] = extras;
    assert.deepEqual(new Set(nodes.data.nodes.map((node) => node.__typename)), new Set(['Gadget', 'Gizmo']));
    assert.equal(nodes.data.nodes.length, 12);
    const all = gadgets.data.all.map((gadget) => gadget.name);
    assert.equal(all.length, 6);
    assert.deepEqual(gadgets.data.gadgets.map((gadget) => gadget.name), [...all].sort().reverse().slice(0, 3));
    const created = new Set(stars.map((star) => star.data.addStar.starrable.__typename));
    assert.deepEqual(created, new Set(['Gadget', 'Gizmo']));
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// Loads each schema in a collection of its own, in one process, and answers what loading it said, or its
// introspection and the answers to its requests.
const SERVE_EACH = (cases) => `
  const fs = require('node:fs');
  const path = require('node:path');
  const os = require('node:os');
  const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
  (async () => {
    const graphql = await import('graphql');
    const results = [];
    for (const [index, { sdl, requests = [] }] of ${JSON.stringify(cases)}.entries()) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-verdict-'));
      // The world keeps every schema it loaded, so each one is named apart.
      const file = 'api' + index + '.graphql';
      fs.writeFileSync(path.join(dir, file), sdl);
      fs.writeFileSync(path.join(dir, 'api.yaml'), 'world: { seed: 5, count: 3, schemas: [' + file + '] }\\n' +
        'mocks: [{ id: api, match: { url: /graphql }, serve: { protocol: graphql, schema: ' + file + ' } }]\\n');
      const server = new TarnwhiskServer();
      try {
        await server.loadMockFile(path.join(dir, 'api.yaml'));
      } catch (error) {
        results.push({ error: error.message });
        continue;
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      const url = (await server.listen()) + '/graphql';
      const ask = async (query) => (await fetch(url, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ query }),
      })).json();
      const introspection = await ask(graphql.getIntrospectionQuery());
      const answers = [];
      for (const request of requests) answers.push(await ask(request));
      await server.close();
      results.push({ introspection, answers });
    }
    process.stdout.write(JSON.stringify(results), () => process.exit(0));
  })();
`;

// What the reference makes of a schema: the schema, or the message it refuses it with.
function referenceVerdict(sdl) {
  try {
    const schema = reference.buildSchema(sdl);
    const errors = reference.validateSchema(schema);
    return errors.length > 0 ? { refusal: errors.map(String).join('; ') } : { schema };
  } catch (error) {
    return { refusal: error.message };
  }
}

const BOOKS = `
type Query { items: [Item!]! holders: [Holder!]! shelves: [Shelf!]! }
interface Item { id: ID! parent: Item related: [Item!]! }
type Book implements Item { id: ID! parent: Book related: [Book!]! title: String! }
union Thing = Book
interface Holder { thing: Thing things: [Thing] }
type Shelf implements Holder { id: ID! thing: Book things: [Book!]! }
`;

test('a schema is served as its clients read it, and refused at load where they refuse it', async () => {
  const cases = [
    // Fields that answer a subtype of their interface's: an implementer, a union member, a non-null form, lists.
    { sdl: BOOKS, requests: ['{ items { id ... on Book { title parent { id } related { id } } } holders { thing { ... on Book { title } } } }'] },
    // An interface that implements another, and a field typed by it under a field of the other.
    {
      sdl: `type Query { nodes: [Node!]! edges: [Edge!]! }
        interface Node { id: ID! } interface Named implements Node { id: ID! name: String! }
        type User implements Node & Named { id: ID! name: String! }
        interface HasNode { node: Node } type Edge implements HasNode { id: ID! node: Named! }`,
      requests: ['{ nodes { id ... on Named { name } } edges { node { id ... on User { name } } } }'],
    },
    // Two objects that fit their interface only through each other.
    {
      sdl: 'type Query { a: [A!]! } interface A { next: A } type X implements A { id: ID! next: Y } type Y implements A { id: ID! next: X }',
      requests: ['{ a { ... on X { id } ... on Y { id } } }'],
    },
    // Directives in their places: defined, repeatable, built in, and an extension written above its type.
    {
      sdl: `directive @tag(name: String!) repeatable on FIELD_DEFINITION | OBJECT
        directive @cached(ttl: Int = 60) on FIELD
        extend type Query { more: Int @tag(name: "x") }
        type Query @tag(name: "a") @tag(name: "b") { a(old: Int @deprecated(reason: "no"), i: In): Int @deprecated s: Url }
        scalar Url @specifiedBy(url: "https://example.com/url")
        input In @oneOf { x: Int y: String }
        enum E { A B @deprecated }`,
      requests: ['{ a @cached(ttl: 5) more }'],
    },
    { sdl: 'type Query { a: Int } type __Hidden { a: Int }', refused: /"__Hidden" is reserved for introspection/ },
    { sdl: 'type Query { a: Book } type Book { id: ID! } type Book { id: ID! title: String }', refused: /Type "Book" is defined more than once/ },
    { sdl: 'type Query { a: Color } enum Color { RED RED }', refused: /Value Color.RED is defined more than once/ },
    { sdl: 'type Query { a: Color } enum Color { RED } extend enum Color { RED }', refused: /Value Color.RED is defined more than once/ },
    { sdl: 'type Query { a: Int a: String }', refused: /Field Query.a is defined more than once/ },
    { sdl: 'type Query { a(x: Int, x: Int): Int }', refused: /Argument Query.a\(x:\) is defined more than once/ },
    { sdl: 'type Query { a: Int @nope }', refused: /Directive "@nope" on field Query.a is not defined/ },
    { sdl: 'type Query { a: Int @skip(if: true) }', refused: /Directive "@skip" cannot stand on field Query.a \(FIELD_DEFINITION\): it is defined for FIELD, FRAGMENT_SPREAD, INLINE_FRAGMENT/ },
    { sdl: 'directive @d on OBJECT directive @d on FIELD type Query { a: Int }', refused: /Directive "@d" is defined more than once/ },
    { sdl: 'type Query { a: Int @deprecated @deprecated }', refused: /Directive "@deprecated" is not repeatable, and stands on field Query.a/ },
    { sdl: 'directive @d on OBJECT type Query @d { a: Int } extend type Query @d', refused: /Directive "@d" is not repeatable, and stands on type Query/ },
    { sdl: 'type Query { a: Int @deprecated(reason: 5) }', refused: /Argument "reason" of directive "@deprecated" must be of type "String", not 5/ },
    { sdl: 'type Query { a: Int @deprecated(why: "x") }', refused: /Directive "@deprecated" takes no argument "why"/ },
    { sdl: 'scalar Url @specifiedBy type Query { a: Url }', refused: /Directive "@specifiedBy" needs its argument "url"/ },
    { sdl: 'type Query { a(x: Int! @deprecated): Int }', refused: /Argument Query.a\(x:\) is required and cannot be deprecated/ },
    { sdl: 'type Query { a(i: In): Int } input In { x: Int! @deprecated }', refused: /Input field In.x is required and cannot be deprecated/ },
    { sdl: 'type Query { a(i: In): Int } input In @oneOf { x: Int! y: Int }', refused: /Input field In.x of the one-of input type "In" must be nullable/ },
    { sdl: 'type Query { a: Int } extend type Ghost { b: Int }', refused: /Cannot extend type "Ghost": it is not defined/ },
    { sdl: 'directive @d(__x: Int) on FIELD type Query { a: Int }', refused: /Argument @d\(__x:\) must not begin with "__"/ },
    { sdl: 'schema { query: Query query: Query } type Query { a: Int }', refused: /names its query root more than once/ },
    { sdl: 'type Query { a: U } type A { id: ID } union U = A | A', refused: /Union "U" names "A" more than once/ },
    { sdl: 'type Query { a: U } type A { id: ID } union U = A extend union U = A', refused: /Union "U" names "A" more than once/ },
    { sdl: 'type Query { a: A } interface I { id: ID } type A implements I & I { id: ID }', refused: /Type "A" names the interface "I" more than once/ },
    { sdl: 'type Query { a: I } interface I implements I { a: Int }', refused: /Interface "I" cannot implement itself/ },
    {
      sdl: 'type Query { a: J } interface I { x: Int } interface J implements I { a: Int } type O implements J & I { a: Int x: Int }',
      refused: /Type "J" lacks the field "x" of its interface "I"/,
    },
    {
      sdl: 'type Query { a: J } interface I { x: Int } interface J implements I { x: Int } type O implements J { x: Int }',
      refused: /Type "O" must implement "I" too, as its interface "J" does/,
    },
  ];
  const result = await runScript(SERVE_EACH(cases), { timeoutMs: 120_000 });
  assert.equal(result.code, 0, result.stderr);
  const served = JSON.parse(result.stdout);
  for (const [index, { sdl, refused }] of cases.entries()) {
    const verdict = referenceVerdict(sdl);
    const { error, introspection, answers } = served[index];
    if (refused) {
      assert.ok(verdict.refusal, `the reference accepts ${sdl}`);
      assert.match(error ?? '', refused, sdl);
      continue;
    }
    assert.equal(verdict.refusal, undefined, sdl);
    assert.equal(error, undefined, sdl);
    // The client's schema holds every implementation the reference's does, and answers take their spreads.
    const client = reference.buildClientSchema(introspection.data);
    assert.deepEqual(reference.validateSchema(client).map(String), [], sdl);
    for (const type of Object.values(verdict.schema.getTypeMap())) {
      if (type.name.startsWith('__') || !(reference.isObjectType(type) || reference.isInterfaceType(type))) continue;
      assert.deepEqual(client.getType(type.name)?.getInterfaces().map(String), type.getInterfaces().map(String), `${type.name} in ${sdl}`);
    }
    for (const answer of answers) assert.equal(answer.errors, undefined, JSON.stringify(answer.errors));
  }
  const [books] = served;
  assert.deepEqual(books.answers[0].data.items.map((item) => typeof item.title), ['string', 'string', 'string']);
});

// Lists of lists of leaves, embedded objects and records; every built-in scalar, with values a create wrote under
// other types; writes through an interface and a union; and relations to a type that has no records.
const VALUES = `
schema { query: Query mutation: Mutation }
scalar DateTime
scalar JSON
type Query {
  ships(first: Int): [Ship!]!
  ship(id: ID!): Ship
  node(id: ID!): Node
  fleets: [[Ship!]!]!
  grid: [[Float!]!]!
  labels: [[String]]
  cube: [[[Int!]!]!]!
  nodes: [Node!]!
  cargo: [Cargo!]!
  logs: [Log!]!
  manifests: [Manifest!]!
  reading: Reading!
}
type Mutation {
  createShip(id: ID, name: String!, crew: String, rating: String, docked: Int, ports: [[String!]!], meta: JSON): Ship!
  createLog(note: String!, shipId: ID!, captainId: ID!): Log!
  updateNode(id: ID!, name: String): Node
  deleteNode(id: ID!): Node
  updateCargo(id: ID!, name: String): Cargo
  deleteCargo(id: ID!): Cargo
}
interface Node { id: ID! }
type Ship implements Node {
  id: ID! name: String! crew: Int! rating: Float docked: Boolean! launched: DateTime! code: ID!
  ports: [[String!]!]! hull: [[Int!]!] decks: [[Deck!]!]! escorts: [[Ship!]!] captain: Captain! meta: JSON
}
type Deck { level: Int! marks: [[String]]! }
type Captain implements Node { id: ID! name: String! rank: Int! }
"""Fields whose names suggest values of other kinds than their scalars hold."""
type Manifest implements Node {
  id: ID! price: Int! latitude: Int! createdAtMs: Int! fileSize: Int! email: Int! enabled: Boolean! total: String!
  """Always 'sealed'."""
  state: Int!
  """One of: low, high."""
  level: Float!
}
type Crate implements Node { id: ID! name: String weight: Float! }
type Barrel implements Node { id: ID! name: String litres: Int! }
union Cargo = Crate | Barrel
type Log { id: ID! note: String! ship: Ship! captain: Captain! }
type Reading { at: DateTime! values: [[Float!]!]! flags: [Boolean!]! count: Int! ratio: Float! label: String! }
`;

test('values fit their declared types: lists of lists, every scalar, writes through interfaces, records of empty types', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-values-'));
  try {
    const schema = path.join(root, 'values.graphql');
    fs.writeFileSync(schema, VALUES);
    const lists = '{ grid cube labels fleets { id } ships(first: 2) { ports hull decks { level marks } escorts { id } } reading { values flags } }';
    const { client, extras } = await servedToClients(schema, { seed: 3, counts: { Ship: 4, Captain: 0, Crate: 3, Barrel: 3, Log: 3 } }, {
      writes: true,
      extra: [
        lists,
        lists,
        // Values a create wrote under other types: what coerces does, what does not is a field error.
        'mutation { createShip(id: "odd", name: "Odd", crew: "12", rating: "2.5", docked: 0, meta: { deck: [1, "a"] }) { id crew rating docked meta } }',
        'mutation { createShip(id: "bad", name: "Bad", crew: "abc", rating: "high", docked: 2) { id rating docked crew } }',
        '{ node(id: "bad") { ... on Ship { rating docked } } }',
        'mutation { updateNode(id: "bad", name: "Fixed") { __typename id ... on Ship { name } } }',
        'mutation { deleteNode(id: "bad") { __typename id } }',
        'mutation { deleteNode(id: "odd") { __typename id } }',
        '{ node(id: "bad") { id } }',
        'mutation { deleteNode(id: "nope") { id } }',
        '{ cargo { __typename ... on Crate { id } ... on Barrel { id } } }',
        // The captain of a new log names a key that no record has.
        'mutation { createLog(note: "n", shipId: "s", captainId: "c-7") { captain { id name rank } } }',
        '{ logs { captain { id name rank } } ships { captain { id name } } }',
        '{ logs { captain { id name rank } } ships { captain { id name } } }',
      ],
    });
    const [grid, again, odd, bad, badRead, updated, deleted, deletedOdd, gone, missing, cargo, log, logs, logsAgain] = extras;
    assert.equal(grid.errors, undefined, JSON.stringify(grid.errors));
    assert.deepEqual(again, grid);
    // The client reads each level as a list of its declared item type.
    assert.deepEqual(checkAnswer(reference, client, lists, grid.data), []);
    const { data } = grid;
    assert.ok([data.grid, data.fleets, ...data.ships.map((ship) => ship.hull ?? [])].every(Array.isArray));
    assert.ok(data.grid.some((row) => row.length > 0) && data.fleets[0].length > 0);

    // A scalar of the schema's own answers what was written, objects and lists included.
    assert.deepEqual(odd, { data: { createShip: { id: 'odd', crew: 12, rating: 2.5, docked: false, meta: { deck: [1, 'a'] } } } });
    assert.deepEqual(bad.data, null);
    assert.deepEqual(bad.errors.map(({ message, path }) => [message, path]), [
      ['Float cannot represent non numeric value: "high"', ['createShip', 'rating']],
      ['Int cannot represent non-integer value: "abc"', ['createShip', 'crew']],
    ]);
    assert.deepEqual(badRead.data, { node: { rating: null, docked: true } });

    assert.deepEqual(updated, { data: { updateNode: { __typename: 'Ship', id: 'bad', name: 'Fixed' } } });
    assert.deepEqual(deleted, { data: { deleteNode: { __typename: 'Ship', id: 'bad' } } });
    assert.deepEqual(deletedOdd, { data: { deleteNode: { __typename: 'Ship', id: 'odd' } } });
    assert.deepEqual(gone, { data: { node: null } });
    assert.deepEqual(missing.errors.map(({ message }) => message), ['`Node` with key `nope` not found']);
    assert.ok(cargo.data.cargo.length > 0);

    assert.equal(log.errors, undefined, JSON.stringify(log.errors));
    const captain = log.data.createLog.captain;
    assert.equal(captain.id, 'c-7');
    assert.equal(typeof captain.name, 'string');
    assert.ok(Number.isInteger(captain.rank));
    assert.equal(logs.errors, undefined, JSON.stringify(logs.errors));
    assert.deepEqual(logsAgain, logs);
    assert.deepEqual(logs.data.logs.at(-1).captain, captain);

    // A world with no records at all answers the same made-up record for the same key, in a process of its own.
    // Made-up records are answers, not records: there is nothing to update or delete.
    const empty = await servedToClients(schema, { seed: 3, count: 0 }, {
      extra: ['mutation { createLog(note: "n", shipId: "s", captainId: "c-7") { captain { id name rank } ship { id name } } }'],
    });
    const [alone] = empty.extras;
    assert.equal(alone.errors, undefined, JSON.stringify(alone.errors));
    assert.deepEqual(alone.data.createLog.captain, captain);
    assert.equal(alone.data.createLog.ship.id, 's');
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('a record made up for a type without records, and one made up below it, is the same in a second process with the same seed', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-made-up-'));
  try {
    const schema = path.join(root, 'posts.graphql');
    fs.writeFileSync(schema, 'type Query { posts: [Post!]! } type Post { id: ID! title: String! author: Writer! } type Writer { id: ID! name: String! email: String! agent: Agent! } type Agent { id: ID! name: String! }');
    const read = async () => {
      const { extras } = await servedToClients(schema, { seed: 11, counts: { Post: 3, Writer: 0, Agent: 0 } }, {
        extra: ['{ posts { id title author { name email agent { name } } } }', '{ posts { author { name email agent { name } } } }'],
      });
      const [posts, again] = extras;
      assert.equal(posts.errors, undefined, JSON.stringify(posts.errors));
      assert.deepEqual(again.data.posts, posts.data.posts.map(({ author }) => ({ author })));
      return posts.data.posts;
    };
    const first = await read();
    // Generated keys count back from the moment the world was built, so that some seconds later they are others: the
    // hours of the week that most records arrive in pack a few seconds of that moment into one.
    const keys = (posts) => posts.map(({ id }) => id).join();
    let second;
    for (let tries = 0; tries < 10 && (!second || keys(second) === keys(first)); ++tries) {
      await new Promise((resolve) => setTimeout(resolve, 1100));
      second = await read();
    }
    assert.notEqual(keys(second), keys(first));
    assert.deepEqual(second.map(({ title, author }) => ({ title, author })), first.map(({ title, author }) => ({ title, author })));
    assert.equal(new Set(first.map(({ author }) => author.name)).size, 3);
    assert.equal(new Set(first.map(({ author }) => author.agent.name)).size, 3);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// A script that serves a blog whose relation and its way back nest without end, and a crowd of readers paged as a
// connection, runs `body` with the `server`, its GraphQL `url` and `deep`, a request of under 200 bytes nested a dozen
// times, and prints the `answers` it sets.
function blogScript(body) {
  return `
    const fs = require('node:fs');
    const path = require('node:path');
    const os = require('node:os');
    const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
    (async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-deep-'));
      fs.writeFileSync(path.join(dir, 'blog.graphql'),
        'type Query { posts: [Post!]! crowd: ReaderConnection! } type Writer { id: ID! posts: [Post!]! } type Post { id: ID! writer: Writer! }' +
        ' type Reader { id: ID! } type ReaderConnection { edges: [ReaderEdge!]! pageInfo: PageInfo! totalCount: Int! }' +
        ' type ReaderEdge { node: Reader! cursor: String! } type PageInfo { hasNextPage: Boolean! }');
      fs.writeFileSync(path.join(dir, 'api.yaml'),
        'world: { seed: 4, counts: { Writer: 5, Post: 40, Reader: 200000 }, schemas: [blog.graphql] }\\n' +
        'mocks: [{ id: api, match: { url: /graphql }, serve: graphql }]\\n');
      const server = new TarnwhiskServer();
      await server.loadMockFile(path.join(dir, 'api.yaml'));
      const url = (await server.listen()) + '/graphql';
      let selection = 'id';
      for (let level = 11; level >= 0; level--) selection = (level % 2 ? 'posts' : 'writer') + ' { ' + selection + ' }';
      const deep = '{ posts { ' + selection + ' } }';
      ${body}
      await server.close();
      fs.rmSync(dir, { recursive: true, force: true });
      process.stdout.write(JSON.stringify(answers), () => process.exit(0));
    })();
  `;
}

// The answer of such a request has no end worth building.
test('a short request cannot ask for unbounded work: past the bound it gets one error, and the rest still answer', async () => {
  const result = await runScript(blogScript(`
      const ask = async (query) => (await fetch(url, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ query }),
      })).json();
      const answers = { length: deep.length, deep: await ask(deep), shallow: await ask('{ posts { writer { posts { id } } } }') };
  `), { timeoutMs: 120_000 });
  assert.equal(result.code, 0, result.stderr);
  const { length, deep, shallow } = JSON.parse(result.stdout);
  assert.ok(length < 200, `${length} bytes`);
  assert.equal(deep.data, null);
  assert.equal(deep.errors.length, 1);
  assert.match(deep.errors[0].message, /^The response is too large: it would (hold more than \d+ fields|pass \d+ bytes)/);
  assert.equal(shallow.errors, undefined, JSON.stringify(shallow.errors));
  assert.ok(shallow.data.posts.length > 0 && shallow.data.posts.every((post) => post.writer.posts.length > 0));
});

// With one worker thread every connection shares it: a request that runs toward its bound, deep or wide, counts a
// connection over many records or carries megabytes of variables, must leave it free for the small requests of the
// other connections meanwhile.
test('a long request leaves its worker to the small requests of other connections', async () => {
  const result = await runScript(blogScript(`
      const http = require('node:http');
      const post = (agent, body) => new Promise((resolve, reject) => {
        const request = http.request(url, { method: 'POST', agent, headers: { 'content-type': 'application/json' } }, (answer) => {
          let text = '';
          answer.setEncoding('utf8').on('data', (chunk) => (text += chunk)).on('end', () => resolve(JSON.parse(text)));
        });
        request.on('error', reject).end(JSON.stringify(body));
      });
      const longs = {
        nested: { query: deep },
        aliases: { query: '{ ' + Array.from({ length: 20000 }, (_, i) => 'a' + i + ': posts { id }').join(' ') + ' }' },
        count: { query: '{ crowd { totalCount } }' },
        variables: { query: '{ __typename }', variables: { unused: Array(4000000).fill(0) } },
      };
      const [far, near] = [new http.Agent({ keepAlive: true }), new http.Agent({ keepAlive: true })];
      const answers = {};
      for (const [name, body] of Object.entries(longs)) {
        let done = false;
        const long = post(far, body).then((answer) => ((done = true), answer));
        await new Promise((resolve) => setTimeout(resolve, 200));
        const small = await post(near, { query: '{ __typename }' });
        answers[name] = { small, answeredFirst: !done, long: await long };
      }
  `), { timeoutMs: 120_000, env: { TARNWHISK_WORKER_THREADS: '1' } });
  assert.equal(result.code, 0, result.stderr);
  for (const [name, { small, answeredFirst, long }] of Object.entries(JSON.parse(result.stdout))) {
    assert.deepEqual(small, { data: { __typename: 'Query' } }, name);
    assert.ok(answeredFirst, `${name}: the small request waited for the long one`);
    const whole = { count: { data: { crowd: { totalCount: 200000 } } }, variables: { data: { __typename: 'Query' } } };
    if (whole[name]) {
      assert.deepEqual(long, whole[name], name);
      continue;
    }
    assert.equal(long.data, null, name);
    assert.match(long.errors[0].message, /^The response is too large/, name);
  }
});

// A folder whose `blog.yaml` serves a blog of users and their posts, each post needing its user, as GraphQL, with
// `counts` of each, beside a template that deletes the user `/drop?id=` names and the `more` mocks.
function deletingBlog(counts, more = '') {
  return makeFolder({
    'blog.graphql':
      'type Query { ping: String } type Mutation { deleteUser(id: ID!): User }' +
      ' type User { id: ID! posts: [Post!]! } type Post { id: ID! user: User! }',
    'blog.yaml':
      `world: { seed: 3, counts: ${counts}, schemas: [blog.graphql] }\n` +
      'mocks:\n  - { id: api, match: { url: /graphql }, serve: graphql }\n' +
      more +
      `  - { id: drop, match: { url: /drop }, response: { template: '{{ entity_delete(type="User", key=query.id) }}gone' } }\n`,
  });
}

// A delete may cascade over every record that links to the deleted one, here its 100,000 posts: with one worker
// thread, the requests of other connections are answered meanwhile, whether a served mutation or a template deletes.
test('a delete that may cascade leaves its worker to the requests of other connections', async () => {
  const dir = deletingBlog('{ User: 1, Post: 100000 }', "  - { id: ping, match: { url: /ping }, response: { body: pong } }\n");
  const id = "world.list('User').records[0].id";
  const longs = {
    mutation: [
      `{ method: 'POST', target: '/graphql', body: JSON.stringify({ query: 'mutation { deleteUser(id: "' + ${id} + '") { id } }' }) }`,
      /^\{"data":\{"deleteUser":\{"id":"\w+"\}\}\}$/,
    ],
    template: [`{ target: '/drop?id=' + encodeURIComponent(${id}) }`, /^gone$/],
  };
  for (const [via, [long, expected]] of Object.entries(longs)) {
    const answer = await askBesideLong(path.join(dir, 'blog.yaml'), long, ['User', 'Post']);
    assert.equal(answer.small, 'pong', via);
    assert.ok(answer.answeredFirst, `${via}: the request on the other connection waited for the delete`);
    assert.deepEqual(answer.counts, [0, 0], via);
    assert.match(answer.long.text, expected, via);
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

// A client that sends its request and closes its side at once counts as gone, but what it asked to write is written:
// a served mutation and a template that deletes alike.
test('a write whose client closes its side at once is made all the same', async () => {
  const dir = deletingBlog('{ User: 3, Post: 30 }');
  const result = await runScript(`
    const net = require('node:net');
    const { TarnwhiskServer, world } = require(${JSON.stringify(packageMain)});
    (async () => {
      const server = new TarnwhiskServer();
      await server.loadMockFile(${JSON.stringify(path.join(dir, 'blog.yaml'))});
      const { port } = new URL(await server.listen());
      const send = (head, body = '') => new Promise((resolve) => {
        const socket = net.connect(port, '127.0.0.1', () => socket.end(head + 'content-length: ' + Buffer.byteLength(body) + '\\r\\n\\r\\n' + body));
        let text = '';
        socket.setEncoding('utf8').on('data', (chunk) => (text += chunk)).on('close', () => resolve(text));
      });
      const post = (query) => send('POST /graphql HTTP/1.1\\r\\nhost: x\\r\\ncontent-type: application/json\\r\\n', JSON.stringify({ query }));
      const first = () => world.list('User').records[0].id;
      const answers = [];
      answers.push(await post('mutation { deleteUser(id: "' + first() + '") { id } }'));
      answers.push(await send('GET /drop?id=' + encodeURIComponent(first()) + ' HTTP/1.1\\r\\nhost: x\\r\\n'));
      const left = world.count('User');
      await server.close();
      process.stdout.write(JSON.stringify({ answers, left }), () => process.exit(0));
    })();
  `);
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(result.code, 0, result.stderr);
  const { answers, left } = JSON.parse(result.stdout);
  assert.match(answers[0], /\{"data":\{"deleteUser":\{"id":"\w+"\}\}\}$/);
  assert.match(answers[1], /\r\n\r\ngone$/);
  assert.equal(left, 1);
});
