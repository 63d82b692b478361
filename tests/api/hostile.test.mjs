// Every exported function, called with wrong, huge, cyclic and throwing arguments, answers with a value or a
// JavaScript error and never ends the process.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Worker } from 'node:worker_threads';
import * as tarnwhisk from '../../index.mjs';

import { collectGarbage } from './support.mjs';

const cyclic = { name: 'loop' };
cyclic.self = cyclic;
cyclic.list = [cyclic];

const throwing = {};
for (const key of ['path', 'content', 'url', 'method', 'status', 'body', 'headers', 'kind', 'count', 'mocks']) {
  Object.defineProperty(throwing, key, {
    enumerable: true,
    get() {
      throw new Error('getter says no');
    },
  });
}

const trap = () => {
  throw new Error('proxy says no');
};
const proxy = new Proxy({}, { get: trap, has: trap, ownKeys: trap, getOwnPropertyDescriptor: trap });

let deep = [];
for (let i = 0; i < 100000; i++) deep = [deep];
let deepObject = {};
for (let i = 0; i < 100000; i++) deepObject = { a: deepObject };

const hostile = [
  undefined,
  null,
  -1,
  Number.NaN,
  2 ** 64,
  -(2 ** 63),
  1e308,
  '',
  'x'.repeat(1 << 22),
  '\u0000\ud800',
  '['.repeat(200000),
  '{"a":'.repeat(200000),
  'a:\n' + ' '.repeat(100000) + 'b',
  Symbol('s'),
  10n ** 30n,
  {},
  [],
  cyclic,
  throwing,
  proxy,
  deep,
  deepObject,
  () => {
    throw new Error('callback says no');
  },
  new Date(Number.NaN),
  new Uint8Array(3),
];

// Calls that would wait for the network or a timer are given no chance to: each outcome is awaited briefly.
async function settle(call) {
  let outcome;
  try {
    outcome = call();
  } catch (error) {
    assert.ok(error instanceof Error || typeof error === 'object', `threw a non-error: ${String(error)}`);
    return;
  }
  if (outcome && typeof outcome.then === 'function') {
    await Promise.race([outcome.catch(() => {}), new Promise((resolve) => setTimeout(resolve, 200))]);
  }
}

function functionsOf(namespace) {
  return Object.entries(namespace).filter(([, value]) => typeof value === 'function');
}

const namespaces = ['http', 'graphql', 'HttpResponse', 'ws', 'world', 'fake', 'services'];

