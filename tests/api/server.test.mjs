// The TarnwhiskServer class: its getters, the `this` checks of its members, and the management of mocks.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, http, services } = createRequire(import.meta.url)(packageMain);

function failure(code, message) {
  return (error) => {
    assert.ok(error instanceof Error);
    assert.equal(error.code, code);
    if (message instanceof RegExp) assert.match(error.message, message);
    else assert.equal(error.message, message);
    return true;
  };
}

const text = (response) => Buffer.from(response.body).toString();

test('a new server is empty and idle; the need getters follow enabled mocks only', async () => {
  const server = new TarnwhiskServer();
  assert.deepEqual([server.mockCount, server.isRunning, server.needsRequestBody, server.needsRequestHeaders], [
    0,
    false,
    false,
    false,
  ]);
  await server.addMock({ id: 'off', enabled: false, match: { url: '/a', body: { '$.a': 1 } } });
  await server.addMock({ id: 'plain', match: { url: '/b' } });
  assert.equal(server.mockCount, 2);
  assert.equal(server.needsRequestBody, false);
  await server.addMock({ id: 'headers', match: { url: '/c', headers: { 'x-a': '1' } } });
  assert.equal(server.needsRequestHeaders, true);
  assert.equal(server.needsRequestBody, false);
});

test('the members of the class are defined in the order of their names', () => {
  const members = Object.getOwnPropertyNames(TarnwhiskServer.prototype).filter((name) => name !== 'constructor');
  assert.deepEqual(members, [...members].sort());
  assert.ok(members.includes('listen') && members.includes('matchRequest') && members.includes('use'));
});

test('members refuse a `this` of another class or without a native object', () => {
  const server = new TarnwhiskServer();
  const handler = http.get('/x', async () => undefined);
  const { removeMock } = TarnwhiskServer.prototype;
  assert.throws(() => removeMock.call(handler, 'x'), failure('InvalidArg', 'Value is not an instance of class `TarnwhiskServer`'));
  assert.throws(() => removeMock.call({}, 'x'), failure('InvalidArg', /TarnwhiskServer/));
  const getter = Object.getOwnPropertyDescriptor(TarnwhiskServer.prototype, 'mockCount').get;
  assert.throws(() => getter.call(handler), /TarnwhiskServer/);
  // Argument conversion comes first, and an asynchronous member throws rather than rejects.
  assert.throws(() => TarnwhiskServer.prototype.loadMocks.call(handler, 1), failure('StringExpected', /received a number/));
  assert.throws(() => server.addMock(), failure('InvalidArg', /JSON-compatible/));
  assert.throws(() => server.addMock({ id: 'x', f: () => 1 }), failure('InvalidArg', /received a function/));
  assert.throws(() => server.matchCount(7), failure('StringExpected', /received a number/));
});

test('addMock reads, compiles and replaces mocks, or rejects saying why', async () => {
  const server = new TarnwhiskServer();
  const rejections = [
    [null, 'Invalid mock config: invalid type: null, expected struct MockConfig'],
    [{}, 'Invalid mock config: missing field `id`'],
    [{ id: 'no-match' }, "Failed to create mock: Missing 'match' configuration"],
    // Past 2^63 - 1 nanoseconds a timer cannot count, and the mock would never answer.
    ...['18446744073709551615ms', '9223372037s'].map((delay) => [
      { id: 'slow', match: { url: '/slow' }, delay },
      `Failed to create mock: Invalid top-level delay: Invalid duration: ${delay}`,
    ]),
  ];
  for (const [mock, message] of rejections) {
    await assert.rejects(server.addMock(mock), failure('GenericFailure', message));
  }
  const id = await server.addMock({
    id: 'a',
    description: undefined,
    unknownKey: true,
    match: { url: '/a' },
    response: { status: 201, body: 'first' },
  });
  assert.equal(id, 'a');
  assert.equal(text(await server.matchRequest('GET', '/a')), 'first');
  // The replacement is seen at once, though the first answer was remembered; the count goes on.
  await server.addMock({ id: 'a', match: { url: '/a' }, response: { body: 'second' } });
  const second = await server.matchRequest('GET', '/a');
  assert.deepEqual([second.status, text(second)], [200, 'second']);
  assert.equal(server.matchCount('a'), 2);
  assert.equal(server.mockCount, 1);
});

