// RequestHandler objects from the http and graphql namespaces, the HttpResponse builders, and the handler management
// of TarnwhiskServer.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, RequestHandler, http, graphql, HttpResponse, sse } = createRequire(import.meta.url)(packageMain);

const answer = (body) => async () => HttpResponse.text(body);
const text = (response) => Buffer.from(response.body).toString();
const gql = (body) => JSON.stringify(body);

test('the http factories build one handler per method, with ids, patterns and their URL criteria', async () => {
  const methods = ['get', 'post', 'put', 'patch', 'delete', 'head', 'options'];
  const server = new TarnwhiskServer();
  const handlers = methods.map((method) => http[method](`/${method}/:id`, answer(method)));
  for (const [index, handler] of handlers.entries()) {
    assert.ok(handler instanceof RequestHandler);
    assert.match(handler.id, new RegExp(`^handler:${methods[index].toUpperCase()}:\\d+$`));
    assert.equal(handler.pattern, `/${methods[index]}/:id`);
  }
  const numbers = handlers.map((handler) => Number(handler.id.split(':')[2]));
  assert.deepEqual(numbers, numbers.map((_, index) => numbers[0] + index));
  server.useHandlers(handlers);
  for (const method of methods) {
    const response = await server.matchRequest(method.toUpperCase(), `/${method}/7`);
    assert.equal(text(response), method, method);
  }
  assert.equal(await server.matchRequest('get', '/get/7'), null);
  assert.equal(await server.matchRequest('POST', '/get/7'), null);

  const all = http.all('*', answer('any'));
  assert.match(all.id, /^handler:ALL:\d+$/);
  server.use([all]);
  assert.equal(text(await server.matchRequest('BREW', '/anything/at/all')), 'any');
});

test('a RegExp path is recognised by its source, compiled with the flags i, m and s only, and shown whole', async () => {
  const server = new TarnwhiskServer();
  const flagged = http.get(/^\/USERS\/(?<id>\d+)$/gi, async (info) => HttpResponse.json(info.params));
  assert.equal(flagged.pattern, '/^\\/USERS\\/(?<id>\\d+)$/gi');
  const unanchored = http.get(/items/y, answer('items'));
  assert.equal(unanchored.pattern, '/items/y');
  const plain = http.get({ source: '^/plain$' }, answer('plain'));
  assert.equal(plain.pattern, '/^/plain$/');
  server.useHandlers([flagged, unanchored, plain]);
  assert.deepEqual(JSON.parse(text(await server.matchRequest('GET', '/users/42'))), { id: '42' });
  assert.equal(text(await server.matchRequest('GET', '/api/items/7')), 'items');
  assert.equal(text(await server.matchRequest('GET', '/plain')), 'plain');
  for (const path of [{ source: '(' }, /(?=a)b/]) {
    assert.throws(() => http.get(path, answer('x')), { code: 'GenericFailure', message: /^Invalid RegExp: / });
  }
});

test('factories check options, resolver and path, in that order', () => {
  const cases = [
    [() => http.get('/x', 5, { once: 'yes' }), /on RequestHandlerOptions\.once$/],
    [() => http.get('/x', async () => {}, { once: null }), /on RequestHandlerOptions\.once$/],
    [() => http.get(7, 'not a function'), /Expected a function/],
    [() => http.get(7, async () => {}), /Expected a string/],
    [() => http.get({ source: 1 }, async () => {}), /Expected a string/],
    [() => graphql.query('Q', async () => {}, undefined, 8), /Expected a string/],
    [() => graphql.operation(null), /Expected a function/],
  ];
  for (const [call, message] of cases) assert.throws(call, message);
  for (const options of [undefined, null, {}, { once: undefined }]) http.get('/x', async () => {}, options);
});

