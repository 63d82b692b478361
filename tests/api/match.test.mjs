// matchRequest: in-process answers, the chain of resolvers, the arguments resolvers receive and the records they
// answer with.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { Worker } from 'node:worker_threads';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, RequestInfo, GraphQlRequestInfo, http, graphql, HttpResponse } = createRequire(
  import.meta.url,
)(packageMain);

const text = (response) => Buffer.from(response.body).toString();

function serverWith(...handlers) {
  const server = new TarnwhiskServer();
  server.useHandlers(handlers);
  return server;
}

test('a request that nothing matches gives null; excluded ids are passed over', async () => {
  const server = new TarnwhiskServer();
  assert.equal(await server.matchRequest('GET', '/none'), null);
  await server.addMock({ id: 'low', priority: 1, match: { url: '/a' }, response: { body: 'low' } });
  await server.addMock({ id: 'high', priority: 9, match: { url: '/a' }, response: { body: 'high' } });
  assert.equal((await server.matchRequest('GET', '/a')).mockId, 'high');
  assert.equal((await server.matchRequest('GET', '/a', null, null, null, null, ['high'])).mockId, 'low');
  assert.equal(await server.matchRequest('GET', '/a', undefined, undefined, undefined, undefined, ['high', 'low']), null);
});

test('arguments are converted before any promise exists', () => {
  const server = new TarnwhiskServer();
  const cases = [
    [[1, '/'], 'StringExpected'],
    [['GET', '/', 1], 'StringExpected'],
    [['GET', '/', null, { a: 1 }], 'StringExpected'],
    [['GET', '/', null, null, 5], 'InvalidArg'],
    [['GET', '/', null, null, null, null, 'id'], 'ArrayExpected'],
  ];
  for (const [args, code] of cases) assert.throws(() => server.matchRequest(...args), { code }, JSON.stringify(args));
});

test('resolvers answer with values or promises; undefined and null fall through to the next mock', async () => {
  const answers = [
    [() => HttpResponse.text('sync'), 200, 'sync'],
    [async () => HttpResponse.text('async', { status: 201 }), 201, 'async'],
    [() => new Promise((resolve) => setTimeout(() => resolve({ status: 700, body: 'later' }), 5)), 700, 'later'],
    [() => ({}), 200, ''],
    [() => ({ status: 50, bodyJson: { at: new Date(0), n: 2 ** 40 } }), 200, '{"at":"1970-01-01T00:00:00.000Z","n":1099511627776}'],
    [() => ({ body: 'text', bodyJson: null }), 200, 'null'],
    [() => ({ bodyJson: [1e21, -1.5e300, 1e-7, 0.001, 2 ** 53 + 2, 1e16] }), 200, '[1e21,-1.5e300,1e-7,0.001,9007199254740994.0,1e16]'],
    [() => ({ body: 'text', bodyJson: 1.5, bodyBytes: new Uint8Array([104, 105]) }), 200, 'hi'],
    [() => ({ status: 99 }), 200, ''],
    [() => ({ status: 1000 }), 200, ''],
    [() => ({ status: 201, headers: { a: undefined, b: '2' } }), 201, ''],
  ];
  for (const [resolver, status, body] of answers) {
    const server = serverWith(http.get('/x', resolver));
    const response = await server.matchRequest('GET', '/x');
    assert.deepEqual([response.status, text(response)], [status, body], resolver.toString());
  }
  for (const resolver of [() => undefined, () => null, async () => undefined, () => Promise.resolve(null)]) {
    const server = serverWith(http.get('/x', resolver));
    assert.equal(await server.matchRequest('GET', '/x'), null);
  }
});