test('whole numbers beyond 32 bits stay integers in a mock', async () => {
  const server = new TarnwhiskServer();
  const at = 1700000000000;
  await server.addMock({ id: 'n', match: { url: '/n', body: { '$.at': at } }, response: { body: 'yes' } });
  const response = await server.matchRequest('POST', '/n', null, { 'content-type': 'application/json' }, `{"at":${at}}`);
  assert.equal(response && text(response), 'yes');
});

test('integers beyond 64 bits in a mock file are served with the digits they were written with', async (t) => {
  const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-'));
  t.after(() => rmSync(directory, { recursive: true, force: true }));
  const big = '123456789012345678901';
  const values = { json: `{"f": ${big}, "g": [-${big}, 18446744073709551616, 18446744073709551615, 1e2, 1.5]}`, body: `{"f": ${big}}`, top: `-${big}` };
  const served = {
    '/json': `{"f":${big},"g":[-${big},18446744073709551616,18446744073709551615,100.0,1.5]}`,
    '/body': `{"f":${big}}`,
    '/top': `-${big}`,
    '/state': `{"f":${big}}`,
  };
  const files = {
    json: `{"machines": {"door": {"states": [{"name": "shut", "on": {"open": "open"}}, {"name": "open"}]}},
      "mocks": [
      {"id": "json", "match": {"url": "/json"}, "response": {"json": ${values.json}}},
      {"id": "body", "match": {"url": "/body"}, "response": {"body": ${values.body}}},
      {"id": "top", "match": {"url": "/top"}, "response": {"json": ${values.top}}},
      {"id": "state", "match": {"url": "/state"}, "when": {"machine": "door"}, "states": {"shut": {"json": ${values.body}}}}]}`,
    yaml: `machines:
  door: { states: [{ name: shut, on: { open: open } }, { name: open }] }
mocks:
  - { id: json, match: { url: /json }, response: { json: ${values.json} } }
  - id: body
    match: { url: /body }
    response:
      body:
        f: ${big}
  - { id: top, match: { url: /top }, response: { json: ${values.top} } }
  - { id: state, match: { url: /state }, when: { machine: door }, states: { shut: { json: { f: ${big} } } } }
`,
  };
  for (const [syntax, content] of Object.entries(files)) {
    const folder = join(directory, syntax);
    mkdirSync(folder);
    writeFileSync(join(folder, `big.${syntax}`), content);
    const server = new TarnwhiskServer();
    assert.equal(await server.loadMocks(folder), 4, syntax);
    const base = await server.listen();
    try {
      for (const [path, body] of Object.entries(served)) {
        const response = await fetch(`${base}${path}`);
        assert.equal(response.status, 200, `${syntax} ${path}`);
        assert.equal(await response.text(), body, `${syntax} ${path}`);
      }
    } finally {
      await server.close();
    }
    // The model would write such an integer back as a float, so formatting leaves the file as it stands.
    assert.equal(services.formatContent(content, syntax), content, syntax);
  }
});

test('removeMock, matchCount, matchCounts and resetMatchCounts', async () => {
  const server = new TarnwhiskServer();
  for (const id of ['b', 'ab', 'a', 'c']) await server.addMock({ id, match: { url: `/${id}` } });
  const hits = { a: 1, ab: 1, b: 3 };
  for (const [id, times] of Object.entries(hits)) {
    for (let index = 0; index < times; ++index) await server.matchRequest('GET', `/${id}`);
  }
  assert.deepEqual(server.matchCounts(), [
    { mockId: 'b', count: 3 },
    { mockId: 'a', count: 1 },
    { mockId: 'ab', count: 1 },
  ]);
  assert.equal(server.removeMock('b'), true);
  assert.equal(server.removeMock('b'), false);
  assert.equal(await server.matchRequest('GET', '/b'), null);
  assert.equal(server.matchCount('b'), 3);
  assert.equal(server.matchCount('never'), 0);
  assert.equal(server.resetMatchCounts(), undefined);
  assert.deepEqual(server.matchCounts(), []);
  assert.equal(server.matchCount('a'), 0);
  assert.equal(server.mockCount, 3);
});