test('the graphql factories match operations by type, name or expression, on any path or their endpoint', async () => {
  const server = new TarnwhiskServer();
  const byName = graphql.query('GetUser', answer('by name'));
  const byExpression = graphql.mutation(/^Update/i, answer('by expression'));
  const star = graphql.query('*', answer('star'));
  const anywhere = graphql.operation(answer('operation'));
  const endpoint = graphql.query('Ping', answer('endpoint'), null, 'http://api.test/graphql');
  assert.match(byName.id, /^handler:GQL_QUERY:\d+$/);
  assert.match(byExpression.id, /^handler:GQL_MUTATION:\d+$/);
  assert.match(anywhere.id, /^handler:GQL_OP:\d+$/);
  assert.deepEqual([byName.pattern, byExpression.pattern, anywhere.pattern, endpoint.pattern], [
    'query GetUser (origin: *)',
    'mutation /^Update/i (origin: *)',
    'all (origin: *)',
    'query Ping (origin: http://api.test/graphql)',
  ]);
  server.useHandlers([endpoint, byName, byExpression, star, anywhere]);
  const cases = [
    ['/graphql', {}, { query: 'query GetUser { id }' }, 'by name'],
    ['/other', {}, { query: 'mutation updateUser { id }' }, 'by expression'],
    ['/graphql', {}, { query: 'query UpdateUser { id }' }, 'operation'],
    ['/graphql', {}, { query: 'query * { id }', operationName: '*' }, 'star'],
    ['/graphql', {}, { query: '{ id }' }, 'operation'],
    ['/graphql', { host: 'api.test' }, { query: 'query Ping { ok }' }, 'endpoint'],
    ['/graphql', { host: 'elsewhere' }, { query: 'query Ping { ok }' }, 'operation'],
  ];
  for (const [url, headers, body, expected] of cases) {
    const response = await server.matchRequest('POST', url, null, headers, gql(body));
    assert.equal(response && text(response), expected, `${url} ${gql(body)}`);
  }
  assert.equal(await server.matchRequest('GET', '/graphql', `query=${encodeURIComponent('{ id }')}`), null);
});

test('the HttpResponse builders make plain records', () => {
  assert.deepEqual(HttpResponse.json({ a: 1 }), { headers: { 'content-type': 'application/json' }, bodyJson: { a: 1 } });
  assert.deepEqual(Object.keys(HttpResponse.json(1, { status: 201 })), ['status', 'headers', 'bodyJson']);
  assert.deepEqual(HttpResponse.text('a,b', { headers: { 'Content-Type': 'text/csv' } }).headers, {
    'Content-Type': 'text/csv',
  });
  assert.deepEqual(HttpResponse.html('<p>', { status: 404, statusText: 'Not Found' }), {
    status: 404,
    statusText: 'Not Found',
    headers: { 'content-type': 'text/html' },
    body: '<p>',
  });
  assert.equal(HttpResponse.xml('<a/>').headers['content-type'], 'text/xml');
  const bytes = HttpResponse.arrayBuffer(Buffer.from([0, 255]));
  assert.deepEqual([...bytes.bodyBytes], [0, 255]);
  assert.equal(bytes.headers['content-type'], 'application/octet-stream');
  assert.deepEqual(HttpResponse.redirect('/next'), { status: 302, headers: { location: '/next' } });
  assert.equal(HttpResponse.redirect('/next', 301).status, 301);
  assert.equal(HttpResponse.redirect('/next', null).status, 302);
  assert.deepEqual(HttpResponse.error(), { status: 0, headers: { 'x-tarnwhisk-network-error': '1' } });
  assert.equal(HttpResponse.json({ at: new Date(0) }).bodyJson.at, '1970-01-01T00:00:00.000Z');
  const refused = [
    () => HttpResponse.text(1),
    () => HttpResponse.arrayBuffer(new ArrayBuffer(2)),
    () => HttpResponse.json(undefined),
    () => HttpResponse.redirect('/x', '301'),
    () => HttpResponse.json(1, { headers: { a: 1 } }),
    () => HttpResponse.json(1, { status: null }),
  ];
  for (const call of refused) assert.throws(call);
  assert.throws(() => HttpResponse.json(1, { status: '200' }), /on HandlerResponseInit\.status$/);
});