test('namespace functions refuse hostile arguments with errors', async () => {
  const cwd = process.cwd();
  const scratch = mkdtempSync(join(tmpdir(), 'tarnwhisk-hostile-'));
  process.chdir(scratch);
  try {
    for (const name of namespaces) {
      for (const [, fn] of functionsOf(tarnwhisk[name] ?? {})) {
        for (const value of hostile) {
          await settle(() => fn(value));
          await settle(() => fn(value, value));
          await settle(() => fn('/x', value, value));
        }
      }
    }
    for (const fn of [tarnwhisk.sse, tarnwhisk.parseConfigFile, tarnwhisk.parseConfigString, tarnwhisk.discoverConfigFile]) {
      for (const value of hostile) {
        await settle(() => fn(value));
        await settle(() => fn(value, value));
      }
    }
  } finally {
    process.chdir(cwd);
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('server methods refuse hostile arguments with errors', async () => {
  const server = new tarnwhisk.TarnwhiskServer();
  try {
    const methods = Object.getOwnPropertyNames(tarnwhisk.TarnwhiskServer.prototype).filter(
      (name) => name !== 'constructor' && name !== 'close' && typeof server[name] === 'function',
    );
    for (const method of methods) {
      for (const value of hostile) {
        await settle(() => server[method](value));
        await settle(() => server[method](value, value));
      }
    }
  } finally {
    await server.close();
  }
  for (const value of hostile) await settle(() => new tarnwhisk.TarnwhiskServer(value));
});

test('deep input is refused on a worker thread with a small stack too', async () => {
  const source = `
    const { parentPort } = require('node:worker_threads');
    const tarnwhisk = require(${JSON.stringify(new URL('../../index.js', import.meta.url).pathname)});
    let deep = [];
    for (let i = 0; i < 100000; i++) deep = [deep];
    const outcomes = [];
    for (const call of [
      () => tarnwhisk.HttpResponse.json(deep),
      () => tarnwhisk.parseConfigString('['.repeat(200000), 'json'),
      () => tarnwhisk.parseConfigString('['.repeat(200000), 'yaml'),
      () => tarnwhisk.fake.name(deep),
    ]) {
      try { call(); outcomes.push('answered'); } catch (error) { outcomes.push(error instanceof Error); }
    }
    Promise.allSettled([
      () => tarnwhisk.services.validateContent({ content: '{"a":'.repeat(200000), fileFormat: 'json' }),
      () => tarnwhisk.services.renderTemplate({ template: '{%if 1%}'.repeat(100000) }),
    ].map((call) => Promise.resolve().then(call))).then((settled) => parentPort.postMessage([...outcomes, ...settled.map((s) => s.status)]));
  `;
  const worker = new Worker(source, { eval: true, resourceLimits: { stackSizeMb: 1 } });
  const outcomes = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  assert.equal(outcomes.length, 6);
  assert.ok(outcomes.slice(0, 4).every((outcome) => outcome === true || outcome === 'answered'));
});

// The handles that listeners and resolvers receive: every method, with hostile arguments and on a foreign `this`,
// returns or throws an Error, and the connection goes on serving afterwards.
test('stream handles refuse hostile arguments with errors and keep their connection', async () => {
  const { default: WebSocket } = await import('ws');
  // Ending methods are called on foreign objects only, and with arguments that must be refused.
  const ending = ['close', 'error'];
  const hammer = async (handle) => {
    const prototype = Object.getPrototypeOf(handle);
    for (const name of Object.getOwnPropertyNames(prototype)) {
      const { value: method, get } = Object.getOwnPropertyDescriptor(prototype, name);
      if (get) {
        await settle(() => get.call({}));
        continue;
      }
      if (name === 'constructor' || typeof method !== 'function') continue;
      for (const value of hostile) {
        await settle(() => method.call({}, value));
        await settle(() => method.call(value, value));
        if (ending.includes(name)) continue;
        await settle(() => method.call(handle, value));
        await settle(() => method.call(handle, value, value));
      }
    }
    if (!(handle instanceof tarnwhisk.WebSocketClientHandle)) return;
    for (const value of [...hostile, 999, 5000, 70000, 1.5, -1]) {
      await settle(() => handle.close(value, 1000));
      await settle(() => handle.close(1000, typeof value === 'string' || value == null ? 5 : value));
    }
  };
  const server = new tarnwhisk.TarnwhiskServer();
  server.use([
    tarnwhisk.ws.handler('/hostile', async (event) => {
      if (event.type !== 'connection') return true;
      await hammer(event.client);
      await hammer(event.server);
      event.client.send('still here');
      return true;
    }),
    tarnwhisk.sse('/hostile', async (info, client) => {
      await hammer(client);
      client.send({ data: 'still here' });
      client.close();
    }),
  ]);
  const url = await server.listen();
  try {
    const last = await new Promise((resolve, reject) => {
      const socket = new WebSocket(`${url.replace('http://', 'ws://')}/hostile`);
      socket.on('message', (data) => {
        if (data.toString() !== 'still here') return;
        resolve('still here');
        socket.close();
      });
      socket.once('error', reject);
      socket.once('close', (code) => resolve(`closed ${code}`));
    });
    assert.equal(last, 'still here');
    const events = await fetch(`${url}/hostile`);
    assert.ok((await events.text()).endsWith('data:still here\n\n'));
  } finally {
    await server.close();
  }
});

// Values that throw wherever they are touched: a revoked Proxy, a Proxy whose every trap throws, an object whose
// getters, conversions and JSON form throw, and Errors whose message or cause cannot be read.
const revocable = Proxy.revocable({}, {});
revocable.revoke();
const revoked = revocable.proxy;
const trapNames = ['get', 'set', 'has', 'ownKeys', 'getOwnPropertyDescriptor', 'getPrototypeOf', 'defineProperty', 'deleteProperty'];
const trapping = new Proxy({}, Object.fromEntries(trapNames.map((name) => [name, trap])));
const converting = {
  get message() { throw revoked; },
  get cause() { throw revoked; },
  toString() { throw revoked; },
  [Symbol.toPrimitive]() { throw revoked; },
  toJSON() { throw revoked; },
};
const unreadMessage = Object.defineProperty(new Error('hidden'), 'message', { get() { throw revoked; } });
const revokedCause = new Error('outer', { cause: revoked });
// Each value, the text a server reads of it, and its string form, which `matchRequest` gives once its chain has waited.
const thrownValues = [
  [revoked, 'GenericFailure', 'Error in Promise.then'],
  [trapping, 'GenericFailure', 'Error in Promise.then'],
  [converting, 'GenericFailure', 'Error in Promise.then'],
  [unreadMessage, 'JavaScript Error', 'Error in Promise.then'],
  [revokedCause, 'outer: GenericFailure', 'Error: outer'],
];

// Runs `body` and fails if anything reached the host as an uncaught exception or rejection meanwhile.
async function withoutUncaught(body) {
  const uncaught = [];
  const note = (error) => uncaught.push(error);
  process.on('uncaughtException', note);
  process.on('unhandledRejection', note);
  try {
    await body();
    await new Promise((resolve) => setTimeout(resolve, 50));
  } finally {
    process.off('uncaughtException', note);
    process.off('unhandledRejection', note);
  }
  assert.deepEqual(uncaught, []);
}

// Each resolver, what `matchRequest` rejects with, and the failure text of the 500 answer over HTTP.
const resolverCases = [
  ...thrownValues.flatMap(([value, text, stringForm]) => [
    [() => { throw value; }, (error) => error === value, `ThreadsafeFunction call error: ${text}`],
    [async () => { throw value; }, (error) => error === value, `JS handler error: ${text}`],
    [() => Promise.reject(value), (error) => error === value, `JS handler error: ${text}`],
    [() => ({ then() { throw value; } }), (error) => error === value, `ThreadsafeFunction call error: ${text}`],
    [() => ({ get then() { throw value; } }), (error) => error === value, `ThreadsafeFunction call error: ${text}`],
    // Read after the resolver's own promise: a failure of the chain's, as its string form.
    [async () => ({ get status() { throw value; } }), (error) => error.message === stringForm, `JS handler error: Failed to get property: ${text}`],
  ]),
  // Answers that cannot be read: the host's TypeError is what was thrown.
  [async () => revoked, (error) => error instanceof TypeError, /^JS handler error: Cannot perform 'get' on a proxy/],
  [() => revoked, (error) => error instanceof TypeError, /^ThreadsafeFunction call error: Cannot perform 'get' on a proxy/],
  // What a thenable hands over has its `then` read, as `await` reads it: the same failure as an async resolver's.
  [() => ({ then: (resolve) => resolve(revoked) }), (error) => error instanceof TypeError, /^JS handler error: Cannot perform 'get' on a proxy/],
  [async () => ({ headers: revoked }), (error) => /^TypeError: Cannot perform/.test(error.message), /^JS handler error: Failed to get property: /],
  [async () => trapping, (error) => error.message === 'proxy says no', 'JS handler error: proxy says no'],
  [() => ({ then: (resolve) => resolve(trapping) }), (error) => error.message === 'proxy says no', 'JS handler error: proxy says no'],
  [async () => ({ bodyJson: converting }), (error) => error.message === 'Error in Promise.then', 'JS handler error: Failed to get property: GenericFailure'],
  // Values of the wrong type are refused as they stand: nothing converts them.
  [async () => ({ status: converting }), (error) => /an object on HandlerResponse\.status$/.test(error.message), /an object on HandlerResponse\.status$/],
  [async () => ({ body: converting }), (error) => /an object on HandlerResponse\.body$/.test(error.message), /an object on HandlerResponse\.body$/],
];

test('whatever a resolver throws or answers is a failure of that request, in process and over HTTP', async () => {
  const { TarnwhiskServer, http } = tarnwhisk;
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'plain', match: { url: '/plain' }, response: { body: 'still here' } });
  server.use(resolverCases.map(([resolver], index) => http.get(`/case/${index}`, resolver)));
  const url = await server.listen();
  try {
    await withoutUncaught(async () => {
      for (const [index, [resolver, rejection, details]] of resolverCases.entries()) {
        // Wrapped, since a promise that settled with a revoked Proxy would read its `then`.
        const outcome = await server.matchRequest('GET', `/case/${index}`).then(() => ({}), (reason) => ({ reason }));
        assert.ok('reason' in outcome && rejection(outcome.reason), resolver.toString());
        const response = await fetch(`${url}/case/${index}`);
        assert.equal(response.status, 500, resolver.toString());
        const answer = await response.json();
        assert.equal(answer.error, 'Mock response generation failed');
        if (typeof details === 'string') assert.equal(answer.details, details, resolver.toString());
        else assert.match(answer.details, details, resolver.toString());
      }
    });
    assert.equal(await (await fetch(`${url}/plain`)).text(), 'still here');
  } finally {
    await server.close();
  }
});

test('a listener or stream resolver that throws or answers what cannot be read ends its connection only', async () => {
  const { default: WebSocket } = await import('ws');
  const { TarnwhiskServer, ws, sse } = tarnwhisk;
  const answers = [
    () => { throw revoked; },
    async () => { throw trapping; },
    () => Promise.reject(converting),
    () => revoked,
    async () => revoked,
    () => ({ then() { throw revoked; } }),
  ];
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'plain', match: { url: '/plain' }, response: { body: 'still here' } });
  server.use([
    ...answers.map((answer, index) => ws.handler(`/ws/${index}`, (event) => (event.type === 'message' ? answer() : Promise.resolve(true)))),
    ...answers.map((answer, index) => sse(`/sse/${index}`, answer)),
  ]);
  const url = await server.listen();
  try {
    await withoutUncaught(async () => {
      for (const [index, answer] of answers.entries()) {
        const code = await new Promise((resolve, reject) => {
          const socket = new WebSocket(`${url.replace('http://', 'ws://')}/ws/${index}`);
          socket.once('open', () => socket.send('hello'));
          socket.once('error', reject);
          socket.once('close', resolve);
        });
        assert.equal(code, 1011, answer.toString());
        // The stream is cut off, as soon as its head has gone out or before.
        await assert.rejects(fetch(`${url}/sse/${index}`).then((stream) => stream.text()), TypeError, answer.toString());
      }
    });
    assert.equal(await (await fetch(`${url}/plain`)).text(), 'still here');
  } finally {
    await server.close();
  }
});