test('loadMocks and loadMockFile fill the registry from files', async (t) => {
  const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-'));
  t.after(() => rmSync(directory, { recursive: true, force: true }));
  const collection = (id, url) => JSON.stringify({ mocks: [{ id, match: { url }, response: { body: id } }] });
  writeFileSync(join(directory, 'one.json'), collection('one', '/one'));
  writeFileSync(join(directory, 'two.yaml'), 'mocks:\n  - id: two\n    match: { url: /two }\n    response: { body: two }\n');
  writeFileSync(join(directory, 'broken.json'), '{');
  const server = new TarnwhiskServer();
  assert.equal(await server.loadMocks(directory), 2);
  assert.equal(text(await server.matchRequest('GET', '/two')), 'two');
  assert.equal(await server.loadMocks(join(directory, 'missing')), 0);
  await assert.rejects(server.loadMocks(join(directory, 'one.json')), failure('GenericFailure', /^Failed to load mocks: .*is not a directory/));

  const file = join(directory, 'three.json');
  writeFileSync(file, collection('three', '/three'));
  assert.equal(await server.loadMockFile(file), 1);
  assert.equal(text(await server.matchRequest('GET', '/three')), 'three');
  await assert.rejects(server.loadMockFile(join(directory, 'broken.json')), failure('GenericFailure', /^Failed to load mock file: /));
  await assert.rejects(server.loadMockFile(join(directory, 'none.txt')), failure('GenericFailure', /^Failed to load mock file: /));
});

test('addMock applies variables, machines and served schemas as a collection file does', async (t) => {
  const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-'));
  t.after(() => rmSync(directory, { recursive: true, force: true }));
  writeFileSync(join(directory, 'add-mock.graphql'), 'type Query { users: [User!]! } type User { id: ID! }');
  // Machines and schemas belong to collections; a mock added alone uses those a file brought.
  writeFileSync(join(directory, 'base.yaml'), `
machines:
  door:
    states:
      - { name: closed, on: { open: open } }
      - { name: open }
world: { schemas: [add-mock.graphql] }
mocks: []
`);
  const server = new TarnwhiskServer();
  assert.equal(await server.loadMockFile(join(directory, 'base.yaml')), 0);
  await server.addMock({ id: 'greet', vars: { who: 'world' }, match: { url: '/greet' }, response: { template: 'hello {{ vars.who }}' } });
  await server.addMock({ id: 'door', match: 'GET /door', when: { machine: 'door' }, states: { closed: 'shut', open: { status: 202, body: 'ajar' } } });
  await server.addMock({ id: 'open', match: 'POST /door', fire: { machine: 'door', event: 'open' }, response: { body: 'opening' } });
  await server.addMock({ id: 'graphql', match: { url: '/graphql' }, serve: { protocol: 'graphql', schema: 'add-mock.graphql' } });

  const answer = async (method, url, body) => {
    const response = await server.matchRequest(method, url, null, { 'content-type': 'application/json' }, body);
    return [response.status, text(response)];
  };
  assert.deepEqual(await answer('GET', '/greet'), [200, 'hello world']);
  assert.deepEqual(await answer('GET', '/door'), [200, '"shut"']);
  assert.deepEqual(await answer('POST', '/door'), [200, '"opening"']);
  assert.deepEqual(await answer('GET', '/door'), [202, '"ajar"']);
  const [status, served] = await answer('POST', '/graphql', JSON.stringify({ query: '{ users { id } }' }));
  assert.equal(status, 200);
  assert.ok(JSON.parse(served).data.users.length > 0, served);

  const rejections = [
    [{ id: 'soap', match: { url: '/s' }, serve: 'soap' }, /`soap` is not a protocol `serve:` understands/],
    [{ id: 'rest', match: 'GET /r', serve: 'rest' }, /`serve: rest` mounts every operation at its own method/],
  ];
  for (const [mock, message] of rejections) {
    await assert.rejects(server.addMock(mock), failure('GenericFailure', message));
  }
  assert.equal(server.mockCount, 4);
});
