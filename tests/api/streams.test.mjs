// WebSocket and event-stream mocks over real connections, read by real clients: the `ws` client and EventSource.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync } from 'node:fs';
import http from 'node:http';
import http2 from 'node:http2';
import https from 'node:https';
import { createRequire } from 'node:module';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Readable, Writable, pipeline } from 'node:stream';
import { test } from 'node:test';

import { EventSource } from 'eventsource';
import WebSocket, { WebSocketServer, createWebSocketStream } from 'ws';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, sse, ws: wsNamespace } = createRequire(import.meta.url)(packageMain);

async function serving(mocks) {
  const server = new TarnwhiskServer();
  for (const mock of mocks) await server.addMock(mock);
  const url = await server.listen();
  return { server, url, ws: url.replace('http://', 'ws://') };
}

// Opens a client and collects what it receives until it closes.
function converse(url, { protocols, onOpen } = {}) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url, protocols);
    const messages = [];
    socket.on('open', () => onOpen?.(socket));
    socket.on('message', (data, binary) => messages.push(binary ? [...data] : data.toString()));
    socket.on('error', reject);
    socket.on('close', (code, reason) => resolve({ messages, code, reason: reason.toString(), socket }));
  });
}

// The whole body of a GET, as text, with its status and headers.
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http
      .get(url, { headers }, (response) => {
        let body = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => (body += chunk));
        response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
        response.on('error', reject);
      })
      .on('error', reject);
  });
}

// Reads a GET's body as text until it ends, or until `enough(body)` holds, when the client leaves.
function readStream(url, enough) {
  return new Promise((resolve, reject) => {
    http
      .get(url, (response) => {
        let body = '';
        const done = () => resolve({ status: response.statusCode, headers: response.headers, body });
        response.setEncoding('utf8');
        response.on('data', (chunk) => {
          body += chunk;
          if (enough(body)) {
            response.destroy();
            done();
          }
        });
        response.on('end', done);
        response.on('error', reject);
      })
      .on('error', reject);
  });
}

// Writes raw bytes on a fresh connection and gives back everything read until the server closes it, or until
// `enough` holds for what came.
function raw(port, bytes, enough = () => false) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(bytes));
    const chunks = [];
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      if (enough(Buffer.concat(chunks))) socket.destroy();
    });
    socket.on('close', () => resolve(Buffer.concat(chunks)));
    socket.on('error', () => {});
  });
}