test('a JSON record is answered as it stands when returned, whatever was done to it after it was built', async () => {
  const source = { user: { name: 'Ada', roles: ['admin'] }, n: 1 };
  const json = 'application/json';
  const edits = [
    ['untouched', () => {}, [200, json, '{"user":{"name":"Ada","roles":["admin"]},"n":1}']],
    ['source changed', () => void (source.user.name = 'Changed'), [200, json, '{"user":{"name":"Ada","roles":["admin"]},"n":1}']],
    ['read', (record) => assert.deepEqual(record.bodyJson.user.roles, ['admin']), [200, json, '{"user":{"name":"Ada","roles":["admin"]},"n":1}']],
    ['nested mutated', (record) => record.bodyJson.user.roles.push('author'), [200, json, '{"user":{"name":"Ada","roles":["admin","author"]},"n":1}']],
    ['replaced', (record) => void (record.bodyJson = [2n ** 64n - 1n]), [200, json, '[18446744073709551615]']],
    ['deleted', (record) => void delete record.bodyJson, [200, json, '']],
    ['status added', (record) => void (record.status = 201), [201, json, '{"user":{"name":"Ada","roles":["admin"]},"n":1}']],
    ['headers replaced', (record) => void (record.headers = { 'content-type': 'text/x' }), [200, 'text/x', '{"user":{"name":"Ada","roles":["admin"]},"n":1}']],
    ['headers deleted', (record) => void delete record.headers, [200, undefined, '{"user":{"name":"Ada","roles":["admin"]},"n":1}']],
  ];
  for (const [name, edit, expected] of edits) {
    source.user.name = 'Ada';
    const server = serverWith(
      http.get('/j', () => {
        const record = HttpResponse.json(source);
        edit(record);
        return record;
      }),
    );
    const response = await server.matchRequest('GET', '/j');
    assert.deepEqual([response.status, response.headers['content-type'], text(response)], expected, name);
  }
  const spread = await serverWith(http.get('/s', () => ({ ...HttpResponse.json({ a: [1] }), status: 202 }))).matchRequest('GET', '/s');
  assert.deepEqual([spread.status, spread.headers['content-type'], text(spread)], [202, json, '{"a":[1]}']);
});

test('resolver failures reject with the thrown value itself, the record error, or after a promise an Error of its own', async () => {
  const thrown = new Error('thrown');
  const cases = [
    [() => { throw thrown; }, (error) => error === thrown],
    [() => { throw 'a string'; }, (error) => error === 'a string'],
    [async () => Promise.reject(thrown), (error) => error === thrown],
    // A getter of the answer that throws is a throw of the resolver's, and after its promise a failure of its own.
    [() => ({ get body() { throw thrown; } }), (error) => error === thrown],
    [async () => ({ get body() { throw thrown; } }), (error) => error !== thrown && error.message === 'Error: thrown'],
    [() => ({ status: '200' }), (error) => /on HandlerResponse\.status$/.test(error.message)],
    [() => ({ status: null }), (error) => /on HandlerResponse\.status$/.test(error.message)],
    // A status is a whole number: none is cut to fit.
    ...[-1, 200.9, 2 ** 32 + 200].map((status) => [
      () => ({ status }),
      (error) => error.message === `Expected an unsigned 32-bit integer, received a number (${status}) on HandlerResponse.status`,
    ]),
    [async () => ({ headers: { a: 1 } }), (error) => /on HandlerResponse\.headers$/.test(error.message)],
    [() => ({ bodyJson: [undefined] }), (error) => error.code === 'InvalidArg'],
    [() => ({ bodyJson: NaN }), (error) => /on HandlerResponse\.bodyJson$/.test(error.message)],
    [() => ({ bodyBytes: new Int8Array(1) }), (error) => /on HandlerResponse\.bodyBytes$/.test(error.message)],
  ];
  for (const [resolver, check] of cases) {
    const server = serverWith(http.get('/x', resolver));
    await assert.rejects(server.matchRequest('GET', '/x'), check, resolver.toString());
  }

  // Once the chain has waited on the promise of an earlier resolver, a throw rejects with an Error of its own.
  class Refusal extends Error {}
  const later = [
    [() => { throw 7; }, (error) => error instanceof Error && error.message === '7' && error.code === 'GenericFailure'],
    [() => { throw new Refusal('no'); }, (error) => !(error instanceof Refusal) && error.message === 'Error: no'],
    [() => { throw 'a string'; }, (error) => error instanceof Error && error.message === 'a string'],
    [() => { throw ''; }, (error) => error instanceof Error && error.message === 'Error in Promise.then'],
    [() => { throw Symbol('s'); }, (error) => error instanceof Error && error.message === 'Error in Promise.then'],
    [async () => Promise.reject(thrown), (error) => error === thrown],
    [() => ({ status: '200' }), (error) => /on HandlerResponse\.status$/.test(error.message)],
  ];
  for (const [resolver, check] of later) {
    const server = serverWith(http.get('/x', async () => undefined), http.get('/x', resolver));
    await assert.rejects(server.matchRequest('GET', '/x'), check, resolver.toString());
  }
});

