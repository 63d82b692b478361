import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import * as esm from '../../index.mjs';
import { packageMain } from './support.mjs';

const native = createRequire(import.meta.url)(packageMain);

const NAMESPACES = ['http', 'graphql', 'HttpResponse', 'ws', 'world', 'fake', 'services'];
const CLASSES = [
  'TarnwhiskServer',
  'RequestHandler',
  'RequestInfo',
  'GraphQlRequestInfo',
  'WebSocketClientHandle',
  'WebSocketServerHandle',
  'SseClientHandle',
];

test('require and the named ES module exports give the same namespaces and classes', () => {
  for (const name of NAMESPACES) {
    assert.equal(Object.getPrototypeOf(native[name]), Object.prototype, name);
    assert.equal(esm[name], native[name], name);
  }
  for (const name of CLASSES) {
    assert.equal(typeof native[name], 'function', name);
    assert.equal(native[name].name, name);
    assert.equal(esm[name], native[name], name);
  }
  assert.deepEqual(Object.keys(esm).sort(), Object.keys(native).sort());
});

test('only TarnwhiskServer can be constructed', () => {
  const server = new native.TarnwhiskServer(1, 2);
  assert.ok(server instanceof native.TarnwhiskServer);
  assert.notEqual(new native.TarnwhiskServer(), server);
  assert.throws(() => native.TarnwhiskServer(), /cannot be invoked without 'new'/);
  for (const name of CLASSES.slice(1)) {
    assert.throws(
      () => new native[name](),
      (error) =>
        error instanceof Error &&
        error.message === 'Class contains no `constructor`, can not new it!' &&
        error.code === 'GenericFailure',
      name,
    );
  }
});