const handshake = (path) =>
  `GET ${path} HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
  'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n';

// A masked client frame.
function frame(first, payload, { length = payload.length } = {}) {
  const mask = Buffer.from([1, 2, 3, 4]);
  const masked = Buffer.from(payload).map((byte, i) => byte ^ mask[i % 4]);
  return Buffer.concat([Buffer.from([first, 0x80 | length]), mask, masked]);
}

test('a scripted WebSocket answers by its rules, echoes the rest, and closes as told', async () => {
  const { server, ws } = await serving([
    {
      id: 'chat',
      match: { url: '/chat' },
      ws: {
        subprotocol: 'graphql-ws',
        echo: true,
        on_connect: [{ send: 'welcome' }],
        on_message: [
          { match: { exact: 'ping' }, actions: [{ send: 'pong' }] },
          { match: { json_path: '$.type', equals: 'join' }, actions: [{ send_template: 'hi {{ body_json.name }}' }] },
          { match: { binary_prefix_base64: 'AQI=' }, actions: [{ send_binary: 'CQk=' }] },
          { match: { exact: 'bye' }, actions: [{ close: { code: 4000, reason: 'é'.repeat(80) } }] },
        ],
      },
    },
  ]);
  try {
    const seen = await converse(`${ws}/chat`, {
      protocols: ['graphql-transport-ws', 'graphql-ws'],
      onOpen(socket) {
        assert.equal(socket.protocol, 'graphql-ws');
        socket.send('ping');
        socket.send(JSON.stringify({ type: 'join', name: 'ada' }));
        socket.send(Buffer.from([1, 2, 3]));
        socket.send('other');
        socket.send('bye');
      },
    });
    assert.deepEqual(seen.messages, ['welcome', 'pong', 'hi ada', [9, 9], 'other']);
    assert.equal(seen.code, 4000);
    // The reason is cut to what a Close frame can hold, at a character boundary.
    assert.equal(seen.reason, 'é'.repeat(61));
  } finally {
    await server.close();
  }
});

test('the upgrade answer names the mock, and only a handshake reaches a WebSocket mock', async () => {
  const { server, url, ws } = await serving([{ id: 'sock', match: { url: '/s' }, ws: { echo: true } }]);
  try {
    const upgrade = await new Promise((resolve, reject) => {
      const socket = new WebSocket(`${ws}/s`);
      socket.on('upgrade', (response) => resolve(response.headers));
      socket.on('open', () => socket.close());
      socket.on('error', reject);
    });
    assert.equal(upgrade['x-mock-id'], 'sock');
    assert.equal(upgrade['sec-websocket-protocol'], undefined);
    assert.equal((await get(`${url}/s`)).status, 404);
    const incomplete = await get(`${url}/s`, { upgrade: 'websocket', connection: 'upgrade' });
    assert.equal(incomplete.status, 426);
  } finally {
    await server.close();
  }
});

test('a handshake for another protocol version gets 426 naming version 13, from scripted and handler mocks alike', async () => {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'scripted', match: { url: '/scripted' }, ws: { echo: true } });
  server.use([wsNamespace.handler('/handled', () => true)]);
  const { port } = new URL(await server.listen());
  try {
    const answered = (bytes) => bytes.includes('WebSocket upgrade required');
    for (const path of ['/scripted', '/handled']) {
      const other = (await raw(port, handshake(path).replace('Version: 13', 'Version: 8'), answered)).toString();
      assert.match(other, /^HTTP\/1\.1 426 /, path);
      assert.match(other, /\r\nsec-websocket-version: 13\r\n/i, path);
      // A handshake that lacks only its key asked for no other version.
      const keyless = (await raw(port, handshake(path).replace(/Sec-WebSocket-Key: [^\r]*\r\n/, ''), answered)).toString();
      assert.match(keyless, /^HTTP\/1\.1 426 /, path);
      assert.doesNotMatch(keyless, /sec-websocket-version/i, path);
    }
  } finally {
    await server.close();
  }
});

test('a clean close by the client is answered, and removing the mock closes its sessions with 1001', async () => {
  const { server, ws } = await serving([{ id: 'live', match: { url: '/live' }, ws: { echo: true } }]);
  try {
    const clean = await converse(`${ws}/live`, { onOpen: (socket) => socket.close(4321, 'done') });
    assert.equal(clean.code, 4321);

    const opened = [];
    const sessions = [1, 2].map(
      () => converse(`${ws}/live`, { onOpen: (socket) => opened.push(socket) }),
    );
    while (opened.length < 2) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(server.removeMock('live'), true);
    for (const session of await Promise.all(sessions)) assert.equal(session.code, 1001);
  } finally {
    await server.close();
  }
});

// A raw client that answers the server's Close at once, or never, and keeps its side open either way. Resolves with
// the code of that Close and how long after it the server ended the connection.
function closedAfter(port, path, { answer, onOpen }) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(handshake(path)));
    let pending = Buffer.alloc(0);
    let upgraded = false;
    let closeAt;
    let code;
    socket.on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      if (!upgraded) {
        const end = pending.indexOf('\r\n\r\n');
        if (end < 0) return;
        upgraded = true;
        pending = pending.subarray(end + 4);
        onOpen?.();
      }
      // The server sends these paths short frames only.
      while (pending.length >= 2 && pending.length >= 2 + (pending[1] & 0x7f)) {
        const payload = pending.subarray(2, 2 + (pending[1] & 0x7f));
        if ((pending[0] & 0x0f) === 8) {
          closeAt = performance.now();
          code = payload.readUInt16BE(0);
          if (answer) socket.write(frame(0x88, payload));
        }
        pending = pending.subarray(2 + payload.length);
      }
    });
    socket.on('end', () => {
      resolve({ code, after: performance.now() - closeAt });
      socket.destroy();
    });
    socket.on('error', () => {});
  });
}

test('the server ends the connection once both Close frames have passed, on every close of its own', async () => {
  const { server, url } = await serving([
    { id: 'told', match: { url: '/told' }, ws: { on_connect: [{ close: { code: 4000 } }] } },
    { id: 'removed', match: { url: '/removed' }, ws: { echo: true } },
  ]);
  server.use([
    wsNamespace.handler('/closing', async (event) => {
      if (event.type === 'connection') event.client.close(4001);
      return true;
    }),
    wsNamespace.handler('/failing', async (event) => {
      if (event.type === 'connection') throw new Error('no');
      return true;
    }),
  ]);
  const port = Number(new URL(url).port);
  try {
    for (const [path, code] of Object.entries({ '/told': 4000, '/closing': 4001, '/failing': 1011, '/removed': 1001 })) {
      let opened = 0;
      const onOpen = () => ++opened === 2 && path === '/removed' && server.removeMock('removed');
      const [answering, silent] = await Promise.all(
        [true, false].map((answer) => closedAfter(port, path, { answer, onOpen })),
      );
      assert.deepEqual([answering.code, silent.code], [code, code], path);
      // A peer that answers is let go at once; one that never does, only after the server has waited for it.
      assert.ok(answering.after + 500 < silent.after, `${path}: ${answering.after} ms against ${silent.after} ms`);
    }
  } finally {
    await server.close();
  }
});

// A ws.handler that sends each client its own messages back.
function echoingHandler(path) {
  const clients = new Map();
  return wsNamespace.handler(path, async (event) => {
    if (event.type === 'connection') clients.set(event.connectionId, event.client);
    if (event.type === 'message') clients.get(event.connectionId).send(event.data);
    return true;
  });
}

test('a client that sends without reading is no longer read, and once it reads gets every answer in order', async () => {
  const { server, ws } = await serving([
    { id: 'echo', match: { url: '/echo' }, ws: { echo: true } },
    { id: 'told', match: { url: '/told' }, ws: { on_message: [{ match: { any: true }, actions: [{ send_template: '{{ body }}' }] }] } },
  ]);
  server.use([echoingHandler('/handled')]);
  // More than the buffers of both ends' systems hold: on loopback each receiving side may grow to 32 MiB.
  const count = 8000;
  const message = (i) => `${i}:`.padEnd(16 * 1024, '.');
  const pings = 1_000_000;
  const sockets = [];
  try {
    for (const path of ['/echo', '/told', '/handled', '/echo pings']) {
      const socket = new WebSocket(`${ws}${path.split(' ')[0]}`);
      sockets.push(socket);
      await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
      const answers = [];
      const expected = [];
      socket.on('message', (data) => answers.push(data.toString()));
      socket.on('pong', (data) => answers.push(data.toString()));
      socket.pause();
      if (path.endsWith('pings')) {
        for (let i = 0; i < pings; ++i) expected.push(`${i}:`.padEnd(125, '.'));
        for (const payload of expected) socket.ping(payload);
      } else {
        for (let i = 0; i < count; ++i) expected.push(message(i));
        for (const payload of expected) socket.send(payload);
      }
      // The server stops reading: what the client wrote waits on its own side.
      let waiting = -1;
      while (socket.bufferedAmount !== waiting) {
        waiting = socket.bufferedAmount;
        await new Promise((resolve) => setTimeout(resolve, 300));
      }
      assert.ok(waiting > 0, path);
      socket.resume();
      await whileMoving(() => answers.length === expected.length, () => answers.length);
      assert.equal(answers.length, expected.length, path);
      assert.ok(answers.every((answer, i) => answer === expected[i]), path);
    }
  } finally {
    // The server's close does not end the connections that are open: a client left open would keep the tests running.
    sockets.forEach((socket) => socket.terminate());
    await server.close();
  }
});

test('removing the mock of a client that sends without reading drops that client after a moment', async () => {
  const { server, ws } = await serving([{ id: 'echo', match: { url: '/echo' }, ws: { echo: true } }]);
  server.use([echoingHandler('/handled')]);
  try {
    for (const path of ['/echo', '/handled']) {
      const socket = new WebSocket(`${ws}${path}`);
      await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
      socket.on('error', () => {});
      const closed = new Promise((resolve) => socket.on('close', () => resolve(performance.now())));
      socket.pause();
      for (let i = 0; i < 3000; ++i) socket.send(`${i}:`.padEnd(16 * 1024, '.'));
      // The server has stopped reading, held up by answers that the client does not take.
      let waiting = -1;
      while (socket.bufferedAmount !== waiting) {
        waiting = socket.bufferedAmount;
        await new Promise((resolve) => setTimeout(resolve, 300));
      }
      const id = path === '/echo' ? 'echo' : server.listHandlers().find((handler) => handler.pattern === path).id;
      const removed = performance.now();
      assert.equal(server.removeMock(id), true);
      // The Close cannot reach a client that does not read: it is dropped once it has had the time to take it and answer.
      const after = await Promise.race([closed, new Promise((resolve) => setTimeout(resolve, 5000, Infinity))]);
      assert.ok(after - removed < 3500, `${path}: ${after - removed} ms`);
      socket.terminate();
    }
  } finally {
    await server.close();
  }
});

test('a script that closes a client that reads nothing of what its upstream sends drops that client after a moment', async () => {
  const real = new WebSocketServer({ port: 0, host: '127.0.0.1' });
  await new Promise((resolve) => real.once('listening', resolve));
  real.on('connection', (socket) => {
    const talk = setInterval(() => socket.bufferedAmount < 1 << 20 && socket.send(Buffer.alloc(64 * 1024)), 2);
    socket.on('close', () => clearInterval(talk));
  });
  const { server, ws } = await serving([
    {
      id: 'bye',
      match: { url: '/bye' },
      ws: {
        upstream: `ws://127.0.0.1:${real.address().port}/`,
        on_message: [{ match: { regex: '^bye' }, actions: [{ close: { code: 4000, reason: 'done' } }] }],
      },
    },
  ]);
  try {
    const socket = new WebSocket(`${ws}/bye`);
    await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
    socket.on('error', () => {});
    const closed = new Promise((resolve) => socket.on('close', () => resolve(performance.now())));
    socket.pause();
    // The relay's write of what the upstream sends waits on the client, and the Close queues behind it.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    socket.send('bye');
    const asked = performance.now();
    // A paused socket learns that its peer has gone only when a write fails.
    const probe = setInterval(() => socket.ping(), 50);
    const after = await Promise.race([closed, new Promise((resolve) => setTimeout(resolve, 6000, Infinity))]);
    clearInterval(probe);
    assert.ok(after - asked < 4000, `${after - asked} ms`);
    socket.terminate();
  } finally {
    await server.close();
    real.close();
  }
});