test('the promise comes back before any resolver runs, so forwarding chains of any length answer', async () => {
  const server = new TarnwhiskServer();
  let calls = 0;
  server.use([
    http.get('/hop/:n', async ({ params }) => {
      calls += 1;
      const n = Number(params.n);
      if (n === 0) return HttpResponse.text('end');
      const inner = await server.matchRequest('GET', `/hop/${n - 1}`);
      return { status: inner.status, bodyBytes: inner.body };
    }),
    // Forwarding without awaiting: the promise of the next call is the answer.
    http.get('/pass/:n', ({ params }) =>
      params.n === '0'
        ? HttpResponse.text('passed')
        : server.matchRequest('GET', `/pass/${params.n - 1}`).then((inner) => ({ bodyBytes: inner.body })),
    ),
  ]);
  const pending = server.matchRequest('GET', '/hop/0');
  assert.equal(calls, 0);
  assert.equal(text(await pending), 'end');
  for (const [path, body] of [['/hop/10000', 'end'], ['/pass/10000', 'passed']]) {
    assert.equal(text(await server.matchRequest('GET', path)), body, path);
  }
  assert.equal(calls, 10002);
});

test('an answer is read once a property, in field order, and no further than the first field that fails', async () => {
  const reads = [];
  const logged = (name, target) =>
    new Proxy(target, { get: (object, key) => (typeof key === 'string' && reads.push(`${name}${key}`), object[key]) });
  const json = { toJSON: () => (reads.push('toJSON'), 'j') };
  const fields = ['then', 'status', 'statusText', 'headers'];
  const cases = [
    [{ status: '200', bodyJson: json }, ['then', 'status'], /received a string \("200"\) on HandlerResponse\.status$/],
    [{ status: 200.5, bodyJson: json }, ['then', 'status'], /\(200\.5\) on HandlerResponse\.status$/],
    [{ statusText: null, bodyJson: json }, ['then', 'status', 'statusText'], /null on HandlerResponse\.statusText$/],
    [{ headers: 'h', bodyJson: json }, fields, /received a string \("h"\) on HandlerResponse\.headers$/],
    [
      { headers: logged('headers.', { a: 'x', b: 5, c: 'y' }), bodyJson: json },
      [...fields, 'headers.a', 'headers.b'],
      /received a number \(5\) on HandlerResponse\.headers$/,
    ],
    [{ body: 1, bodyJson: json }, [...fields, 'body'], /on HandlerResponse\.body$/],
    [{ bodyJson: [json, undefined] }, [...fields, 'body', 'bodyJson', 'toJSON'], /on HandlerResponse\.bodyJson$/],
    // Fields are properties, inherited or not enumerable as well.
    [
      Object.create({ status: 202 }, { body: { value: 'own' } }),
      [...fields, 'body', 'bodyJson', 'bodyBytes'],
      { status: 202, headers: {}, body: 'own' },
    ],
    [
      { status: 201, headers: { 'x\0y': 'v\0w', z: 'z' }, bodyJson: json },
      [...fields, 'body', 'bodyJson', 'toJSON', 'bodyBytes'],
      { status: 201, headers: { 'x\0y': 'v\0w', z: 'z' }, body: '"j"' },
    ],
  ];
  for (const [record, expectedReads, outcome] of cases) {
    reads.length = 0;
    const matched = serverWith(http.get('/x', () => logged('', record))).matchRequest('GET', '/x');
    if (outcome instanceof RegExp) {
      await assert.rejects(matched, (error) => outcome.test(error.message), String(outcome));
    } else {
      const answered = await matched;
      assert.deepEqual({ status: answered.status, headers: answered.headers, body: text(answered) }, outcome);
    }
    assert.deepEqual(reads, expectedReads, String(outcome));
  }
});

