// The local server of `TarnwhiskServer`: listen and close, alone and racing, over real connections.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import net from 'node:net';
import { test } from 'node:test';

import { collectGarbage, packageMain, runScript } from './support.mjs';

const { TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

// Resolves whether a TCP connection to `port` on 127.0.0.1 is accepted.
function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

function portOf(url) {
  return Number(new URL(url).port);
}

test('listen serves every path through the mocks, and close stops it', async () => {
  const server = new TarnwhiskServer();
  assert.equal(server.port, null);
  assert.equal(server.isRunning, false);
  const url = await server.listen();
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.equal(server.port, portOf(url));
  assert.equal(server.isRunning, true);

  // No mock answers, and the local server neither explains nor has a CORS layer.
  for (const [method, path] of [['GET', '/'], ['OPTIONS', '/a/b/c?x=1'], ['DELETE', '/p']]) {
    const response = await fetch(url + path, { method });
    assert.equal(response.status, 404);
    const report = await response.json();
    assert.deepEqual(Object.keys(report), ['error', 'method', 'path', 'query']);
    assert.equal(report.method, method);
  }

  await server.close();
  assert.equal(server.port, null);
  assert.equal(server.isRunning, false);
  // The listener is closed once close has resolved.
  assert.equal(await accepts(portOf(url)), false);
  await server.close();
});

test('a second listen is refused while one starts or runs, and the first keeps serving', async () => {
  const server = new TarnwhiskServer();
  const outcomes = await Promise.allSettled([server.listen(), server.listen(0), server.listen()]);
  const started = outcomes.filter((outcome) => outcome.status === 'fulfilled');
  assert.equal(started.length, 1);
  for (const outcome of outcomes.filter((item) => item.status === 'rejected')) {
    assert.equal(outcome.reason.message, 'Server is already running');
    assert.equal(outcome.reason.code, 'GenericFailure');
  }
  const url = started[0].value;
  await assert.rejects(server.listen(portOf(url)), { message: 'Server is already running' });
  assert.equal((await fetch(url)).status, 404);
  await server.close();
});

test('the same port can be listened on again as soon as close resolves', async () => {
  const server = new TarnwhiskServer();
  const port = portOf(await server.listen());
  for (let round = 0; round < 20; ++round) {
    await server.close();
    assert.equal(await server.listen(port), `http://127.0.0.1:${port}`);
  }
  // A close and a listen issued together: the listen waits for the close to finish.
  const [closed, url] = await Promise.all([server.close(), server.listen(port)]);
  assert.equal(closed, undefined);
  assert.equal(url, `http://127.0.0.1:${port}`);
  assert.equal((await fetch(url)).status, 404);
  // A close issued while a listen starts closes what it started.
  await server.close();
  const starting = server.listen(port);
  await server.close();
  assert.equal(await starting, `http://127.0.0.1:${port}`);
  assert.equal(server.isRunning, false);
  assert.equal(await accepts(port), false);
});

test('ports that cannot be used are refused', async () => {
  const server = new TarnwhiskServer();
  for (const port of [65536, 70000, 4294967295, 2 ** 32 + 4464, -1, NaN, Infinity]) {
    await assert.rejects(server.listen(port), { message: `Invalid port: ${port}`, code: 'GenericFailure' });
  }
  assert.throws(() => server.listen('3000'), { code: 'NumberExpected' });

  const holder = net.createServer();
  await new Promise((resolve) => holder.listen(0, '127.0.0.1', resolve));
  try {
    await assert.rejects(server.listen(holder.address().port), (error) => {
      assert.match(error.message, /^Failed to bind: .*Address already in use/);
      return true;
    });
    assert.equal(server.isRunning, false);
    assert.equal(server.port, null);
  } finally {
    holder.close();
  }
  // Undefined and null mean any free port.
  assert.match(await server.listen(null), /^http:\/\/127\.0\.0\.1:\d+$/);
  await server.close();
});

test('close ends idle keep-alive connections', async () => {
  const server = new TarnwhiskServer();
  const port = portOf(await server.listen());
  const socket = net.connect(port, '127.0.0.1');
  let received = '';
  socket.on('data', (chunk) => (received += chunk));
  const ended = new Promise((resolve) => socket.once('close', resolve));
  socket.write('GET /kept HTTP/1.1\r\nhost: x\r\n\r\n');
  for (let wait = 0; wait < 200 && !received.includes('"path":"/kept"'); ++wait) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.match(received, /^HTTP\/1\.1 404 /);
  await server.close();
  const timeout = new Promise((resolve) => setTimeout(() => resolve('still open'), 2000));
  assert.notEqual(await Promise.race([ended, timeout]), 'still open');
  socket.destroy();
});

test('a listening server is kept until close though nothing refers to it, and keeps no process alive', async () => {
  const collected = [];
  const registry = new FinalizationRegistry((name) => collected.push(name));
  const start = async (name) => {
    const server = new TarnwhiskServer();
    await server.addMock({ id: name, match: { url: '/who' }, response: { body: name } });
    registry.register(server, name);
    return { url: await server.listen(), close: () => server.close() };
  };
  const { url: dropped } = await start('dropped');
  const closed = await start('closed');
  for (let round = 0; round < 5; round++) {
    await collectGarbage(1);
    assert.equal(await (await fetch(`${dropped}/who`)).text(), 'dropped');
    assert.equal(await (await fetch(`${closed.url}/who`)).text(), 'closed');
  }
  await closed.close();
  closed.close = undefined;
  await collectGarbage(5);
  assert.deepEqual(collected, ['closed']);
  assert.equal(await (await fetch(`${dropped}/who`)).text(), 'dropped');

  const outcome = await runScript(
    `const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
     new TarnwhiskServer().listen().then((url) => console.log(url));`,
    { timeoutMs: 10_000 },
  );
  assert.deepEqual([outcome.code, outcome.hung], [0, false]);
  assert.match(outcome.stdout, /^http:\/\/127\.0\.0\.1:\d+\n$/);
});

test('a dropped server is kept exactly while it listens once its listens and closes have settled', async () => {
  const busy = new TarnwhiskServer();
  const busyPort = Number(new URL(await busy.listen()).port);
  // Each way of starting and stopping, and whether the server is then kept and still answers.
  const cases = [
    ['listen and close in one turn', (server) => [server.listen(), server.close()], false],
    ['close and listen in one turn', (server) => [server.close(), server.listen()], true],
    ['a listen that fails to bind', (server) => [server.listen(busyPort)], false],
    ['a second listen refused', (server) => [server.listen(), server.listen()], true],
    ['a second listen refused, then close', (server) => [server.listen(), server.listen(), server.close()], false],
    ['two closes', (server) => [server.listen(), server.close(), server.close()], false],
    ['close, then a listen that fails', (server) => [server.listen(), server.close(), server.listen(busyPort)], false],
  ];
  const collected = new Set();
  const registry = new FinalizationRegistry((name) => collected.add(name));
  const ports = new Map();
  // In a function of its own, so that no frame of the test still holds the server.
  const run = async (name, steps) => {
    const server = new TarnwhiskServer();
    registry.register(server, name);
    await Promise.allSettled(steps(server));
    if (server.isRunning) ports.set(name, server.port);
  };
  // Each case many times over, since the promises of two turns may settle in either order.
  const rounds = 30;
  const named = (name, round) => `${name} #${round}`;
  try {
    for (let round = 0; round < rounds; round++) {
      await Promise.all(cases.map(([name, steps]) => run(named(name, round), steps)));
    }
    await collectGarbage(5);
    for (const [name, , kept] of cases) {
      for (let round = 0; round < rounds; round++) {
        assert.equal(!collected.has(named(name, round)), kept, named(name, round));
        assert.equal(ports.has(named(name, round)), kept, named(name, round));
      }
      if (kept) assert.equal((await fetch(`http://127.0.0.1:${ports.get(named(name, 0))}/`)).status, 404, name);
    }
  } finally {
    await busy.close();
  }
});