test('protocol violations end that connection only', async () => {
  const { server, url, ws } = await serving([{ id: 'v', match: { url: '/v' }, ws: { echo: true } }]);
  const port = Number(new URL(url).port);
  try {
    const cases = {
      'reserved bits': frame(0x81 | 0x40, 'x'),
      'bad UTF-8': frame(0x81, [0xc3, 0x28]),
      'fragmented ping': frame(0x09, 'p'),
      'oversized ping': Buffer.concat([Buffer.from([0x89, 0x80 | 126, 0, 200]), Buffer.alloc(4), Buffer.alloc(200)]),
      'unmasked frame': Buffer.from([0x81, 0x01, 0x78]),
      'stray continuation': frame(0x80, 'x'),
    };
    let open;
    const healthy = converse(`${ws}/v`, { onOpen: (socket) => (open = socket) });
    for (const [name, bytes] of Object.entries(cases)) {
      const answer = await raw(port, Buffer.concat([Buffer.from(handshake('/v')), bytes]));
      const text = answer.toString('latin1');
      assert.match(text, /^HTTP\/1\.1 101 /, name);
      // Nothing follows the handshake answer: no echo, no Close frame.
      assert.equal(text.slice(text.indexOf('\r\n\r\n') + 4), '', name);
    }
    // Bytes sent together with the handshake belong to the WebSocket.
    const early = await raw(port, Buffer.concat([Buffer.from(handshake('/v')), frame(0x81, 'hey'), frame(0x88, [3, 232])]));
    assert.ok(early.includes(Buffer.from([0x81, 3, ...Buffer.from('hey')])));
    // Frames that arrive together are all answered, in order, also when a Close or a violation comes right behind.
    const length = (size, mask) => {
      if (size < 126) return Buffer.from([mask | size]);
      const wide = Buffer.alloc(9);
      wide[0] = mask | 127;
      wide.writeBigUInt64BE(BigInt(size), 1);
      return wide;
    };
    const echoed = (text) => Buffer.concat([Buffer.from([0x81]), length(text.length, 0), Buffer.from(text)]);
    const masked = (text) => {
      const key = Buffer.from([1, 2, 3, 4]);
      const payload = Buffer.from(text).map((byte, i) => byte ^ key[i % 4]);
      return Buffer.concat([Buffer.from([0x81]), length(text.length, 0x80), key, payload]);
    };
    // Answers large enough to outlast one write are still all sent before the Close.
    const large = ['a', 'b', 'c', 'd'].map((letter) => letter.repeat(1 << 20));
    const bursts = {
      'a Close': [[frame(0x81, 'a'), frame(0x81, 'bb'), frame(0x81, 'c'), frame(0x88, [3, 232])], ['a', 'bb', 'c']],
      'a violation': [[frame(0x81, 'a'), frame(0x81, 'bb'), frame(0x81 | 0x40, 'x')], ['a', 'bb']],
      'a Close behind large answers': [[...large.map(masked), frame(0x88, [3, 232])], large],
    };
    for (const [behind, [frames, texts]] of Object.entries(bursts)) {
      const answer = await raw(port, Buffer.concat([Buffer.from(handshake('/v')), ...frames]));
      const closing = behind.startsWith('a Close') ? [Buffer.from([0x88, 2, 3, 232])] : [];
      const expected = Buffer.concat([...texts.map(echoed), ...closing]);
      assert.ok(answer.subarray(answer.indexOf('\r\n\r\n') + 4).equals(expected), behind);
    }
    // A connection opened before the violations is served as ever.
    while (!open) await new Promise((resolve) => setTimeout(resolve, 10));
    open.on('message', () => open.close());
    open.send('still here');
    assert.deepEqual((await healthy).messages, ['still here']);
  } finally {
    await server.close();
  }
});

test('a scripted event stream plays its events to an EventSource', async () => {
  const { server, url } = await serving([
    {
      id: 'ticks',
      match: { url: '/events' },
      response: { headers: { 'cache-control': 'no-store', bad: 'a\nb' } },
      sse: {
        retry: 2500,
        repeat: 2,
        events: [{ event: 'tick', id: '7', data: 'x' }, 'line one\r\nline two', { data: ' spaced' }],
      },
    },
  ]);
  try {
    const whole = await get(`${url}/events`);
    assert.equal(whole.status, 200);
    assert.equal(whole.headers['content-type'], 'text/event-stream');
    assert.equal(whole.headers['cache-control'], 'no-store');
    assert.equal(whole.headers['x-mock-id'], 'ticks');
    assert.equal(whole.headers.bad, undefined);
    const pass = 'event: tick\nid: 7\ndata: x\n\ndata: line one\ndata: line two\n\ndata:  spaced\n\n';
    assert.equal(whole.body, `retry: 2500\n\n${pass}${pass}`);

    const received = await new Promise((resolve, reject) => {
      const source = new EventSource(`${url}/events`);
      const events = [];
      const take = (event) => {
        if (events.length === 3) return;
        events.push([event.type, event.data]);
        if (events.length === 3) {
          source.close();
          resolve(events);
        }
      };
      source.addEventListener('tick', take);
      source.onmessage = take;
      source.onerror = (error) => reject(error);
    });
    assert.deepEqual(received, [
      ['tick', 'x'],
      ['message', 'line one\nline two'],
      ['message', ' spaced'],
    ]);
  } finally {
    await server.close();
  }
});

test('an endless stream ends on removal and on the client leaving, and HEAD gets no body', async () => {
  const { server, url } = await serving([
    { id: 'forever', match: { url: '/f' }, sse: { repeat: 'forever', events: [{ data: 'n', delay: '5ms' }] } },
    { id: 'idle', match: { url: '/i' }, sse: { close_after: false, keep_alive: '20ms', events: ['once'] } },
  ]);
  try {
    const head = await new Promise((resolve, reject) => {
      http
        .request(`${url}/f`, { method: 'HEAD' }, (response) => {
          response.resume();
          response.on('end', () => resolve(response.statusCode));
        })
        .on('error', reject)
        .end();
    });
    assert.equal(head, 200);

    // The client leaves an idle stream: its registration goes, which the removal below would otherwise find.
    await new Promise((resolve) => {
      http.get(`${url}/i`, (response) => {
        let body = '';
        response.on('data', (chunk) => {
          body += chunk;
          if (body.includes(':\n\n')) {
            response.destroy();
            resolve();
          }
        });
      });
    });

    // Removed once its first event has come, the endless stream ends cleanly.
    const body = await new Promise((resolve, reject) => {
      http.get(`${url}/f`, (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => {
          if (text === '') assert.equal(server.removeMock('forever'), true);
          text += chunk;
        });
        response.on('end', () => resolve(text));
        response.on('error', reject);
      });
    });
    assert.match(body, /^(data: n\n\n)+$/);
  } finally {
    await server.close();
  }
});

test('an sse handler streams what its client handle sends, in order, until it closes', async () => {
  const server = new TarnwhiskServer();
  let kept;
  let left;
  server.use([
    sse('/feed/:room', async (info, client) => {
      assert.throws(() => client.send({ id: 'a\nevent: forged' }), {
        message: 'SSE `id` and `event` must not contain line breaks',
      });
      assert.throws(() => client.send({ id: null }));
      for (const payload of [undefined, null, 'text']) assert.throws(() => client.send(payload), { message: /^Expected an object/ });
      for (const retry of [-1, 1.5, 2 ** 32]) {
        assert.throws(() => client.send({ retry }), {
          message: `Expected an unsigned 32-bit integer, received a number (${retry}) on SseMessagePayload.retry`,
        });
      }
      client.send({ data: `room ${info.params.room}`, id: '1', event: 'hello' });
      client.send({ data: { a: [1, 2] } });
      client.send({ data: 42 });
      client.send({ data: ' lead\r\nnext' });
      client.send({ retry: 5000 });
      kept = client;
      setTimeout(() => {
        client.close();
        client.send({ data: 'after close' });
      }, 20);
    }),
    sse('/fails', async (info, client) => {
      client.send({ data: 'one' });
      setTimeout(() => client.error(), 10);
    }),
    sse('/sync', (info, client) => {
      client.send({ data: 'sync' });
      client.close();
    }),
    sse('/refused', () => 42),
    sse('/open', async () => {}),
    sse('/left', async (info, client) => {
      left = client;
      client.send({ data: 'hi' });
    }),
  ]);
  const url = await server.listen();
  try {
    const feed = await get(`${url}/feed/blue`);
    assert.equal(feed.headers.connection, 'keep-alive');
    assert.equal(feed.headers['x-mock-id'].startsWith('handler:GET:'), true);
    assert.equal(
      feed.body,
      'id:1\nevent:hello\ndata:room blue\n\ndata:{"a":[1,2]}\n\ndata:42\n\ndata:  lead\ndata:next\n\nretry:5000\n\n',
    );
    // After its stream has ended a handle does nothing, and throws nothing.
    assert.equal(kept.send({ data: 'late' }), undefined);

    // A client that leaves ends its stream; its handle then does nothing, and the server serves on.
    await new Promise((resolve) => {
      http.get(`${url}/left`, (response) => {
        response.once('data', () => {
          response.destroy();
          resolve();
        });
      });
    });
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(left.send({ data: 'late' }), undefined);
    left.close();

    // A failing stream is cut off: the client sees the connection break, after what was sent.
    await assert.rejects(get(`${url}/fails`), { code: 'ECONNRESET' });
    // A resolver may answer at once; an answer that is no record fails the stream.
    assert.equal((await get(`${url}/sync`)).body, 'data:sync\n\n');
    await assert.rejects(get(`${url}/refused`), { code: 'ECONNRESET' });

    // A resolver that returns leaves the stream open; removing its mock ends it cleanly.
    const open = get(`${url}/open`);
    await new Promise((resolve) => setTimeout(resolve, 50));
    const [{ id }] = server.listHandlers().filter((handler) => handler.pattern === '/open');
    assert.equal(server.removeMock(id), true);
    assert.equal((await open).body, '');
  } finally {
    await server.close();
  }
});