test('the chain offers the request to one mock at a time, and only what answers is used up', async () => {
  const calls = [];
  const first = http.get('/c', async () => { calls.push('first'); }, { once: true });
  const second = http.get('/c', async () => { calls.push('second'); return HttpResponse.text('second'); }, { once: true });
  const secondId = second.id;
  const server = serverWith(first, second);
  await server.addMock({ id: 'fallback', once: true, match: { url: '/c' }, response: { body: 'fallback', delay: '1ms' } });

  const answered = await server.matchRequest('GET', '/c');
  assert.deepEqual([answered.mockId, text(answered)], [secondId, 'second']);
  assert.deepEqual(calls, ['first', 'second']);
  // The declining once handler is back; the fallback was never reached, so neither counted nor used up.
  assert.equal(server.matchCount('fallback'), 0);
  assert.deepEqual(server.listHandlers().map((info) => info.enabled), [true, false, true]);

  const fallback = await server.matchRequest('GET', '/c');
  assert.deepEqual([fallback.mockId, text(fallback)], ['fallback', 'fallback']);
  assert.deepEqual(calls, ['first', 'second', 'first']);
  assert.equal(await server.matchRequest('GET', '/c'), null);
});

test('over HTTP too, once handlers that pass a request on stay, and the one that answers is used up', async () => {
  const passing = Array.from({ length: 3 }, () => http.get('/o', () => undefined, { once: true }));
  const server = serverWith(...passing, http.get('/o', () => HttpResponse.text('last'), { once: true }));
  await server.addMock({ id: 'rest', match: { url: '/o' }, response: { body: 'rest' } });
  const url = await server.listen();
  try {
    const answers = await Promise.all(Array.from({ length: 4 }, async () => (await fetch(`${url}/o`)).text()));
    assert.deepEqual(answers.sort(), ['last', 'rest', 'rest', 'rest']);
    assert.deepEqual(server.listHandlers().map((info) => info.enabled), [true, true, true, false, true]);
  } finally {
    await server.close();
  }
});

test('a once handler whose resolver is still running is used to everyone else, until it passes the request on', async () => {
  const waiting = [];
  const resolvers = async (count) => {
    while (waiting.length < count) await new Promise((resolve) => setImmediate(resolve));
  };
  const settle = async (count, value) => {
    await resolvers(count);
    for (const resolve of waiting.splice(0)) resolve(value);
  };
  const held = Array.from({ length: 4 }, () => http.get('/h', () => new Promise((resolve) => waiting.push(resolve)), { once: true }));
  const ids = held.map((handler) => handler.id);
  const server = serverWith(...held);
  await server.addMock({ id: 'rest', match: { url: '/h' }, response: { body: 'rest' } });
  const enabled = () => server.listHandlers().map((info) => info.enabled);

  const passing = Array.from({ length: 4 }, () => server.matchRequest('GET', '/h'));
  await resolvers(4);
  assert.deepEqual(enabled(), [false, false, false, false, true]);
  // Answered past four handlers that may yet pass the request on, which must not be remembered for the path.
  assert.equal((await server.matchRequest('GET', '/h')).mockId, 'rest');
  await settle(4, undefined);
  assert.deepEqual((await Promise.all(passing)).map((answer) => answer.mockId), ['rest', 'rest', 'rest', 'rest']);
  assert.deepEqual(enabled(), [true, true, true, true, true]);

  // Restored while its resolver runs, a handler is back at once, and its answer then uses nothing up.
  const answering = server.matchRequest('GET', '/h');
  await resolvers(1);
  server.restoreHandlers();
  assert.deepEqual(enabled(), [true, true, true, true, true]);
  await settle(1, HttpResponse.text('once'));
  assert.equal((await answering).mockId, ids[0]);
  assert.deepEqual(enabled(), [true, true, true, true, true]);
  const again = server.matchRequest('GET', '/h');
  await settle(1, HttpResponse.text('again'));
  assert.deepEqual([(await again).mockId, text(await again)], [ids[0], 'again']);
  assert.deepEqual(enabled(), [false, true, true, true, true]);
});

