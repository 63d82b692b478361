// One world under every way in: a REST API and a GraphQL API served from two schemas of the same entity, a template
// mock and the `world` namespace. A record written through any one of them reads the same through every other.
//
// The first schema listed decides what the two say differently of a field; its fields are required here, as the
// GraphQL schema has them non-null, because GraphQL answers a value of its own for a non-null field that a record
// leaves out, and REST does not.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, world } = createRequire(import.meta.url)(packageMain);

const OPENAPI = `
openapi: 3.0.3
info: { title: people, version: '1' }
paths:
  /users:
    get:
      operationId: listUsers
      responses:
        '200':
          description: users
          content:
            application/json:
              schema: { type: array, items: { $ref: '#/components/schemas/User' } }
    post:
      operationId: createUser
      requestBody:
        content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
      responses:
        '201':
          description: created
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
  /users/{id}:
    parameters: [{ name: id, in: path, required: true, schema: { type: string } }]
    get:
      operationId: getUser
      responses:
        '200':
          description: one user
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
    patch:
      operationId: updateUser
      requestBody:
        content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
      responses:
        '200':
          description: updated
          content: { application/json: { schema: { $ref: '#/components/schemas/User' } } }
    delete:
      operationId: deleteUser
      responses:
        '204': { description: deleted }
components:
  schemas:
    User:
      type: object
      required: [id, name, email]
      properties:
        id: { type: string }
        name: { type: string }
        email: { type: string, format: email }
`;

const SDL = `
type User { id: ID! name: String! email: String! }
type Query { users: [User!]! user(id: ID!): User }
type Mutation {
  createUser(name: String!, email: String!): User!
  updateUser(id: ID!, name: String, email: String): User
  deleteUser(id: ID!): Boolean!
}
`;

const COLLECTION = `
world:
  seed: 5
  counts: { User: 6 }
  schemas: [people.openapi.yaml, people.graphql]
mocks:
  - id: rest
    match: { url: /api }
    serve: rest
  - id: graphql
    match: { url: /graphql }
    serve: graphql
  - id: template-read
    match: GET /tpl/users/:id
    response:
      headers: { content-type: application/json }
      template: '{{ entity_get(type="User", key=captures.id) | json_encode }}'
  - id: template-write
    match: POST /tpl/users
    response:
      headers: { content-type: application/json }
      template: '{{ entity_create(type="User", values={"name": "Tess", "email": "tess@example.com"}) | json_encode }}'
`;

let directory;
let server;
let base;

before(async () => {
  directory = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-shared-world-'));
  fs.writeFileSync(path.join(directory, 'people.openapi.yaml'), OPENAPI);
  fs.writeFileSync(path.join(directory, 'people.graphql'), SDL);
  fs.writeFileSync(path.join(directory, 'people.yaml'), COLLECTION);
  server = new TarnwhiskServer();
  await server.loadMockFile(path.join(directory, 'people.yaml'));
  base = await server.listen(0);
});

after(async () => {
  await server?.close();
  fs.rmSync(directory, { recursive: true, force: true });
});

async function call(method, url, body) {
  const response = await fetch(`${base}${url}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : undefined };
}

async function graphql(query) {
  const { status, body } = await call('POST', '/graphql', { query });
  assert.equal(status, 200);
  assert.equal(body.errors, undefined, JSON.stringify(body.errors));
  return body.data;
}

// How each of the four reads one user: the name and e-mail address, or null when there is no such user.
const readers = {
  rest: async (id) => {
    const { status, body } = await call('GET', `/api/users/${id}`);
    return status === 404 ? null : { name: body.name, email: body.email };
  },
  graphql: async (id) => (await graphql(`{ user(id: "${id}") { name email } }`)).user,
  template: async (id) => {
    const { body } = await call('GET', `/tpl/users/${id}`);
    return body === null ? null : { name: body.name, email: body.email };
  },
  world: async (id) => {
    const record = world.get('User', id);
    return record === undefined ? null : { name: record.name, email: record.email };
  },
};

async function readEverywhere(id) {
  const seen = {};
  for (const [name, read] of Object.entries(readers)) seen[name] = await read(id);
  return seen;
}

function agree(seen, expected) {
  for (const [name, value] of Object.entries(seen)) assert.deepEqual(value, expected, `read through ${name}`);
}

test('both schemas describe the one entity type, generated once', async () => {
  assert.deepEqual(world.types(), ['User']);
  assert.equal(world.count('User'), 6);
  const first = world.list('User', { limit: 1 }).records[0];
  agree(await readEverywhere(String(first.id)), { name: first.name, email: first.email });
  assert.equal((await call('GET', '/api/users')).body.length, 6);
  assert.equal((await graphql('{ users { id } }')).users.length, 6);
});

test('a write through any one way in reads the same through every other', async () => {
  const writers = {
    rest: async (name, email) => {
      const { status, body } = await call('POST', '/api/users', { name, email });
      assert.equal(status, 201);
      return String(body.id);
    },
    graphql: async (name, email) =>
      (await graphql(`mutation { createUser(name: "${name}", email: "${email}") { id } }`)).createUser.id,
    template: async () => String((await call('POST', '/tpl/users')).body.id),
    world: async (name, email) => String(world.create('User', { name, email }).id),
  };
  const updaters = {
    rest: async (id, name) => assert.equal((await call('PATCH', `/api/users/${id}`, { name })).status, 200),
    graphql: async (id, name) => graphql(`mutation { updateUser(id: "${id}", name: "${name}") { id } }`),
    world: async (id, name) => world.update('User', id, { name }),
  };
  const deleters = {
    rest: async (id) => assert.equal((await call('DELETE', `/api/users/${id}`)).status, 204),
    graphql: async (id) => assert.equal((await graphql(`mutation { deleteUser(id: "${id}") }`)).deleteUser, true),
    world: async (id) => world.delete('User', id),
  };

  const before = world.count('User');
  const created = [];
  for (const [by, write] of Object.entries(writers)) {
    const name = by === 'template' ? 'Tess' : `Made by ${by}`;
    const email = by === 'template' ? 'tess@example.com' : `${by}@example.com`;
    const id = await write(name, email);
    created.push(id);
    agree(await readEverywhere(id), { name, email });
  }
  assert.equal(world.count('User'), before + created.length);
  assert.equal((await call('GET', '/api/users')).body.length, before + created.length);
  assert.equal((await graphql('{ users { id } }')).users.length, before + created.length);

  // Each updater renames a record another way made, and each deleter removes one.
  const [restMade, graphqlMade, templateMade, worldMade] = created;
  const email = (id) => world.get('User', id).email;
  const renames = [
    ['rest', graphqlMade],
    ['graphql', worldMade],
    ['world', restMade],
  ];
  for (const [by, id] of renames) {
    const before = email(id);
    await updaters[by](id, `Renamed by ${by}`);
    agree(await readEverywhere(id), { name: `Renamed by ${by}`, email: before });
  }
  const removals = [
    ['rest', templateMade],
    ['graphql', restMade],
    ['world', graphqlMade],
  ];
  for (const [by, id] of removals) {
    await deleters[by](id);
    agree(await readEverywhere(id), null);
  }
  assert.equal((await graphql('{ users { id } }')).users.length, before + 1);

  world.reset();
  assert.equal(world.pendingWrites(), 0);
  agree(await readEverywhere(worldMade), null);
});
