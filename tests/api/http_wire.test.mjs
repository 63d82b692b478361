// The HTTP/1.1 connection as raw clients meet it: requests split anywhere, pipelined answers that do not wait for
// one another, and answers before a close that arrive whole.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import net from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, http, HttpResponse } = createRequire(import.meta.url)(packageMain);

const BIG = 4 * 1024 * 1024;

const server = new TarnwhiskServer();
await server.addMock({
  id: 'echo',
  match: { url: 'prefix:/echo' },
  response: {
    template: '{{ method }} {{ path }} {{ body | default(value="-") }} {{ headers.t | default(value="-") }}',
  },
});
await server.addMock({ id: 'fast', match: { url: '/fast' }, response: { body: 'fast' } });
await server.addMock({ id: 'delayed', delay: '1500ms', match: { url: '/delayed' }, response: { body: 'delayed' } });
await server.addMock({ id: 'big', match: { url: '/big' }, response: { body: 'b'.repeat(BIG) } });
server.use([
  http.get('/late', async () => {
    await sleep(2000);
    return HttpResponse.text('late');
  }),
  http.get('/never', () => new Promise(() => {})),
]);
const port = Number(new URL(await server.listen()).port);

// The complete answers at the start of `bytes` (a Buffer), each with its status, lower-case headers and body as text.
function answers(bytes) {
  const found = [];
  let at = 0;
  for (;;) {
    const headEnd = bytes.indexOf('\r\n\r\n', at);
    if (headEnd < 0) break;
    const [statusLine, ...lines] = bytes.subarray(at, headEnd).toString('latin1').split('\r\n');
    const fields = lines.map((line) => line.split(': '));
    const headers = Object.fromEntries(fields.map(([name, value]) => [name.toLowerCase(), value]));
    const length = Number(headers['content-length'] ?? 0);
    if (bytes.length < headEnd + 4 + length) break;
    const body = bytes.subarray(headEnd + 4, headEnd + 4 + length).toString();
    found.push({ status: Number(statusLine.split(' ')[1]), headers, body });
    at = headEnd + 4 + length;
  }
  return found;
}

// Writes each of `pieces` in turn, a moment apart so that the server reads them apart, and resolves with all that the
// server sent until it closed, and the error the connection ended with, if any. With `readAfterMs`, the client reads
// nothing for that long, as a slow one would.
function exchange(pieces, { gapMs = 5, readAfterMs = 0 } = {}) {
  return new Promise((resolve) => {
    const chunks = [];
    let failure = null;
    const socket = net.connect(port, '127.0.0.1', async () => {
      if (readAfterMs > 0) {
        socket.pause();
        setTimeout(() => socket.resume(), readAfterMs);
      }
      for (const [index, piece] of pieces.entries()) {
        if (index > 0) await sleep(gapMs);
        socket.write(piece);
      }
    });
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', (error) => (failure = error));
    socket.on('close', () => resolve({ bytes: Buffer.concat(chunks), failure }));
  });
}

const PIPELINE = [
  'POST /echo/sized HTTP/1.1\r\nhost: test\r\ncontent-length: 5\r\n\r\nhello',
  'POST /echo/chunked HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n',
  '3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nt: trailer\r\n\r\n\r\n',
  'GET /echo/bare HTTP/1.0\r\nconnection: keep-alive\r\n\r\n',
  'GET /echo/last HTTP/1.1\r\nconnection: close\r\n\r\n',
].join('');
// Trailers are dropped, not taken for headers; the empty line after the chunked body is passed over.
const EXPECTED = ['POST /echo/sized hello -', 'POST /echo/chunked abcde -', 'GET /echo/bare - -', 'GET /echo/last - -'];