test('a failing fallback rejects only when the chain reaches it', async () => {
  const server = serverWith(http.get('/f', async () => HttpResponse.text('resolver')));
  await server.addMock({
    id: 'broken',
    priority: 1,
    match: { url: '/f' },
    response: { file: '/this/file/does/not/exist' },
  });
  assert.equal(text(await server.matchRequest('GET', '/f')), 'resolver');
  await assert.rejects(server.matchRequest('GET', '/f', null, null, null, null, [server.listHandlers()[0].id]), {
    code: 'GenericFailure',
    message: /^Response generation failed: /,
  });
});

test('responses merge the mock headers with the answer headers', async () => {
  const server = new TarnwhiskServer();
  await server.addMock({
    id: 'h',
    match: { url: '/h' },
    response: { status: 202, headers: { 'x-a': 'mock', 'X-B': 'mock' }, body: 'b' },
  });
  const response = await server.matchRequest('GET', '/h');
  assert.deepEqual(Object.keys(response), ['status', 'headers', 'body', 'mockId']);
  assert.ok(response.body instanceof Uint8Array);
  assert.equal(response.status, 202);
  const answered = serverWith(
    http.get('/s', () => ({ statusText: 'Fine', headers: { 'x-tarnwhisk-fallthrough': '1', 'X-A': 'answer' } })),
  );
  const resolved = await answered.matchRequest('GET', '/s');
  assert.deepEqual([resolved.statusText, resolved.headers['x-tarnwhisk-fallthrough'], resolved.headers['X-A']], [
    'Fine',
    '1',
    'answer',
  ]);
  // Header names that an object holds by inheritance stay headers.
  const named = serverWith(http.get('/n', () => ({ headers: JSON.parse('{"__proto__":"p","constructor":"c"}') })));
  const { headers } = await named.matchRequest('GET', '/n');
  assert.deepEqual(Object.entries(headers), [['__proto__', 'p'], ['constructor', 'c']]);
  assert.equal(Object.getPrototypeOf(headers), Object.prototype);
  // Inherited names count, undefined values do not, and a NUL or any other control is kept as written, beside a JSON
  // body too.
  const inherited = Object.assign(Object.create({ 'x-inherited': 'i' }), { 'x-own': 'o', 'x-none': undefined });
  const json = { 'content-type': 'application/json' };
  for (const [answered, expected, body = ''] of [
    [{ headers: inherited }, [['x-inherited', 'i'], ['x-own', 'o']]],
    [{ headers: { 'x-nul': 'a\0b', 'x-b': '' } }, [['x-b', ''], ['x-nul', 'a\0b']]],
    [HttpResponse.json(['\u0001'], { headers: { 'x-\u0001': '\u0001v\u0001' } }), [...Object.entries(json), ['x-\u0001', '\u0001v\u0001']], '["\\u0001"]'],
    [{ headers: { 'x-nul': '\0', 'x-one': '\u0001' }, bodyJson: '\u0001' }, [['x-nul', '\0'], ['x-one', '\u0001']], '"\\u0001"'],
    [{ headers: {}, bodyJson: [] }, [], '[]'],
  ]) {
    const response = await serverWith(http.get('/i', () => answered)).matchRequest('GET', '/i');
    assert.deepEqual([Object.entries(response.headers), text(response)], [expected, body]);
  }
});