test('use and useHandlers take one array, consume each handler once, and check the whole array first', async () => {
  const server = new TarnwhiskServer();
  const [a, b, c] = ['/a', '/b', '/c'].map((path) => http.get(path, answer(path)));
  assert.throws(() => server.use(a), { code: 'ArrayExpected', message: 'Failed to get Array length' });
  assert.throws(() => server.use(a, b), { code: 'ArrayExpected' });
  // The argument is converted before `this` is looked at.
  assert.throws(() => TarnwhiskServer.prototype.use.call({}, a), { code: 'ArrayExpected' });
  assert.throws(() => server.use([a, a]), {
    message: 'The same native value cannot be borrowed mutably while another borrow is active',
  });
  assert.throws(() => server.use([a, new TarnwhiskServer()]), {
    code: 'InvalidArg',
    message: 'Value is not an instance of class `RequestHandler`',
  });
  assert.notEqual(a.id, null);
  assert.equal(server.use([]), undefined);
  assert.equal(server.mockCount, 0);

  server.useHandlers([b]);
  assert.equal(b.id, null);
  assert.equal(b.pattern, '/b');
  assert.throws(() => server.use([a, b, c]), { code: 'GenericFailure', message: 'Handler already consumed' });
  assert.equal(a.id, null);
  assert.notEqual(c.id, null);
  server.use([c]);
  assert.deepEqual(server.listHandlers().map((info) => info.pattern), ['/b', '/a', '/c']);
});

test('use registers above default mocks, under the runtime scope that resetRuntimeHandlers removes', async () => {
  const server = new TarnwhiskServer();
  server.useHandlers([http.get('/same', answer('default'))]);
  await server.addMock({ id: 'file', match: { url: '/same' }, response: { body: 'file' } });
  assert.equal(text(await server.matchRequest('GET', '/same')), 'default');
  server.use([http.get('/same', answer('runtime'))]);
  assert.equal(text(await server.matchRequest('GET', '/same')), 'runtime');

  server.resetRuntimeHandlers();
  assert.equal(text(await server.matchRequest('GET', '/same')), 'default');
  server.resetHandlers();
  assert.equal(text(await server.matchRequest('GET', '/same')), 'file');
  assert.deepEqual(server.listHandlers().map((info) => info.id), ['file']);
});

test('listHandlers describes every mock in registration order', async () => {
  const server = new TarnwhiskServer();
  assert.deepEqual(server.listHandlers(), []);
  await server.addMock({ id: 'health', match: { url: '/health', methods: ['GET', 'POST'] } });
  await server.addMock({ id: 'expression', match: { url: 'regex:^/r' }, enabled: false });
  await server.addMock({ id: 'socket', match: { url: '/ws' }, ws: { echo: true } });
  const any = http.all('/x', answer('x'));
  const query = graphql.query('Q', answer('q'));
  server.useHandlers([any, query]);
  await server.matchRequest('GET', '/health');
  const list = server.listHandlers();
  assert.deepEqual(list[0], {
    id: 'health',
    methods: ['GET', 'POST'],
    enabled: true,
    matchCount: 1,
    pattern: '/health',
    header: 'GET /health',
  });
  assert.deepEqual(list[1], { id: 'expression', methods: [], enabled: false, matchCount: 0 });
  assert.equal(list[2].kind, 'websocket');
  assert.deepEqual([list[3].pattern, list[3].header, list[3].methods], ['/x', '/.+/ /x', []]);
  assert.deepEqual([list[4].header, list[4].methods], ['query Q (origin: *)', ['POST']]);
});

test('resetHandlers removes handler ids only; restoreHandlers re-enables used once mocks only', async () => {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'handler:from-file', match: { url: '/f' } });
  await server.addMock({ id: 'once', once: true, match: { url: '/once' } });
  await server.addMock({ id: 'off', enabled: false, match: { url: '/off' } });
  server.useHandlers([http.get('/h', answer('h'), { once: true })]);
  assert.notEqual(await server.matchRequest('GET', '/once'), null);
  assert.notEqual(await server.matchRequest('GET', '/h'), null);
  assert.equal(await server.matchRequest('GET', '/once'), null);
  server.resetHandlers();
  assert.deepEqual(server.listHandlers().map((info) => [info.id, info.enabled]), [
    ['once', false],
    ['off', false],
  ]);
  server.restoreHandlers();
  assert.deepEqual(server.listHandlers().map((info) => [info.id, info.enabled]), [
    ['once', true],
    ['off', false],
  ]);
  assert.notEqual(await server.matchRequest('GET', '/once'), null);
});