test('a pipeline split into two writes at any byte, or typed line by line, gets every answer in order', async () => {
  const splits = [];
  for (let at = 1; at < PIPELINE.length; ++at) splits.push([PIPELINE.slice(0, at), PIPELINE.slice(at)]);
  const typed = PIPELINE.split(/(?<=\n)/);
  // A person at a terminal: the blank line that ends the head comes on its own.
  const terminal = ['GET /echo/typed HTTP/1.0\r\n', '\r\n'];
  const cases = [...splits, typed, terminal];
  for (let first = 0; first < cases.length; first += 16) {
    const batch = cases.slice(first, first + 16);
    const outcomes = await Promise.all(batch.map((pieces) => exchange(pieces)));
    for (const [index, { bytes, failure }] of outcomes.entries()) {
      const pieces = batch[index];
      const expected = pieces === terminal ? ['GET /echo/typed - -'] : EXPECTED;
      assert.equal(failure, null, JSON.stringify(pieces));
      assert.deepEqual(answers(bytes).map((answer) => answer.body), expected, JSON.stringify(pieces));
    }
  }
});

test('an answer that is ready goes out without waiting for the answer to a later request', async () => {
  for (const slow of ['/delayed', '/late', '/never']) {
    const socket = net.connect(port, '127.0.0.1');
    socket.write(`GET /fast HTTP/1.1\r\n\r\nGET ${slow} HTTP/1.1\r\n\r\n`);
    // The first answer arrives alone: held back, it would come with the second one, or never.
    const first = await new Promise((resolve) => {
      let bytes = Buffer.alloc(0);
      socket.on('data', (chunk) => {
        bytes = Buffer.concat([bytes, chunk]);
        if (answers(bytes).length > 0) resolve(bytes);
      });
    });
    assert.deepEqual(answers(first).map((answer) => answer.body), ['fast'], slow);
    socket.destroy();
  }
});

test('an answer before a close arrives whole, while the client has sent more that is never read', async () => {
  // The extra bytes come after the server has read the request, so they stay unread.
  const cases = {
    'connection: close, then a pipelined request': [
      'GET /big HTTP/1.1\r\nconnection: close\r\n\r\n',
      'GET /fast HTTP/1.1\r\n\r\n',
    ],
    'HTTP/1.0, then a pipelined request': ['GET /big HTTP/1.0\r\n\r\n', 'GET /fast HTTP/1.0\r\n\r\n'],
    'connection: close, then the empty line a client may send after a body': [
      'POST /big HTTP/1.1\r\nconnection: close\r\ncontent-length: 2\r\n\r\nab',
      '\r\n',
    ],
    'HTTP/1.0, then the empty line after a body': ['POST /big HTTP/1.0\r\ncontent-length: 2\r\n\r\nab', '\r\n'],
  };
  const outcomes = await Promise.all(Object.values(cases).map((pieces) => exchange(pieces, { readAfterMs: 300 })));
  for (const [index, { bytes, failure }] of outcomes.entries()) {
    const name = Object.keys(cases)[index];
    assert.equal(failure, null, name);
    const received = answers(bytes);
    assert.equal(received.length, 1, name);
    assert.equal(received[0].headers.connection, 'close', name);
    assert.equal(received[0].body.length, BIG, name);
  }
});

test('a client that keeps sending after an answer that closes is dropped after a moment', async () => {
  // Bytes arrive all the while the server drops what it reads: it stops reading by the clock, not only between reads.
  const clients = Array.from({ length: 8 }, () =>
    new Promise((resolve) => {
      // Half open, as the client keeps writing after the server has ended its side.
      const socket = net.connect({ port, host: '127.0.0.1', allowHalfOpen: true }, () =>
        socket.write('GET /fast HTTP/1.1\r\nconnection: close\r\n\r\n'),
      );
      let answered;
      let bytes = Buffer.alloc(0);
      const trickle = setInterval(() => socket.write('x'.repeat(64)), 1);
      socket.on('data', (chunk) => {
        bytes = Buffer.concat([bytes, chunk]);
        if (answers(bytes).length > 0) answered ??= performance.now();
      });
      socket.on('error', () => {});
      socket.on('close', () => {
        clearInterval(trickle);
        resolve(performance.now() - answered);
      });
      setTimeout(() => socket.destroy(), 5000);
    }),
  );
  for (const after of await Promise.all(clients)) assert.ok(after < 2000, `${after} ms`);
});

test.after(() => server.close());