// A real server to relay to, on a free port: it greets, echoes with a prefix, and closes when asked.
async function upstreamServer() {
  const server = new WebSocketServer({ port: 0, host: '127.0.0.1' });
  await new Promise((resolve) => server.once('listening', resolve));
  const seen = [];
  const closes = [];
  const heard = [];
  server.on('connection', (socket, request) => {
    seen.push(request.headers);
    socket.on('close', (code) => closes.push(code));
    socket.send('hello from upstream');
    socket.on('message', (data, binary) => {
      heard.push(binary ? [...data] : data.toString());
      if (!binary && data.toString() === 'quit') return socket.close();
      socket.send(binary ? data : `upstream got ${data}`);
    });
  });
  return { server, seen, closes, heard, url: `ws://127.0.0.1:${server.address().port}` };
}

test('a ws.handler listener sees every event in order and acts through its handles', async () => {
  const events = [];
  const server = new TarnwhiskServer();
  server.use([
    wsNamespace.handler('/room/:name', async (event) => {
      const { client, server: upstream, ...rest } = event;
      events.push(rest);
      if (event.type === 'connection') {
        assert.throws(() => upstream.connect(), { message: /needs an absolute link URL/ });
        assert.throws(() => client.close(999), { message: 'Invalid WebSocket close code: 999', code: 'InvalidArg' });
        assert.throws(() => client.close(70000), { message: 'Failed to convert u32 to u16' });
        // 2 ** 32 + 1000 is not 1000.
        for (const code of [-1, 1000.5, 2 ** 32 + 1000]) {
          assert.throws(() => client.close(code), {
            message: `Expected an unsigned 32-bit integer, received a number (${code})`,
          });
        }
        assert.throws(() => client.send(42));
        assert.equal(client.id, event.connectionId);
        assert.equal(client.url, event.url);
        client.send('welcome');
        client.send(new Uint8Array([1, 2]));
        events.client = client;
      }
      if (event.type === 'message' && event.data === 'bye') events.client.close(4001, 'bye');
      return true;
    }),
    // A listener may answer at once, as a plain function; an answer that is no boolean fails the connection.
    wsNamespace.handler('/sync', (event) => {
      if (event.type === 'connection') event.client.close(4002, 'sync');
      return true;
    }),
    wsNamespace.handler('/nothing', () => undefined),
  ]);
  const url = await server.listen();
  const ws = url.replace('http://', 'ws://');
  try {
    const seen = await converse(`${ws}/room/blue?x=1`, {
      protocols: ['chat', 'json'],
      onOpen(socket) {
        assert.equal(socket.protocol, 'chat');
        socket.send('hi');
        socket.send(Buffer.from([7]));
        socket.send('bye');
      },
    });
    assert.deepEqual(seen.messages, ['welcome', [1, 2]]);
    assert.equal(seen.code, 4001);
    assert.equal(seen.reason, 'bye');
    const port = new URL(url).port;
    const id = events[0].connectionId;
    assert.match(id, /^ws:[0-9a-f]+$/);
    assert.deepEqual(events.slice(0, 4), [
      { type: 'connection', connectionId: id, url: `ws://127.0.0.1:${port}/room/blue?x=1`, params: { name: 'blue' }, protocols: ['chat', 'json'] },
      { type: 'message', connectionId: id, data: 'hi' },
      { type: 'message', connectionId: id, data: new Uint8Array([7]) },
      { type: 'message', connectionId: id, data: 'bye' },
    ]);
    // A handle outlives its connection silently.
    assert.equal(events.client.send('late'), undefined);

    const sync = await converse(`${ws}/sync`);
    assert.deepEqual([sync.code, sync.reason], [4002, 'sync']);
    assert.equal((await converse(`${ws}/nothing`)).code, 1011);
    // Without the upgrade header the mock is not matched at all.
    assert.equal((await get(`${url}/sync`)).status, 404);
  } finally {
    await server.close();
  }
});

