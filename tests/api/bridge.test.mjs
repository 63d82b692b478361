// The handler callback through which the servers reach a resolver, driven through the probe module on a worker
// thread as a server would.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { packageRoot, runScript } from './support.mjs';

const probePath = `${packageRoot}build/${process.env.TARNWHISK_BUILD ?? 'release'}/tarnwhisk_probe.node`;
const skip = existsSync(probePath) ? false : `${probePath} is not built (target addon_probe)`;
const probe = skip ? {} : createRequire(import.meta.url)(probePath);

test('what a resolver answers becomes the response; undefined falls through', { skip }, async () => {
  const { http, graphql, HttpResponse, runHandler } = probe;
  const answered = await runHandler(
    http.post('/r', async (info) => HttpResponse.json({ url: info.request.url, body: await info.request.text() }, { status: 201 })),
    'POST',
    '/r?tag=a&tag=b&flag=',
    'sent',
  );
  assert.equal(answered.status, 201);
  assert.equal(answered.headers['content-type'], 'application/json');
  assert.deepEqual(JSON.parse(answered.body), { url: 'http://probe.test/r?flag&tag=b', body: 'sent' });

  for (const resolver of [async () => undefined, async () => null]) {
    const declined = await runHandler(http.get('/d', resolver), 'GET', '/d');
    assert.deepEqual(declined, { status: 0, body: '', headers: { 'x-tarnwhisk-fallthrough': '1' } });
  }
  const operation = await runHandler(
    graphql.operation(async (info) => HttpResponse.text(info.operationName)),
    'POST',
    '/graphql',
    JSON.stringify({ query: 'query Who { me }' }),
  );
  assert.equal(operation.body, 'Who');
});

test('resolver failures become the texts the servers answer with', { skip }, async () => {
  const { http, runHandler } = probe;
  const cause = new Error('the cause');
  const cases = [
    [() => { throw new Error('sync'); }, 'ThreadsafeFunction call error: sync'],
    [async () => { throw new Error('async', { cause }); }, 'JS handler error: async: the cause'],
    [async () => Promise.reject(5), 'JS handler error: GenericFailure'],
    [async () => ({ status: '200' }), /^JS handler error: .* on HandlerResponse\.status$/],
    [() => ({ get body() { throw new Error('getter'); } }), 'JS handler error: Failed to get property: getter'],
    [async () => ({ get body() { throw new Error('getter'); } }), 'JS handler error: Failed to get property: getter'],
    [
      async () => ({ headers: { 'x-tarnwhisk-stream-id': '' } }),
      'handler Response was routed to the interceptor stash while the standalone HTTP server was serving; run the TCP server without an active interceptor to get buffered Response bodies',
    ],
  ];
  for (const [resolver, message] of cases) {
    await assert.rejects(runHandler(http.get('/f', resolver), 'GET', '/f'), { code: 'GenericFailure', message });
  }
  const upper = await runHandler(http.get('/u', async () => ({ headers: { 'X-Tarnwhisk-Stream-Id': '1' } })), 'GET', '/u');
  assert.equal(upper.headers['X-Tarnwhisk-Stream-Id'], '1');
});

test('a handler that never runs does not keep the process alive', { skip }, async () => {
  const outcome = await runScript(
    `const t = require(${JSON.stringify(probePath)});
     const server = new t.TarnwhiskServer();
     server.use([t.http.get('/x', async () => undefined)]);
     console.log('done');`,
    { timeoutMs: 10_000 },
  );
  assert.deepEqual([outcome.code, outcome.hung, outcome.stdout.trim()], [0, false, 'done']);
});
