// The HTTP/1.1 connection as raw clients meet it: requests split anywhere, pipelined answers that do not wait for
// one another, and answers before a close that arrive whole; and the request bodies of an HTTP/2 connection.

import assert from 'node:assert/strict';
import http2 from 'node:http2';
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
  http.post('/held', async ({ request }) => {
    const size = (await request.arrayBuffer()).byteLength;
    await sleep(200);
    return HttpResponse.text(String(size));
  }),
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
  'POST /echo/chunked HTTP/1.1\r\nhost: test\r\ntransfer-encoding: chunked\r\n\r\n',
  '3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nt: trailer\r\n\r\n\r\n',
  'GET /echo/bare HTTP/1.0\r\nconnection: keep-alive\r\n\r\n',
  'GET /echo/last HTTP/1.1\r\nhost: test\r\nconnection: close\r\n\r\n',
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
    socket.write(`GET /fast HTTP/1.1\r\nhost: test\r\n\r\nGET ${slow} HTTP/1.1\r\nhost: test\r\n\r\n`);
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
      'GET /big HTTP/1.1\r\nhost: test\r\nconnection: close\r\n\r\n',
      'GET /fast HTTP/1.1\r\nhost: test\r\n\r\n',
    ],
    'HTTP/1.0, then a pipelined request': ['GET /big HTTP/1.0\r\n\r\n', 'GET /fast HTTP/1.0\r\n\r\n'],
    'connection: close, then the empty line a client may send after a body': [
      'POST /big HTTP/1.1\r\nhost: test\r\nconnection: close\r\ncontent-length: 2\r\n\r\nab',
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

test('a slow reader that goes on sending after an answer that closes gets all of it, and then its end closes', async () => {
  // The client reads nothing for a second while it sends 512 bytes every 20 ms: pipelined requests, a body the server
  // did not want. Closing with those bytes unread would reset the connection and erase the answer in its buffers.
  const piece = `GET /fast HTTP/1.1\r\nhost: test\r\nx: ${'p'.repeat(470)}\r\n\r\n`;
  const cases = {
    'connection: close, 4 MiB': ['GET /big HTTP/1.1\r\nhost: test\r\nconnection: close\r\n\r\n', piece, 200, BIG],
    'HTTP/1.0, 4 MiB': ['GET /big HTTP/1.0\r\n\r\n', 'x'.repeat(512), 200, BIG],
    'connection: close, 4 bytes': ['GET /fast HTTP/1.1\r\nhost: test\r\nconnection: close\r\n\r\n', piece, 200, 4],
    'a refused request': ['GET /fast HTTP/1.1\r\nhost: test\r\nbad header\r\n\r\n', 'x'.repeat(512), 400, 0],
  };
  const outcomes = await Promise.all(
    Object.values(cases).map(
      ([first, more, , length]) =>
        new Promise((resolve) => {
          let bytes = Buffer.alloc(0);
          let failure = null;
          let ended;
          let trickle;
          const socket = net.connect({ port, host: '127.0.0.1', allowHalfOpen: true }, () => {
            socket.pause();
            socket.write(first);
            trickle = setInterval(() => socket.write(more), 20);
            setTimeout(() => socket.resume(), 1000);
          });
          socket.on('data', (chunk) => {
            bytes = Buffer.concat([bytes, chunk]);
            const [answer] = answers(bytes);
            if (answer?.body.length === length && ended === undefined) {
              // Whole: the client stops sending and ends its side, which the server's close then follows.
              clearInterval(trickle);
              socket.end();
              ended = performance.now();
            }
          });
          socket.on('error', (error) => (failure = error));
          socket.on('close', () => {
            clearInterval(trickle);
            resolve({ bytes, failure, closedAfter: performance.now() - ended });
          });
          setTimeout(() => socket.destroy(), 8000);
        }),
    ),
  );
  for (const [index, { bytes, failure, closedAfter }] of outcomes.entries()) {
    const [name, [, , status, length]] = Object.entries(cases)[index];
    assert.equal(failure, null, name);
    const [answer] = answers(bytes);
    assert.equal(answer.status, status, name);
    assert.equal(answer.body.length, length, name);
    assert.equal(answer.headers.connection, 'close', name);
    assert.ok(closedAfter < 1000, `${name}: closed ${closedAfter} ms after the client's end`);
  }
});

test('heads whose lines end in a bare LF are answered, and what cannot be read is refused at once', async () => {
  const cases = [
    ['GET /echo/lf HTTP/1.1\nhost: x\nconnection: close\n\n', 200, 'GET /echo/lf - -'],
    ['GET /echo/mixed HTTP/1.1\r\nhost: x\nconnection: close\r\n\n', 200, 'GET /echo/mixed - -'],
    ['GET /echo/old HTTP/1.0\n\n', 200, 'GET /echo/old - -'],
    // Trailers are field lines too, and the trailer is not taken for a header; chunk lines are not.
    [
      'POST /echo/chunks HTTP/1.1\nhost: x\ntransfer-encoding: chunked\nconnection: close\n\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nt: 1\n\n',
      200,
      'POST /echo/chunks abcde -',
    ],
    ['POST /fast HTTP/1.1\r\nhost: x\r\ntransfer-encoding: chunked\r\n\r\n2;\nxx\r\n0\r\n\r\n', 400],
    ['POST /fast HTTP/1.1\r\nhost: x\r\ntransfer-encoding: chunked\r\n\r\n2\nxx\r\n0\r\n\r\n', 400],
    ['POST /fast HTTP/1.1\r\nhost: x\r\ntransfer-encoding: chunked\r\n\r\n2\r\nxx\n0\r\n\r\n', 400],
    // HTTP/1.0 needs no host; one with a transfer coding is answered, and its connection then ends.
    ['GET /echo/hostless HTTP/1.0\r\n\r\n', 200, 'GET /echo/hostless - -'],
    [
      'POST /echo/coded HTTP/1.0\r\nconnection: keep-alive\r\ntransfer-encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n',
      200,
      'POST /echo/coded abc -',
    ],
    // Unfinished heads that no more bytes could make readable.
    ['GET /fast HTTP/1.1\rhost: x\r\r', 400],
    ['GET /fast HTTP/1.1\r\nhost: x\r\nx: a\0b', 400],
    ['GET /fast HTTP/1.1 extra', 400],
    ['GET /fast HTTP/1.1\r\nno colon here', 400],
    // Which host is meant must be plain.
    ['GET /fast HTTP/1.1\r\n\r\n', 400],
    ['GET /fast HTTP/1.1\r\nhost: a\r\nhost: b\r\n\r\n', 400],
    ['GET /fast HTTP/1.0\r\nhost: a\r\nhost: a\r\n\r\n', 400],
    ...['a b', 'a/b', 'user@a', 'a:port', 'a:65536', '[::1', '[::1]x', 'a, b', 'caf\xe9'].map((host) => [
      `GET /fast HTTP/1.1\r\nhost: ${host}\r\n\r\n`,
      400,
    ]),
    ...['[::1]:8080', 'a.example:', '', '10.0.0.1'].map((host) => [
      `GET /echo/host HTTP/1.1\r\nhost: ${host}\r\nconnection: close\r\n\r\n`,
      200,
      'GET /echo/host - -',
    ]),
    // An absolute-form target must name a host as a Host line would.
    ['GET http:///fast HTTP/1.1\r\nhost: x\r\n\r\n', 400],
    ['GET http://user@x/fast HTTP/1.1\r\nhost: x\r\n\r\n', 400],
    [`GET /${'a'.repeat(100_000)} HTTP/1.1\r\nhost: x\r\n\r\n`, 414],
    [`GET / HTTP/1.1\r\nhost: x\r\nx: ${'a'.repeat(100_000)}\r\n\r\n`, 431],
  ];
  const outcomes = await Promise.all(
    cases.map(
      ([bytes]) =>
        new Promise((resolve) => {
          const chunks = [];
          const socket = net.connect(port, '127.0.0.1', () => socket.write(bytes));
          socket.on('data', (chunk) => chunks.push(chunk));
          socket.on('error', () => {});
          socket.on('close', () => resolve({ bytes: Buffer.concat(chunks), closed: true }));
          setTimeout(() => {
            resolve({ bytes: Buffer.concat(chunks), closed: false });
            socket.destroy();
          }, 2000);
        }),
    ),
  );
  for (const [index, { bytes, closed }] of outcomes.entries()) {
    const [sent, status, body] = cases[index];
    const name = JSON.stringify(sent.slice(0, 60));
    const received = answers(bytes);
    assert.ok(closed, name);
    assert.equal(received.length, 1, name);
    assert.equal(received[0].status, status, name);
    assert.equal(received[0].headers.connection, 'close', name);
    if (body !== undefined) assert.equal(received[0].body, body, name);
  }
});

// Sends `bytes` (a Buffer) on a connection of its own and resolves with the one answer to it.
function answerTo(bytes, toPort = port) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const socket = net.connect(toPort, '127.0.0.1', () => socket.end(bytes));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => resolve(answers(Buffer.concat(chunks))[0]));
  });
}