test('a resolver promise that never settles keeps its request waiting on both roads, collected or not', async () => {
  const { TarnwhiskServer, http } = tarnwhisk;
  const server = new TarnwhiskServer();
  server.use([http.get('/never', () => new Promise(() => {})), http.get('/never-async', async () => new Promise(() => {}))]);
  const url = await server.listen();
  try {
    const paths = ['/never', '/never-async'];
    const overHttp = paths.map((path) =>
      fetch(`${url}${path}`, { signal: AbortSignal.timeout(1500) }).then((response) => response.status, (error) => error.name),
    );
    const inProcess = paths.map((path) => server.matchRequest('GET', path).then(() => 'settled', () => 'rejected'));
    await collectGarbage(5);
    const waiting = new Promise((resolve) => setTimeout(() => resolve('waiting'), 200));
    assert.deepEqual(await Promise.all(inProcess.map((call) => Promise.race([call, waiting]))), ['waiting', 'waiting']);
    assert.deepEqual(await Promise.all(overHttp), ['TimeoutError', 'TimeoutError']);
  } finally {
    await server.close();
  }
});

test('a thenable that keeps only the callback it calls settles its request through it, collected or not', async () => {
  const { TarnwhiskServer, http, HttpResponse } = tarnwhisk;
  const later = (call) => setTimeout(call, 300);
  // Each resolver, what `matchRequest` settles with, and the status and text of the answer over HTTP.
  const cases = [
    [() => ({ then: (resolve) => later(() => resolve(HttpResponse.text('late'))) }), 'late', [200, 'late']],
    [() => ({ then: (resolve, reject) => later(() => reject(new Error('late'))) }), 'rejected late', [500, 'JS handler error: late']],
  ];
  const server = new TarnwhiskServer();
  server.use(cases.map(([resolver], index) => http.get(`/case/${index}`, resolver)));
  const url = await server.listen();
  try {
    for (const [index, [, settled, [status, text]]] of cases.entries()) {
      const waiting = new Promise((resolve) => setTimeout(() => resolve('waiting'), 2000));
      const inProcess = server.matchRequest('GET', `/case/${index}`).then(
        (response) => new TextDecoder().decode(response.body),
        (error) => `rejected ${error.message}`,
      );
      const overHttp = fetch(`${url}/case/${index}`, { signal: AbortSignal.timeout(2000) }).then(
        async (response) => [response.status, await response.text()],
        (error) => [error.name],
      );
      await collectGarbage(5);
      assert.equal(await Promise.race([inProcess, waiting]), settled);
      const [answeredStatus, body] = await overHttp;
      assert.equal(answeredStatus, status);
      assert.equal(status === 200 ? body : JSON.parse(body).details, text);
    }
  } finally {
    await server.close();
  }
});