test('a RequestInfo shows the request as received', async () => {
  let info;
  const server = serverWith(
    http.post('/users/:id/files/:path*', async (argument) => {
      info = argument;
      return HttpResponse.text('ok');
    }),
  );
  const headers = {
    host: '127.0.0.1:8080',
    cookie: 'a=1; b = x%41y ; =z; c; d=%E9; t=x=y',
    'X-Case': 'Upper',
    'bad name': 'dropped',
    'x-newline': 'a\nb',
    '': 'empty',
  };
  await server.matchRequest('POST', '/users/7/files/a/b%20c', 'tag=a&tag=b&q=a%20b&flag', headers, 'the body', 'abc');
  assert.ok(info instanceof RequestInfo);
  assert.equal(info.requestId, 'abc');
  assert.deepEqual(info.params, { id: '7', path: ['a', 'b c'] });
  assert.deepEqual(info.cookies, { a: '1', b: 'xAy', d: '%E9', t: 'x=y' });
  const request = info.request;
  assert.notEqual(info.request, request);
  // Built from the query map: a name once, with its last value; a name alone for an empty value.
  assert.equal(request.url, 'http://127.0.0.1:8080/users/7/files/a/b%20c?flag&q=a%20b&tag=b');
  assert.equal(request.method, 'POST');
  assert.equal(request.headers.get('x-case'), 'Upper');
  assert.equal(request.headers.get('x-newline'), null);
  assert.equal(await request.text(), 'the body');

  await server.matchRequest('POST', '/users/8/files', '', null, new Uint8Array([0xff, 0]));
  assert.match(info.requestId, /^req:[0-9a-f]+$/);
  assert.equal(info.request.url, 'http://localhost/users/8/files');
  assert.deepEqual([...new Uint8Array(await info.request.arrayBuffer())], [0xff, 0]);
  // A view into a larger buffer gives its own bytes only, NULs included.
  await server.matchRequest('POST', '/users/8/files', null, null, new Uint8Array([1, 104, 0, 105, 2]).subarray(1, 4));
  assert.equal(await info.request.text(), 'h\0i');
  assert.equal(info.request.url, 'http://localhost/users/8/files');
  const saved = globalThis.Request;
  try {
    delete globalThis.Request;
    assert.throws(() => info.request, {
      message: "Object property 'Request' type mismatch. Expect value to be Function, but received Undefined",
    });
    assert.deepEqual(info.params, { id: '8' });
  } finally {
    globalThis.Request = saved;
  }
});

test('a RequestInfo reads afresh at each read and refuses any other receiver', async () => {
  let info;
  const server = serverWith(http.get('/:__proto__/:rest*', (argument) => void (info = argument)));
  await server.matchRequest('GET', '/p/a/b');
  const params = info.params;
  assert.deepEqual(Object.entries(params), [['__proto__', 'p'], ['rest', ['a', 'b']]]);
  assert.equal(Object.getPrototypeOf(params), Object.prototype);
  params.rest.push('c');
  assert.deepEqual(info.params.rest, ['a', 'b']);
  assert.deepEqual(Reflect.ownKeys(info), []);
  assert.deepEqual(info.cookies, {});
  // However many headers a request has.
  for (const count of [1, 40, 100000]) {
    const headers = Object.fromEntries(Array.from({ length: count }, (_, index) => [`x-h${index}`, `${index}`]));
    await server.matchRequest('GET', '/q/r', null, { ...headers, cookie: 'k=v' });
    assert.deepEqual([Object.entries(info.params), info.cookies], [[['__proto__', 'q'], ['rest', ['r']]], { k: 'v' }]);
    assert.equal(info.request.headers.get(`x-h${count - 1}`), `${count - 1}`);
  }

  for (const name of ['cookies', 'params', 'request', 'requestId']) {
    const { get, set, enumerable, configurable } = Object.getOwnPropertyDescriptor(RequestInfo.prototype, name);
    assert.deepEqual([typeof get, set, enumerable, configurable], ['function', undefined, true, true], name);
    for (const [receiver, message] of [
      [{}, 'The object holds no native `RequestInfo`'],
      [5, 'The object holds no native `RequestInfo`'],
      [server, 'Value is not an instance of class `RequestInfo`'],
      [Object.create(RequestInfo.prototype), 'The object holds no native `RequestInfo`'],
    ]) {
      assert.throws(() => get.call(receiver), { code: 'InvalidArg', message }, name);
    }
  }
});