const later = (call) => setTimeout(call, 5);

test('every resolver form answers alike over HTTP and in process', async () => {
  const rule = 'A resolver answers with a response record, such as the HttpResponse helpers build, with undefined or null to pass the request on, or with a promise of one of these; it answered ';
  const cases = [
    [() => HttpResponse.json({ ok: 1 }), { status: 200, body: '{"ok":1}' }],
    [() => ({ status: 201, body: 'plain' }), { status: 201, body: 'plain' }],
    [async () => HttpResponse.text('async', { status: 202 }), { status: 202, body: 'async' }],
    [() => Promise.resolve({ body: 'settled' }), { status: 200, body: 'settled' }],
    [() => undefined, { status: 200, body: 'fallback' }],
    [() => null, { status: 200, body: 'fallback' }],
    [async () => undefined, { status: 200, body: 'fallback' }],
    [() => new Response('fetch'), { failure: `${rule}a fetch Response` }],
    [async () => new Response('fetch'), { failure: `${rule}a fetch Response` }],
    [() => 42, { failure: `${rule}a number (42)` }],
    [() => 'text', { failure: `${rule}a string ("text")` }],
    [() => [{ body: 'x' }], { failure: `${rule}an array` }],
    [() => new Uint8Array(2), { failure: `${rule}binary data` }],
    // A thenable is followed as `await` follows it: what it hands over, a promise or another thenable, at once or later.
    [() => ({ then: (resolve) => resolve(Promise.resolve(HttpResponse.text('adopted'))) }), { status: 200, body: 'adopted' }],
    [() => ({ then: (resolve) => resolve({ then: (again) => again({ status: 203, body: 'twice' }) }) }), { status: 203, body: 'twice' }],
    [() => ({ then: (resolve) => later(() => resolve({ then: (again) => later(() => again(HttpResponse.text('later'))) })) }), { status: 200, body: 'later' }],
    [() => ({ then: (resolve) => resolve(new Promise((settle) => later(() => settle(undefined)))) }), { status: 200, body: 'fallback' }],
    [() => ({ then: (resolve) => { resolve(Promise.resolve({ body: 'first' })); resolve({ body: 'second' }); } }), { status: 200, body: 'first' }],
    [() => ({ then: (resolve) => resolve(Promise.resolve(42)) }), { failure: `${rule}a number (42)` }],
    [() => ({ then: (resolve) => resolve({ then: (again) => again('text') }) }), { failure: `${rule}a string ("text")` }],
  ];
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'fallback', priority: 1, match: { url: '/r/:n' }, response: { body: 'fallback' } });
  server.use(cases.map(([resolver], index) => http.get(`/r/${index}`, resolver)));
  const url = await server.listen();
  try {
    for (const [index, [resolver, expected]] of cases.entries()) {
      const served = await fetch(`${url}/r/${index}`);
      const body = await served.text();
      const inProcess = server.matchRequest('GET', `/r/${index}`);
      if (expected.failure) {
        assert.equal(served.status, 500, resolver.toString());
        assert.equal(JSON.parse(body).details, `JS handler error: ${expected.failure}`);
        await assert.rejects(inProcess, { message: expected.failure, code: 'InvalidArg' });
      } else {
        assert.deepEqual({ status: served.status, body }, expected, resolver.toString());
        const answered = await inProcess;
        assert.deepEqual({ status: answered.status, body: text(answered) }, expected, resolver.toString());
      }
    }
  } finally {
    await server.close();
  }
});