test('every close code a peer may send reaches the listener and is answered; codes kept off the wire are refused', async () => {
  const closes = [];
  const refused = [];
  const server = new TarnwhiskServer();
  server.use([
    wsNamespace.handler('/close', async (event) => {
      if (event.type === 'connection') {
        for (const code of [1004, 1005, 1006, 1015]) {
          try {
            event.client.close(code);
          } catch (error) {
            refused.push([error.message, error.code]);
          }
        }
      }
      if (event.type === 'close') closes.push([event.code, event.reason]);
      return true;
    }),
  ]);
  const ws = (await server.listen()).replace('http://', 'ws://');
  try {
    const codes = [1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 3000, 4999];
    for (const code of codes) {
      const seen = await converse(`${ws}/close`, { onOpen: (socket) => socket.close(code, `r${code}`) });
      assert.equal(seen.code, code);
    }
    for (let i = 0; i < 100 && closes.length < codes.length; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    // Each connection's close event reaches the listener on its own, so they may arrive out of order.
    assert.deepEqual(closes.sort(([a], [b]) => a - b), codes.map((code) => [code, `r${code}`]));
    assert.deepEqual(refused.slice(0, 4), [1004, 1005, 1006, 1015].map((code) => [`Invalid WebSocket close code: ${code}`, 'InvalidArg']));
  } finally {
    await server.close();
  }
});

test('an absolute-form upgrade request gives the origin form to URLs and templates', async () => {
  const seen = [];
  const server = new TarnwhiskServer();
  await server.addMock({
    id: 'script',
    match: { url: '/scripted' },
    ws: { on_connect: [{ send_template: '{{ path }} {{ uri }}' }] },
  });
  server.use([
    wsNamespace.handler('/rooms/:name', async (event) => {
      if (event.type === 'connection') {
        seen.push(event.url, event.client.url, event.params.name);
        event.client.close(4000);
      }
      return true;
    }),
  ]);
  const port = Number(new URL(await server.listen()).port);
  const absolute = (target) =>
    handshake(target).replace(`GET ${target} HTTP/1.1\r\nHost: x`, `GET http://h.example${target} HTTP/1.1\r\nHost: h.example`);
  // The first frame after the handshake answer: an unmasked one of fewer than 126 bytes.
  const firstFrame = (answer) => {
    const start = answer.indexOf('\r\n\r\n') + 4;
    return start >= 4 && answer.length >= start + 2 && answer.length >= start + 2 + answer[start + 1]
      ? answer.subarray(start, start + 2 + answer[start + 1])
      : undefined;
  };
  try {
    const scripted = firstFrame(await raw(port, absolute('/scripted?x=1'), firstFrame));
    assert.equal(scripted.subarray(2).toString(), '/scripted /scripted?x=1');
    await raw(port, absolute('/rooms/blue?x=1'), firstFrame);
    assert.deepEqual(seen, ['ws://h.example/rooms/blue?x=1', 'ws://h.example/rooms/blue?x=1', 'blue']);
  } finally {
    await server.close();
  }
});

test('removing a ws.handler mock cancels what its listener awaits, and ends the real connection at once', async () => {
  const upstream = await upstreamServer();
  const server = new TarnwhiskServer();
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const types = [];
  let client;
  const handler = wsNamespace.handler(`${upstream.url}/held`, async (event) => {
    types.push(event.type);
    if (event.type === 'connection') {
      client = event.client;
      event.server.connect();
    }
    if (event.type === 'server-open') client.send('ready');
    // Answered after the removal: `false` would pass the message on to the real server.
    if (event.type === 'message') return held;
    return true;
  });
  const id = handler.id;
  server.use([handler]);
  const url = await server.listen();
  try {
    let opened;
    const closed = new Promise((resolve, reject) => {
      const socket = new WebSocket(`${url.replace('http://', 'ws://')}/held`, { headers: { host: new URL(upstream.url).host } });
      socket.on('message', () => {
        opened = true;
        socket.send('late');
      });
      socket.on('close', (code) => resolve(code));
      socket.on('error', reject);
    });
    for (let i = 0; i < 300 && !types.includes('message'); ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.ok(opened && types.includes('message'));
    assert.equal(server.removeMock(id), true);
    assert.equal(await closed, 1001);
    for (let i = 0; i < 100 && upstream.closes.length < 1; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(upstream.closes.length, 1);
    release(false);
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual(upstream.heard, []);
    assert.ok(!types.includes('close'));
  } finally {
    release(true);
    await server.close();
    upstream.server.clients.forEach((socket) => socket.terminate());
    upstream.server.close();
  }
});

test('a ws.handler with a link URL relays to the real server, and its listener may reconnect', async () => {
  const upstream = await upstreamServer();
  const server = new TarnwhiskServer();
  const types = [];
  let real;
  // The link URL is the host criterion too: the client reaches the mock with a Host header that names it.
  server.use([
    wsNamespace.handler(`${upstream.url}/feed`, async (event) => {
      types.push(event.type);
      if (event.type === 'connection') {
        real = event.server;
        real.connect();
      }
      if (event.type === 'message' && event.data === 'again') {
        real.connect();
        return true;
      }
      // The first real connection ends: the client stays.
      return event.type === 'server-close';
    }),
  ]);
  const url = await server.listen();
  const host = new URL(upstream.url).host;
  try {
    const seen = await new Promise((resolve, reject) => {
      const socket = new WebSocket(`${url.replace('http://', 'ws://')}/feed`, { headers: { host } });
      const messages = [];
      socket.on('message', (data) => {
        messages.push(data.toString());
        if (messages.length === 1) socket.send('one');
        if (messages.length === 2) {
          socket.send('quit');
          setTimeout(() => socket.send('again'), 100);
        }
        if (messages.length === 3) socket.close();
      });
      socket.on('close', (code) => resolve({ messages, code }));
      socket.on('error', reject);
    });
    assert.deepEqual(seen.messages, ['hello from upstream', 'upstream got one', 'hello from upstream']);
    // The listener hears of the client's close once the client has seen the connection end.
    for (let i = 0; i < 100 && types.at(-1) !== 'close'; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.deepEqual(types, [
      'connection', 'server-open', 'server-message', 'message', 'server-message', 'message', 'server-close',
      'message', 'server-open', 'server-message', 'close',
    ]);
    // The upstream handshake carries the five headers and nothing of the client's request.
    assert.deepEqual(Object.keys(upstream.seen[0]).sort(), [
      'connection', 'host', 'sec-websocket-key', 'sec-websocket-version', 'upgrade',
    ]);
  } finally {
    await server.close();
    upstream.server.close();
  }
});

// Waits until `amount()` has stopped changing, and gives what it settled at.
async function settled(amount) {
  let last = -1;
  while (amount() !== last) {
    last = amount();
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  return last;
}

// Waits until `done()` holds, for as long as `progress()` keeps changing, and gives whether it holds: what stops short
// for ten seconds is stuck. A slow machine passes many megabytes through a relay slowly, but steadily.
async function whileMoving(done, progress = () => 0) {
  for (let still = 0, last = progress(); !done() && still < 1000; ++still) {
    await new Promise((resolve) => setTimeout(resolve, 10));
    if (progress() !== last) [still, last] = [0, progress()];
  }
  return done();
}

test('a ws.handler relay holds back each end while the other does not read, then passes everything on in order', async () => {
  const real = new WebSocketServer({ port: 0, host: '127.0.0.1' });
  await new Promise((resolve) => real.once('listening', resolve));
  const realUrl = `ws://127.0.0.1:${real.address().port}`;
  let peer;
  const heard = [];
  real.on('connection', (socket) => {
    peer = socket;
    socket.on('message', (data) => heard.push(data.toString()));
  });
  const { server, ws } = await serving([]);
  server.use([
    wsNamespace.handler(`${realUrl}/relay`, async (event) => {
      if (event.type === 'connection') event.server.connect();
      return false;
    }),
  ]);
  // More than the systems' buffers of both connections hold on loopback.
  const count = 8000;
  const message = (i) => `${i}:`.padEnd(16 * 1024, '.');
  const expected = Array.from({ length: count }, (_, i) => message(i));
  const until = async (done, progress) => assert.ok(await whileMoving(done, progress));
  const socket = new WebSocket(`${ws}/relay`, { headers: { host: new URL(realUrl).host } });
  const received = [];
  socket.on('message', (data) => received.push(data.toString()));
  try {
    await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
    await until(() => peer !== undefined);

    // While `to` does not read, the relay stops reading `from`, whose writes wait on its own side; then all arrive.
    const heldBack = async (from, to, arrived) => {
      to.pause();
      for (const payload of expected) from.send(payload);
      assert.ok((await settled(() => from.bufferedAmount)) > 0);
      to.resume();
      await until(() => arrived.length === count, () => arrived.length);
      assert.ok(arrived.every((payload, i) => payload === expected[i]));
    };
    await heldBack(peer, socket, received);
    await heldBack(socket, peer, heard);
  } finally {
    socket.terminate();
    await server.close();
    real.close();
  }
});

test('commands queued by the listener go before the next client message, and server.close() frees the slot', async () => {
  const upstream = await upstreamServer();
  const server = new TarnwhiskServer();
  const types = [];
  let real;
  server.use([
    wsNamespace.handler(`${upstream.url}/again`, async (event) => {
      types.push(event.type);
      if (event.type === 'connection') {
        real = event.server;
        // The client's first message is queued by now; the connect still goes first.
        await new Promise((resolve) => setTimeout(resolve, 50));
        real.connect();
      }
      if (event.type === 'server-open' && upstream.seen.length === 1) {
        real.close();
        real.connect();
      }
      return event.type !== 'message';
    }),
  ]);
  const url = await server.listen();
  try {
    const socket = new WebSocket(`${url.replace('http://', 'ws://')}/again`, {
      headers: { host: new URL(upstream.url).host },
    });
    socket.on('open', () => socket.send('first'));
    // The forwarded message may reach the real server a moment after the listener hears of the second opening.
    const opened = () => types.filter((type) => type === 'server-open').length;
    for (let i = 0; i < 300 && (opened() < 2 || upstream.heard.length === 0); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    socket.close();
    assert.deepEqual(upstream.heard, ['first']);
    assert.equal(upstream.seen.length, 2);
    // Closing the real server reports nothing.
    assert.ok(!types.includes('server-close'));
  } finally {
    await server.close();
    upstream.server.close();
  }
});

test('server.close() reports no server-close, also while a real server that reads nothing holds up what was sent', async () => {
  const real = new WebSocketServer({ port: 0, host: '127.0.0.1' });
  await new Promise((resolve) => real.once('listening', resolve));
  const realUrl = `ws://127.0.0.1:${real.address().port}`;
  real.on('connection', (socket) => socket._socket.pause());
  const server = new TarnwhiskServer();
  const types = [];
  let handle;
  server.use([
    wsNamespace.handler(`${realUrl}/stuck`, async (event) => {
      types.push(event.type);
      if (event.type === 'connection') {
        handle = event.server;
        handle.connect();
      }
      if (event.type === 'server-open') {
        // More than the systems' buffers take, so that the close comes while a write waits.
        for (let i = 0; i < 8; ++i) handle.send(Buffer.alloc(1 << 20, i));
        handle.close();
      }
      return false;
    }),
  ]);
  const url = await server.listen();
  try {
    const socket = new WebSocket(`${url.replace('http://', 'ws://')}/stuck`, { headers: { host: new URL(realUrl).host } });
    let closed = null;
    socket.on('close', (code) => (closed = code));
    await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
    for (let i = 0; i < 300 && !types.includes('server-open'); ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    // The real connection is dropped two seconds on; its end is not the listener's to hear.
    await new Promise((resolve) => setTimeout(resolve, 2500));
    assert.deepEqual(types, ['connection', 'server-open']);
    assert.equal(closed, null);
    socket.terminate();
  } finally {
    await server.close();
    real.close();
  }
});

test('matchWsConnections lists the WebSocket mocks a URL would reach, scripted and handler-driven', async () => {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'scripted', priority: 200, match: { url: '/chat' }, ws: { echo: true } });
  await server.addMock({ id: 'events', match: { url: '/chat' }, sse: { events: ['x'] } });
  await server.addMock({ id: 'plain', match: { url: '/chat' } });
  await server.addMock({ id: 'authorized', match: { url: '/chat', headers: { authorization: 'x' } }, ws: { echo: true } });
  const handlers = ['/rooms/:name', 'ws://10.0.0.5:9000/feed', '/proxy?to=ws://10.0.0.5/feed'].map((url) =>
    wsNamespace.handler(url, async () => true),
  );
  // A handler's id goes with its mock when a server takes it.
  const [room, remote, query] = handlers.map((handler) => ({ id: handler.id }));
  server.use(handlers);
  const ids = (url) => server.matchWsConnections(url).map((match) => match.mockId);

  assert.deepEqual(ids('ws://localhost:3000/chat?room=1'), ['scripted']);
  assert.deepEqual(ids('/chat'), ['scripted']);
  assert.deepEqual(server.matchWsConnections('/rooms/blue'), [{ mockId: room.id, params: { name: 'blue' } }]);
  assert.deepEqual(ids('ws://10.0.0.5:9000/feed'), [remote.id]);
  assert.deepEqual(ids('http://10.0.0.5:9000/feed'), [remote.id]);
  assert.deepEqual(ids('ws://10.0.0.6:9000/feed'), []);
  // Only a leading scheme is rewritten: the query keeps its URL.
  assert.deepEqual(ids('/proxy?to=ws://10.0.0.5/feed'), [query.id]);
  assert.deepEqual(ids('ws://localhost:3000'), []);
  // An authority is read as a handshake's: user information, a host or an address in brackets, and a port.
  for (const url of ['ws://[::1]:3000/chat', 'ws://[v1.fe]/chat', 'ws://user:pw@h:1/chat', 'ws://h:/chat', 'ws://h%41/chat']) {
    assert.deepEqual(ids(url), ['scripted'], url);
  }
  for (const url of ['', '/a b', 'ws://[bad/chat', 'ws://[::1/chat', 'ws://[::1]x/chat', 'ws://[::g]/chat', 'ws://h:port/chat', 'ws://h:65536/chat', 'ws://h%4/chat', 'ws://a@b@c/chat', 'ws://h^/chat', 'h:port']) {
    assert.throws(() => server.matchWsConnections(url), { message: /^Invalid WebSocket URL: /, code: 'GenericFailure' }, url);
  }
  // Listing counts nothing.
  assert.equal(server.matchCount('scripted'), 0);
});

// An event-stream server on a free port whose answers `respond(request, response)` writes.
async function eventServer(respond) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.headers);
    respond(request, response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, url: `http://127.0.0.1:${server.address().port}` };
}

test('a relayed event stream passes the upstream messages on, reconnecting with the last id', async () => {
  const gone = [];
  let streams = 0;
  const upstream = await eventServer((request, response) => {
    if (request.url === '/missing') {
      response.writeHead(404, { 'content-type': 'text/html' });
      return response.end('no');
    }
    if (request.url.startsWith('/status/')) {
      response.writeHead(Number(request.url.slice(8)), { 'content-type': 'text/plain' });
      return response.end();
    }
    response.writeHead(200, { 'content-type': 'text/event-stream; charset=utf-8' });
    response.on('close', () => gone.push(request.url));
    if (request.url === '/idle') return response.write(': hello\n\n');
    if (request.url === '/early') {
      response.writeEarlyHints({ link: '</a.css>; rel=preload' });
      return response.write('data: after hints\n\n');
    }
    if (++streams === 1) {
      // A line break and a character split between writes, comments and lone names: all read as one stream.
      response.write('data: a\r');
      response.write('\ndata: b\r\n\r\nid: 7\n\n: ping\n\nevent: x\n\nretry: 0\n\ndata: ');
      response.write(Buffer.from([0xc3]));
      response.end(Buffer.concat([Buffer.from([0xa9]), Buffer.from('\n\n')]));
      return;
    }
    response.write('data: again\n\n');
  });
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'relay', match: { url: '/relay' }, sse: { upstream: `${upstream.url}/stream` } });
  await server.addMock({ id: 'missing', match: { url: '/missing' }, sse: { upstream: `${upstream.url}/missing` } });
  await server.addMock({ id: 'down', match: { url: '/down' }, sse: { upstream: 'http://127.0.0.1:1/x' } });
  await server.addMock({ id: 'idle', match: { url: '/idle' }, sse: { upstream: `${upstream.url}/idle` } });
  await server.addMock({ id: 'early', match: { url: '/early' }, sse: { upstream: `${upstream.url}/early` } });
  const url = await server.listen();
  try {
    const missing = await get(`${url}/missing`);
    assert.equal(missing.status, 502);
    assert.equal(missing.body, `sse upstream ${upstream.url}/missing responded 404 Not Found (text/html)`);
    const down = await get(`${url}/down`);
    assert.equal(down.status, 502);
    assert.match(down.body, /^sse upstream connect to http:\/\/127\.0\.0\.1:1\/x failed: /);

    // Removed once the second connection's message has come through, the relay ends cleanly.
    const relayed = await readStream(`${url}/relay`, (body) => {
      if (body.includes('data:again')) server.removeMock('relay');
      return false;
    });
    assert.equal(relayed.headers.connection, 'keep-alive');
    assert.equal(relayed.body, 'data:a\ndata:b\n\nid:7\ndata:\n\nretry:0\n\ndata:é\n\ndata:again\n\n');
    const [first, second] = upstream.requests.filter((headers) => headers.accept === 'text/event-stream').slice(1);
    assert.equal(first['last-event-id'], undefined);
    assert.equal(second['last-event-id'], '7');

    // The reason phrase is the registry's, whatever other tables call the code.
    const reasons = { 425: 'Too Early', 444: '<unknown status code>', 499: '<unknown status code>', 599: '<unknown status code>' };
    for (const [status, reason] of Object.entries(reasons)) {
      await server.addMock({ id: `s${status}`, match: { url: `/s${status}` }, sse: { upstream: `${upstream.url}/status/${status}` } });
      const refused = await get(`${url}/s${status}`);
      assert.equal(refused.body, `sse upstream ${upstream.url}/status/${status} responded ${status} ${reason} (text/plain)`);
    }

    // An interim answer before the upstream's own is passed over.
    const early = await readStream(`${url}/early`, (body) => body.includes('\n\n'));
    assert.equal(early.status, 200);
    assert.equal(early.body, 'data:after hints\n\n');

    // A client that leaves an idle relay takes its upstream connection with it.
    await new Promise((resolve) => {
      http.get(`${url}/idle`, (response) => {
        response.once('data', () => {
          response.destroy();
          resolve();
        });
        // The upstream's comment is not relayed; the head alone shows the relay is open.
        setTimeout(() => {
          response.destroy();
          resolve();
        }, 100);
      });
    });
    const idleGone = () => gone.filter((path) => path === '/idle').length;
    for (let i = 0; i < 100 && idleGone() < 1; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(idleGone(), 1);

    // The same over HTTP/2.
    const session = http2.connect(url);
    const stream = session.request({ ':path': '/idle' });
    await new Promise((resolve) => stream.once('response', resolve));
    session.destroy();
    for (let i = 0; i < 100 && idleGone() < 2; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(idleGone(), 2);
  } finally {
    await server.close();
    upstream.server.close();
    upstream.server.closeAllConnections();
  }
});

// A self-signed certificate for 127.0.0.1, made for the test; no built-in root trusts it.
function selfSigned() {
  const directory = mkdtempSync(join(tmpdir(), 'tls-'));
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', join(directory, 'key.pem'), '-out', join(directory, 'cert.pem'),
  ], { stdio: 'ignore' });
  return { key: readFileSync(join(directory, 'key.pem')), cert: readFileSync(join(directory, 'cert.pem')) };
}

test('relays over TLS refuse an upstream whose certificate no built-in root signed', async () => {
  const credentials = selfSigned();
  const secure = https.createServer(credentials, (request, response) => {
    response.writeHead(200, { 'content-type': 'text/event-stream' });
    response.end('data: trusted?\n\n');
  });
  const sockets = new WebSocketServer({ server: secure });
  await new Promise((resolve) => secure.listen(0, '127.0.0.1', resolve));
  const origin = `127.0.0.1:${secure.address().port}`;
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'secure', match: { url: '/secure' }, sse: { upstream: `https://${origin}/events` } });
  const events = [];
  server.use([
    wsNamespace.handler(`wss://${origin}/socket`, async (event) => {
      events.push(event.type === 'server-error' ? event.message : event.type);
      if (event.type === 'connection') event.server.connect();
      return true;
    }),
  ]);
  const url = await server.listen();
  try {
    const refused = await get(`${url}/secure`);
    assert.equal(refused.status, 502);
    assert.match(refused.body, new RegExp(`^sse upstream connect to https://${origin}/events failed: .*certificate`));

    const socket = new WebSocket(`${url.replace('http://', 'ws://')}/socket`, { headers: { host: origin } });
    await new Promise((resolve) => socket.on('open', resolve));
    for (let i = 0; i < 200 && events.length < 2; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    socket.close();
    assert.deepEqual(events.slice(0, 2), ['connection', `connect to wss://${origin}/socket failed`]);
  } finally {
    await server.close();
    sockets.close();
    secure.close();
  }
});