test('an absolute-form target names the host, whatever the Host line says', async () => {
  server.use([
    http.get('http://api.example/item', ({ request }) =>
      HttpResponse.json({ url: request.url, host: request.headers.get('host') }),
    ),
  ]);
  const head = (target, host) => Buffer.from(`GET ${target} HTTP/1.1\r\nhost: ${host}\r\nconnection: close\r\n\r\n`);
  const absolute = await answerTo(head('http://api.example/item?a=1', 'elsewhere'));
  assert.equal(absolute.status, 200);
  assert.deepEqual(JSON.parse(absolute.body), { url: 'http://api.example/item?a=1', host: 'api.example' });
  assert.equal((await answerTo(head('/item', 'elsewhere'))).status, 404);
  const templated = await answerTo(head('HTTP://h.example:8080/echo/t', 'elsewhere'));
  assert.equal(templated.body, 'GET /echo/t - -');
});

test('header values with bytes above 0x7f reach mocks a byte a character, on every road alike', async () => {
  const seen = new TarnwhiskServer();
  seen.use([http.get('/handler', ({ request }) => HttpResponse.text(request.headers.get('x-name') ?? '(absent)'))]);
  await seen.addMock({ id: 'template', match: { url: '/template' }, response: { template: '{{ headers["x-name"] }}' } });
  for (const [id, value] of [['exact', 'José'], ['regex', '~^Jos.$']]) {
    await seen.addMock({ id, match: { url: `/${id}`, headers: { 'x-name': value } }, response: { body: 'matched' } });
  }
  const url = await seen.listen();
  const session = http2.connect(url);
  const rawRoad = (encoding) => async (path) => {
    const head = `GET ${path} HTTP/1.1\r\nhost: x\r\nx-name: José\r\nconnection: close\r\n\r\n`;
    return (await answerTo(Buffer.from(head, encoding), Number(new URL(url).port))).body;
  };
  // Each road sends "José" and gives back the body that the mock at `path` answered.
  const roads = {
    // The bytes of Latin-1, as Node's clients send it.
    latin1: rawRoad('latin1'),
    fetch: (path) => fetch(new URL(path, url), { headers: { 'x-name': 'José' } }).then((answer) => answer.text()),
    http2: (path) =>
      new Promise((resolve, reject) => {
        const stream = session.request({ ':path': path, 'x-name': 'José' });
        let text = '';
        stream.setEncoding('utf8');
        stream.on('data', (chunk) => (text += chunk));
        stream.on('end', () => resolve(text));
        stream.on('error', reject);
      }),
    matchRequest: async (path) => {
      const answer = await seen.matchRequest('GET', path, null, { 'x-name': 'José' });
      return answer ? Buffer.from(answer.body).toString() : '';
    },
    // The bytes of UTF-8 read as one character each, as Node's own server reads them, and match no "José".
    utf8: rawRoad('utf8'),
  };
  try {
    for (const [road, send] of Object.entries(roads)) {
      const answered = [await send('/handler'), await send('/template')];
      for (const path of ['/exact', '/regex']) answered.push((await send(path)) === 'matched');
      const expected = road === 'utf8' ? ['JosÃ©', 'JosÃ©', false, false] : ['José', 'José', true, true];
      assert.deepEqual(answered, expected, road);
    }
  } finally {
    session.close();
    await seen.close();
  }
});