test('a JSON body is read as every other JSON value, and its copy is what its text reads back as', async () => {
  const inherited = Object.create({ inherited: 1 });
  inherited.own = 2;
  let nested = [];
  for (let level = 0; level < 126; ++level) nested = [nested];
  const values = [
    null, true, 0, -0, 7, -7, 1.5, 0.1, -123456789.125, 1e-5, 0.00001234, 1e-7, 1e15 + 0.5, 1e16, 1e21, 1.5e300,
    2 ** 53, 2 ** 60, -(2 ** 60), 5e-324, 5n, 2n ** 53n - 1n, 2n ** 53n, -(2n ** 53n) - 1n, -(2n ** 63n), 2n ** 64n - 1n,
    2n ** 64n, -(2n ** 63n) - 1n,
    '', 'plain', 'ctl \u0001\u001f\u007f "q" \\ / \n\t', 'lone \ud800 and \udc00 surrogates', 'emoji \u{1f600}',
    { b: 1, a: [1, 'x', { c: null }], 2: 'two', 1: 'one', u: undefined }, [], {}, JSON.parse('{"__proto__":1}'),
    { at: new Date(0), custom: { toJSON: (key) => `key ${key}` }, gone: { toJSON: () => undefined } },
    [{ toJSON: (key) => key }], { f: Object.assign(() => 1, { toJSON: (key) => `function ${key}` }) }, inherited, nested,
    // Objects that are not plain read as for-in sees them; a proxy of an array is an object.
    new Proxy({ p: 1, q: [2] }, {}), new Proxy([1, 2], {}), { get g() { return 'got'; } }, new Map([[1, 2]]),
    new (class { constructor() { this.a = 1; } get b() { return 2; } })(), Object.assign(Object.create(null), { z: 1 }),
    // Names that read alike once their lone surrogates are replaced.
    { 'a\ud800': 1, 'a\ufffd': 2, b: 3 }, { 'a\ufffd': 1, b: 2, 'a\udc00': 3 },
    // More names than are kept quoted, twice over, and a long one.
    ...[0, 1].map(() => Object.fromEntries(Array.from({ length: 1500 }, (_, index) => [`name ${index}`, index]))),
    { ['long "name" '.repeat(8)]: 1, b: 2 },
  ];
  const refused = [NaN, Infinity, [undefined], [1, , 2], () => 1, Symbol("s"), { f() {} }, [[nested]], undefined];
  // The data of an event stream is read by the engine's general JSON reader, and written as compact text.
  const server = new TarnwhiskServer();
  server.use([
    sse('/data', (info, client) => {
      for (const value of values) client.send({ data: [value] });
      client.close();
    }),
    // What `HttpResponse.json` keeps is its copy, whose integers are numbers where a number holds them.
    sse('/copies', (info, client) => {
      for (const value of values) client.send({ data: HttpResponse.json([value]).bodyJson });
      client.close();
    }),
    http.get('/json/:index', ({ params }) => HttpResponse.json([values[params.index]])),
    http.get('/record/:index', ({ params }) => ({ bodyJson: [values[params.index]] })),
  ]);
  const url = await server.listen();
  try {
    const events = async (path) => {
      const streamed = await (await fetch(`${url}${path}`)).text();
      return streamed.split('\n\n').filter(Boolean).map((event) => event.replace(/^data:/, ''));
    };
    const [texts, copies] = [await events('/data'), await events('/copies')];
    assert.equal(texts.length, values.length);
    for (const [index, text] of texts.entries()) {
      const body = async (road) => Buffer.from((await server.matchRequest('GET', `/${road}/${index}`)).body).toString();
      // Handler bodies write exponents without a plus sign, where event-stream data keeps it.
      const bare = (streamed) => streamed.replace(/(\d)e\+(\d)/g, '$1e$2');
      assert.equal(await body('record'), bare(text), `record ${index}`);
      assert.equal(await body('json'), bare(copies[index]), `json ${index}`);
      assert.equal(copies[index], text, `copy text ${index}`);
      const value = values[index];
      const whole = typeof value === 'bigint' && value >= -(2n ** 63n) && value < 2n ** 64n && (value >= 2n ** 53n || value <= -(2n ** 53n));
      assert.deepEqual(HttpResponse.json([value]).bodyJson, whole ? [value] : JSON.parse(text), `copy ${index}`);
    }
  } finally {
    await server.close();
  }
  // `addMock` converts its argument with the same general reader, and throws what it refuses at once.
  const thrown = (call) => {
    try {
      call();
    } catch (error) {
      return [error.code, error.message];
    }
    return 'nothing thrown';
  };
  for (const value of refused) {
    assert.deepEqual(thrown(() => HttpResponse.json(value)), thrown(() => server.addMock(value)), String(value));
  }
});