test('a WebSocket script with an upstream forwards what no rule answers and relays what the upstream sends', async () => {
  const upstream = await upstreamServer();
  const { server, ws } = await serving([
    {
      id: 'proxied',
      match: { url: '/proxied' },
      ws: {
        upstream: `${upstream.url}/up`,
        on_message: [
          { match: { exact: 'local' }, actions: [{ send: 'answered here' }] },
          { match: { exact: 'both' }, actions: [{ send: 'here too' }, 'forward'] },
        ],
      },
    },
    { id: 'unreachable', match: { url: '/unreachable' }, ws: { upstream: 'ws://127.0.0.1:1/x', echo: true } },
  ]);
  try {
    const seen = await new Promise((resolve, reject) => {
      const socket = new WebSocket(`${ws}/proxied`);
      const messages = [];
      socket.on('message', (data) => {
        messages.push(data.toString());
        if (messages.length === 1) {
          socket.send('local');
          socket.send('both');
          socket.send('plain');
        }
        if (messages.length === 5) {
          // The upstream goes; the session stays, and what no rule answers is dropped.
          socket.send('quit');
          setTimeout(() => socket.send('after the upstream'), 100);
          setTimeout(() => socket.send('local'), 150);
        }
        if (messages.length === 6) socket.close();
      });
      socket.on('close', () => resolve(messages));
      socket.on('error', reject);
    });
    assert.deepEqual(seen, [
      'hello from upstream', 'answered here', 'here too', 'upstream got both', 'upstream got plain', 'answered here',
    ]);
    // The upstream heard nothing of the client's request but its path.
    assert.equal(upstream.seen.length, 1);

    // An upstream that cannot be reached leaves the script as if it had none.
    const alone = await converse(`${ws}/unreachable`, {
      onOpen(socket) {
        socket.on('message', () => socket.close());
        socket.send('echo');
      },
    });
    assert.deepEqual(alone.messages, ['echo']);

    // The client's close closes the upstream with a Close frame of no code.
    await converse(`${ws}/proxied`, { onOpen: (socket) => socket.on('message', () => socket.close()) });
    while (upstream.closes.length < 2) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(upstream.closes[1], 1005);
  } finally {
    await server.close();
    upstream.server.close();
  }
});

