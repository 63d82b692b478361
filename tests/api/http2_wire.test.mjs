// The HTTP/2 connection as Node's own client meets it: uploads side by side that all finish, whatever a slow or stalled
// stream beside them does, and heads that cannot be served answered as HTTP/1.1 answers them.

import assert from 'node:assert/strict';
import http2 from 'node:http2';
import { createRequire } from 'node:module';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, http, HttpResponse } = createRequire(import.meta.url)(packageMain);

const UPLOAD = 9 * 1024 * 1024;

const server = new TarnwhiskServer();
await server.addMock({ id: 'taken', match: { url: '/taken', method: 'POST' }, response: { status: 201, body: 'taken' } });
server.use([
  http.post('/size', async ({ request }) => HttpResponse.text(String((await request.arrayBuffer()).byteLength))),
  http.get('/who', ({ request }) => HttpResponse.json({ url: request.url, host: request.headers.get('host') })),
]);
const url = await server.listen();

// Sends one request on `session` and resolves with its status, its body as text, and the error it ended with, if any.
function send(session, headers, body) {
  return new Promise((resolve) => {
    const stream = session.request(headers);
    const answer = { status: undefined, text: '', error: undefined };
    stream.on('response', (head) => (answer.status = head[':status']));
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => (answer.text += chunk));
    stream.on('end', () => resolve(answer));
    stream.on('error', (error) => resolve({ ...answer, error: error.code }));
    stream.end(body);
  });
}

const post = (path) => ({ ':method': 'POST', ':path': path });

// Node's client gives up on an answer that arrives while it still holds more than its 10 MB of unsent data, so the
// server must take in nearly all of the uploads before it answers the first.
test('node:http2 with its default options finishes twenty 9 MiB uploads side by side on one connection', async () => {
  const session = http2.connect(url);
  try {
    const body = Buffer.alloc(UPLOAD, 'u');
    const answers = await Promise.all(Array.from({ length: 20 }, () => send(session, post('/taken'), body)));
    assert.deepEqual(answers, Array(20).fill({ status: 201, text: 'taken', error: undefined }));
  } finally {
    session.close();
  }
});

test('uploads finish beside a slow body opened before them and bodies that never end', async () => {
  const session = http2.connect(url, { maxSessionMemory: 1024 });
  const slow = session.request(post('/size'));
  slow.on('error', () => {});
  const trickle = setInterval(() => slow.write(Buffer.alloc(1024, 's')), 100);
  try {
    await sleep(50);
    for (let index = 0; index < 8; ++index) {
      const stalled = session.request(post('/size'));
      stalled.on('error', () => {});
      stalled.write(Buffer.alloc(8 * 1024 * 1024, 'n'));
    }
    const sizes = [...Array(5).fill(UPLOAD), 200_000];
    const started = performance.now();
    const answers = await Promise.all(sizes.map((size) => send(session, post('/size'), Buffer.alloc(size, 'f'))));
    assert.deepEqual(
      answers.map((answer) => answer.text),
      sizes.map(String),
    );
    // Alone they take about half a second; the slow body would make them wait until it ends.
    assert.ok(performance.now() - started < 4000, `${performance.now() - started} ms`);
  } finally {
    clearInterval(trickle);
    session.destroy();
  }
});

test('a head over the limit gets 414 or 431 as over HTTP/1.1, and the connection goes on', async () => {
  const session = http2.connect(url, { maxSendHeaderBlockLength: 1 << 20 });
  try {
    const many = Object.fromEntries(Array.from({ length: 70 }, (_, index) => [`x-field-${index}`, 'v'.repeat(1000)]));
    const cases = [
      [{ ':path': `/${'p'.repeat(65_530)}` }, 414],
      [{ ':path': '/who', ...many }, 431],
      [{ ':method': 'POST', ':path': '/size', ...many }, 431],
    ];
    for (const [headers, status] of cases) {
      const answer = await send(session, headers, headers[':method'] ? Buffer.alloc(100_000) : undefined);
      assert.equal(answer.status, status, headers[':path'].slice(0, 8));
      assert.equal(answer.text, '');
    }
    assert.equal((await send(session, { ':path': '/who' })).status, 200);
  } finally {
    session.close();
  }
});

test('a host field that names another authority than :authority is refused, one that names the same is kept once', async () => {
  const session = http2.connect(url);
  try {
    for (const [host, status] of [
      ['b.example', 400],
      ['a.example:8080', 400],
      ['A.Example:80', 200],
      ['a.example', 200],
      [undefined, 200],
    ]) {
      const headers = { ':path': '/who', ':authority': 'a.example', ...(host && { host }) };
      const answer = await send(session, headers);
      assert.equal(answer.status, status, host);
      if (status === 200) {
        assert.deepEqual(JSON.parse(answer.text), { url: 'http://a.example/who', host: 'a.example' }, host);
      }
    }
  } finally {
    session.close();
  }
});

test.after(() => server.close());