test('a thenable that hands over thenables is followed on every road, and one that hands over itself is cut off', async () => {
  const { default: WebSocket } = await import('ws');
  const { TarnwhiskServer, http, ws, sse, HttpResponse } = tarnwhisk;
  const adopted = (value) => ({ then: (resolve) => setTimeout(() => resolve({ then: (again) => again(Promise.resolve(value)) }), 5) });
  const looping = { then: (resolve) => resolve(looping) };
  const server = new TarnwhiskServer();
  server.use([
    http.get('/loop', () => looping),
    // A listener that answers anything but a boolean fails its connection with 1011.
    ws.handler('/ws', (event) => {
      if (event.type === 'connection') event.client.send('open');
      return adopted(true);
    }),
    sse('/sse/answered', (_info, client) => {
      setTimeout(() => {
        client.send({ data: 'sent' });
        client.close();
      }, 20);
      return adopted(undefined);
    }),
    // Followed to a number, which no resolver may answer: the stream fails.
    sse('/sse/refused', () => adopted(42)),
    http.get('/after', () => adopted(HttpResponse.text('still answering'))),
  ]);
  const url = await server.listen();
  try {
    await withoutUncaught(async () => {
      const cut = /^A resolver's thenable handed over 10000 thenables in a row without a value/;
      await assert.rejects(server.matchRequest('GET', '/loop'), { message: cut });
      const loop = await fetch(`${url}/loop`);
      assert.equal(loop.status, 500);
      assert.match((await loop.json()).details, /^JS handler error: A resolver's thenable handed over 10000/);

      const code = await new Promise((resolve, reject) => {
        const socket = new WebSocket(`${url.replace('http://', 'ws://')}/ws`);
        socket.once('message', () => {
          socket.send('handled');
          setTimeout(() => socket.close(1000), 50);
        });
        socket.once('error', reject);
        socket.once('close', resolve);
      });
      assert.equal(code, 1000);

      assert.equal(await (await fetch(`${url}/sse/answered`)).text(), 'data:sent\n\n');
      await assert.rejects(fetch(`${url}/sse/refused`).then((stream) => stream.text()), TypeError);
      assert.equal(await (await fetch(`${url}/after`)).text(), 'still answering');
    });
  } finally {
    await server.close();
  }
});