// A real WebSocket server whose connections go to `onConnection`, behind a scripted relay and a ws.handler relay:
// `relays` holds the path and the headers that reach each.
async function relaying(onConnection) {
  const real = new WebSocketServer({ port: 0, host: '127.0.0.1' });
  await new Promise((resolve) => real.once('listening', resolve));
  real.on('connection', (socket) => onConnection(socket));
  const realUrl = `ws://127.0.0.1:${real.address().port}`;
  const { server, ws } = await serving([{ id: 'piped', match: { url: '/piped' }, ws: { upstream: `${realUrl}/` } }]);
  server.use([
    wsNamespace.handler(`${realUrl}/handled`, async (event) => {
      if (event.type === 'connection') event.server.connect();
      return false;
    }),
  ]);
  return { real, server, ws, relays: [['/piped', {}], ['/handled', { host: new URL(realUrl).host }]] };
}

test('a scripted relay and a ws.handler relay pass on to an upstream that reads only while it can write, without stalling', async () => {
  // An echo through a stream pipe stops reading while what it echoes is not read.
  const { real, server, ws, relays } = await relaying((socket) => {
    const duplex = createWebSocketStream(socket);
    duplex.pipe(duplex);
  });
  const count = 4000;
  const message = (i) => `${i}:`.padEnd(16 * 1024, '.');
  const expected = Array.from({ length: count }, (_, i) => message(i)).join('');
  const sockets = [];
  try {
    for (const [path, headers] of relays) {
      const socket = new WebSocket(`${ws}${path}`, { headers });
      sockets.push(socket);
      let received = '';
      socket.on('message', (data) => (received += data.toString()));
      await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
      for (let i = 0; i < count; ++i) socket.send(message(i));
      for (let i = 0; i < 1000 && received.length < expected.length; ++i) {
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      // A pipe may join or cut messages as it reads them; every byte comes back, in order.
      assert.ok(received === expected, `${path}: ${received.length} of ${expected.length} bytes came back in order`);
    }
  } finally {
    sockets.forEach((socket) => socket.terminate());
    await server.close();
    real.close();
  }
});

// One end of a WebSocket driven as Node's stream.pipeline drives a duplex: it sends `count` messages of `size` bytes
// and reads what comes. A `draining` end reads only while its own writes drain, as a pipe into another stream does.
// Each end keeps its side open until it has read the other's messages, or, `hasty`, closes once it has sent its own,
// and gives the digest of what it read.
function pipedEnd(socket, { count, size, draining = false, hasty = false }) {
  const duplex = createWebSocketStream(socket);
  const digest = createHash('sha256');
  let read = 0;
  let readAll;
  const done = new Promise((resolve) => (readAll = resolve));
  async function* messages() {
    for (let i = 0; i < count; ++i) yield Buffer.alloc(size, i % 251);
    if (!hasty) await done;
  }
  const sink = new Writable({
    write(chunk, _encoding, next) {
      digest.update(chunk);
      read += chunk.length;
      if (read === count * size) readAll();
      if (draining && duplex.writableNeedDrain) duplex.once('drain', () => next());
      else next();
    },
  });
  pipeline(Readable.from(messages()), duplex, sink, () => {});
  return { done: done.then(() => digest.digest('hex')), messagesRead: () => read / size };
}

test('both relays pass each direction on as fast as its own reader takes it, whichever end reads only while it can write', async () => {
  let arrived;
  const { real, server, ws, relays } = await relaying((socket) => arrived(socket));
  // What a stalled relay gives: nothing, after a while.
  const inTime = async (promise) => {
    let timer;
    const stalled = new Promise((resolve) => (timer = setTimeout(resolve, 15_000)));
    const settled = await Promise.race([promise, stalled]);
    clearTimeout(timer);
    return settled;
  };
  const expected = (count, size) => {
    const digest = createHash('sha256');
    for (let i = 0; i < count; ++i) digest.update(Buffer.alloc(size, i % 251));
    return digest.digest('hex');
  };
  try {
    for (const [path, headers] of relays) {
      // More than the systems' buffers of both connections hold, in many messages or in a few large ones.
      for (const [count, size] of [[300, 64 * 1024], [3, 8 * 1024 * 1024]]) {
        for (const drainingEnd of ['client', 'upstream']) {
          const upstreamEnd = new Promise((resolve) => {
            arrived = (socket) => resolve(pipedEnd(socket, { count, size, draining: drainingEnd === 'upstream' }));
          });
          const socket = new WebSocket(`${ws}${path}`, { headers });
          await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
          const ends = { client: pipedEnd(socket, { count, size, draining: drainingEnd === 'client' }), upstream: await upstreamEnd };
          const digests = await inTime(Promise.all([ends.client.done, ends.upstream.done]));
          const what = `${path}, ${count} × ${size} B, the ${drainingEnd} draining: the client read ` +
            `${ends.client.messagesRead()}, the upstream ${ends.upstream.messagesRead()} of ${count}`;
          assert.deepEqual(digests, [expected(count, size), expected(count, size)], what);
          socket.terminate();
        }
      }
      // A client that closes once it has sent all, while the upstream still sends: the upstream gets everything.
      const upstreamEnd = new Promise((resolve) => (arrived = (socket) => resolve(pipedEnd(socket, { count: 300, size: 65536 }))));
      const socket = new WebSocket(`${ws}${path}`, { headers });
      await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
      pipedEnd(socket, { count: 300, size: 65536, hasty: true });
      const upstream = await upstreamEnd;
      assert.equal(await inTime(upstream.done), expected(300, 65536), `${path}: ${upstream.messagesRead()} of 300`);
    }
  } finally {
    await server.close();
    real.close();
  }
});

test('both relays hand an upstream that reads slowly all a client sent before it closed, while the upstream talks on', async () => {
  let arrived;
  const { real, server, ws, relays } = await relaying((socket) => arrived(socket));
  // Taking one message every quarter of a second, the upstream needs longer for them than a closing end waits on a
  // peer that takes nothing; what it sends meanwhile is never read once the client has gone.
  const count = 12;
  const size = 64 * 1024;
  try {
    for (const [path, headers] of relays) {
      const upstreamRead = new Promise((resolve) => {
        arrived = (socket) => {
          let read = 0;
          const talk = setInterval(() => socket.bufferedAmount < 1 << 20 && socket.send(Buffer.alloc(size)), 2);
          socket.on('close', () => clearInterval(talk));
          const sink = new Writable({
            highWaterMark: 1,
            write(chunk, _encoding, next) {
              read += chunk.length;
              setTimeout(next, 250);
            },
          });
          pipeline(createWebSocketStream(socket), sink, () => resolve(read / size));
        };
      });
      const socket = new WebSocket(`${ws}${path}`, { headers });
      await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
      for (let i = 0; i < count; ++i) socket.send(Buffer.alloc(size, i));
      socket.close();
      assert.equal(await upstreamRead, count, path);
    }
  } finally {
    await server.close();
    real.close();
  }
});

test('removing a relaying mock ends its connection to an upstream that reads nothing of what it was sent', async () => {
  const real = new WebSocketServer({ port: 0, host: '127.0.0.1' });
  await new Promise((resolve) => real.once('listening', resolve));
  const realUrl = `ws://127.0.0.1:${real.address().port}`;
  let peer;
  let gone = false;
  real.on('connection', (socket) => {
    peer = socket;
    gone = false;
    socket._socket.pause();
    socket.on('close', () => (gone = true));
  });
  const { server, ws } = await serving([]);
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  for (const [id, path, headers] of [
    ['deaf', '/deaf', {}],
    [null, '/handled', { host: new URL(realUrl).host }],
  ]) {
    if (id) {
      await server.addMock({ id, match: { url: path }, ws: { upstream: `${realUrl}/` } });
    } else {
      server.use([
        wsNamespace.handler(`${realUrl}/handled`, async (event) => {
          if (event.type === 'connection') event.server.connect();
          return false;
        }),
      ]);
    }
    peer = undefined;
    const socket = new WebSocket(`${ws}${path}`, { headers });
    socket.on('error', () => {});
    try {
      await new Promise((resolve) => socket.on('open', resolve));
      for (let i = 0; i < 100 && !peer; ++i) await wait(10);
      // More than the systems' buffers hold, so that the relay's writes to the upstream wait.
      for (let i = 0; i < 2000; ++i) socket.send('x'.repeat(16 * 1024));
      await wait(500);
      if (id) await server.removeMock(id);
      else server.resetHandlers();
      // A paused socket learns that its peer has gone only when a write fails. The relay lets go of the upstream a
      // moment after the client, which it no longer reads either.
      for (let i = 0; i < 800 && !gone; ++i) {
        peer.send('still there?');
        await wait(10);
      }
      assert.ok(gone, path);
    } finally {
      socket.terminate();
    }
  }
  await server.close();
  real.close();
});

test('a dial to an upstream that never answers ends with its session, on removal or when the client leaves', async () => {
  const accepted = [];
  const ended = [];
  const silent = net.createServer((socket) => {
    accepted.push(socket);
    // Read, so that the end of the stream is seen.
    socket.resume();
    socket.on('close', () => ended.push(socket));
  });
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const upstream = `ws://127.0.0.1:${silent.address().port}`;
  const { server, ws } = await serving([
    { id: 'stuck', match: { url: '/stuck' }, ws: { upstream: `${upstream}/`, echo: true } },
  ]);
  const types = [];
  server.use([
    wsNamespace.handler(`${upstream}/driven`, async (event) => {
      types.push(event.type);
      if (event.type === 'connection') event.server.connect();
      return true;
    }),
  ]);
  const until = async (done) => {
    for (let i = 0; i < 300 && !done(); ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.ok(done());
  };
  try {
    let opened = false;
    const closed = converse(`${ws}/stuck`, { onOpen: () => (opened = true) });
    await until(() => opened && accepted.length === 1);
    assert.equal(server.removeMock('stuck'), true);
    assert.equal((await closed).code, 1001);
    // The upstream's connection is let go of too.
    await until(() => ended.length === 1);

    const socket = new WebSocket(`${ws}/driven`, { headers: { host: new URL(upstream).host } });
    await new Promise((resolve) => socket.on('open', resolve));
    await until(() => accepted.length === 2);
    socket.close();
    await until(() => ended.length === 2 && types.at(-1) === 'close');
    // The given-up dial may be reported before the close; it never opens.
    assert.deepEqual(types.filter((type) => type !== 'server-error'), ['connection', 'close']);

    // A scripted session and a relayed event stream whose client leaves while they dial give the dial up.
    await server.addMock({ id: 'stuck', match: { url: '/stuck' }, ws: { upstream: `${upstream}/`, echo: true } });
    await server.addMock({ id: 'events', match: { url: '/events' }, sse: { upstream: `http://127.0.0.1:${silent.address().port}/` } });
    const leaving = new WebSocket(`${ws}/stuck`);
    await new Promise((resolve) => leaving.on('open', resolve));
    await until(() => accepted.length === 3);
    leaving.terminate();
    await until(() => ended.length === 3);
    const request = http.get(`${ws.replace('ws://', 'http://')}/events`).on('error', () => {});
    await until(() => accepted.length === 4);
    request.destroy();
    await until(() => ended.length === 4);
  } finally {
    await server.close();
    accepted.forEach((socket) => socket.destroy());
    silent.close();
  }
});