// A value beyond what Latin-1 holds cannot come over HTTP as such: `matchRequest` takes it as its UTF-8 bytes would be
// read there, instead of handing resolvers a header that a `Request` refuses.
test('matchRequest takes header text beyond Latin-1 as a UTF-8 client would send it', async () => {
  const seen = new TarnwhiskServer();
  seen.use([http.get('/handler', ({ request }) => HttpResponse.text(request.headers.get('x-name') ?? '(absent)'))]);
  const url = await seen.listen();
  try {
    const head = Buffer.from('GET /handler HTTP/1.1\r\nhost: x\r\nx-name: 日本\r\nconnection: close\r\n\r\n');
    const overHttp = (await answerTo(head, Number(new URL(url).port))).body;
    const answer = await seen.matchRequest('GET', '/handler', null, { 'x-name': '日本' });
    assert.equal(Buffer.from(answer.body).toString(), overHttp);
    assert.equal(Buffer.from(overHttp, 'latin1').toString(), '日本');
  } finally {
    await seen.close();
  }
});

// Clients read the bytes of a response header as Latin-1, as they write a request's: a value that came in goes back
// as it came, and text that Latin-1 cannot hold keeps its UTF-8 bytes.
test('response header values go out a byte a character, as they were received', async () => {
  const sent = new TarnwhiskServer();
  sent.use([
    http.get('/reflect', ({ request }) =>
      HttpResponse.text('', { headers: { 'x-echo': request.headers.get('x-name') ?? '(absent)' } }),
    ),
  ]);
  await sent.addMock({ id: 'literal', match: { url: '/literal' }, response: { headers: { 'x-echo': 'café' } } });
  await sent.addMock({ id: 'wide', match: { url: '/wide' }, response: { headers: { 'x-echo': 'café 日本' } } });
  const url = await sent.listen();
  const session = http2.connect(url);
  const overHttp2 = (path) =>
    new Promise((resolve, reject) => {
      const stream = session.request({ ':path': path, 'x-name': 'José' });
      stream.on('response', (headers) => resolve(headers['x-echo']));
      stream.on('error', reject);
      stream.resume();
    });
  try {
    const echoed = [];
    for (const path of ['/reflect', '/literal']) {
      echoed.push((await fetch(new URL(path, url), { headers: { 'x-name': 'José' } })).headers.get('x-echo'));
      echoed.push(await overHttp2(path));
    }
    assert.deepEqual(echoed, ['José', 'José', 'café', 'café']);
    const raw = (await fetch(new URL('/wide', url))).headers.get('x-echo');
    assert.equal(Buffer.from(raw, 'latin1').toString(), 'café 日本');
  } finally {
    session.close();
    await sent.close();
  }
});

test('HTTP/2 bodies past what one connection holds wait for their window, and all arrive whole', async () => {
  // 24 bodies of 9 MiB at once, where one connection holds 18 bodies of the largest size: past that, they finish one
  // after another as the first are answered.
  const count = 24;
  const size = 9 * 1024 * 1024;
  const session = http2.connect(`http://127.0.0.1:${port}`, { maxSessionMemory: 1024 });
  try {
    const sizes = await Promise.all(
      Array.from({ length: count }, () => {
        const stream = session.request({ ':method': 'POST', ':path': '/held' });
        stream.end(Buffer.alloc(size, 'h'));
        return new Promise((resolve, reject) => {
          let text = '';
          stream.setEncoding('utf8');
          stream.on('data', (chunk) => (text += chunk));
          stream.on('end', () => resolve(Number(text)));
          stream.on('error', reject);
        });
      }),
    );
    assert.deepEqual(sizes, Array(count).fill(size));
  } finally {
    session.close();
  }
});

test.after(() => server.close());