test('request ids count up in lower-case hexadecimal, one per resolver call', async () => {
  const ids = [];
  const record = (argument) => void ids.push(argument.requestId);
  const server = serverWith(http.get('/i', record), http.get('/i', record));
  await server.matchRequest('GET', '/i');
  await server.matchRequest('GET', '/i', null, null, null, 'mine');
  const numbers = ids.slice(0, 2).map((id) => parseInt(id.slice(4), 16));
  assert.equal(numbers[1], numbers[0] + 1);
  assert.match(ids[0], /^req:[0-9a-f]+$/);
  assert.deepEqual(ids.slice(2), ['mine', 'mine']);
});

test('a GraphQlRequestInfo reads the operation from the JSON body', async () => {
  let info;
  const server = serverWith(graphql.operation(async (argument) => void (info = argument)));
  const cases = [
    [{ query: 'query GetUser { user { id } }' }, ['query GetUser { user { id } }', 'GetUser', {}]],
    [{ query: 'mutation Save { ok }', operationName: null, variables: null }, ['mutation Save { ok }', 'Save', null]],
    [{ query: '{ a }', operationName: 'Named', variables: { v: 1 } }, ['{ a }', 'Named', { v: 1 }]],
    [{ operationName: 5 }, [null, null, {}]],
  ];
  for (const [body, expected] of cases) {
    await server.matchRequest('POST', '/graphql', null, null, JSON.stringify(body));
    assert.ok(info instanceof GraphQlRequestInfo);
    assert.deepEqual([info.query, info.operationName, info.variables], expected, JSON.stringify(body));
  }
  assert.equal('params' in info, false);
});

test('a resolver may re-enter the server while the chain waits for it', async () => {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'inner', match: { url: '/inner' }, response: { body: 'inner' } });
  server.use([
    http.get('/outer', async () => {
      const inner = await server.matchRequest('GET', '/inner');
      server.use([http.get('/added', async () => HttpResponse.text('added'))]);
      return HttpResponse.text(`outer+${text(inner)}`);
    }),
  ]);
  assert.equal(text(await server.matchRequest('GET', '/outer')), 'outer+inner');
  assert.equal(text(await server.matchRequest('GET', '/added')), 'added');
  // A resolver that removes its own handlers still answers the request it was given.
  server.use([http.get('/self', () => (server.resetHandlers(), HttpResponse.text('gone')))]);
  assert.equal(text(await server.matchRequest('GET', '/self')), 'gone');
  assert.equal(await server.matchRequest('GET', '/self'), null);
});

test('an empty body is no body, in process as over HTTP', async () => {
  const server = new TarnwhiskServer();
  await server.addMock({
    id: 'b',
    match: { url: '/b' },
    response: { template: '{% if body is defined %}[{{ body }}]{% else %}none{% endif %}' },
  });
  const url = await server.listen();
  try {
    for (const [sent, seen] of [['', 'none'], [new Uint8Array(0), 'none'], ['x', '[x]']]) {
      const overHttp = await (await fetch(`${url}/b`, { method: 'POST', body: sent })).text();
      const inProcess = text(await server.matchRequest('POST', '/b', null, null, sent));
      assert.deepEqual([overHttp, inProcess], [seen, seen], JSON.stringify(sent));
    }
  } finally {
    await server.close();
  }
});

test('the method must be a token, and is case-sensitive', async () => {
  const server = serverWith(http.get('/m', () => HttpResponse.text('m')));
  await assert.rejects(server.matchRequest('', '/m'), { code: 'GenericFailure', message: 'Invalid method: invalid HTTP method' });
  assert.equal(await server.matchRequest('get', '/m'), null);
});

test('a worker thread has servers and resolvers of its own', async () => {
  const source = `
    const { parentPort } = require('node:worker_threads');
    const { TarnwhiskServer, http, HttpResponse } = require(${JSON.stringify(packageMain)});
    const server = new TarnwhiskServer();
    server.use([http.get('/w', async (info) => HttpResponse.text(info.request.url))]);
    server.matchRequest('GET', '/w', 'a=1').then((response) => parentPort.postMessage(Buffer.from(response.body).toString()));
  `;
  const worker = new Worker(source, { eval: true });
  const [message] = await Promise.all([
    new Promise((resolve, reject) => worker.once('message', resolve).once('error', reject)),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  assert.equal(message, 'http://localhost/w?a=1');
});
