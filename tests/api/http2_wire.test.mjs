// The HTTP/2 connection as Node's own client meets it: uploads side by side that all finish, whatever a slow or stalled
// stream beside them does, and heads that cannot be served answered as HTTP/1.1 answers them.

import assert from 'node:assert/strict';
import http2 from 'node:http2';
import { createRequire } from 'node:module';
import net from 'node:net';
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

// The status of the answer to `head`, written as it stands on a connection of its own.
function statusOverHttp1(head) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(new URL(url).port, '127.0.0.1', () => socket.write(head));
    let received = '';
    socket.on('data', (bytes) => {
      received += bytes;
      if (received.includes('\r\n')) {
        socket.destroy();
        resolve(Number(received.slice(9, 12)));
      }
    });
    socket.on('error', reject);
  });
}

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

// Each of these bodies is in turn the one nearest its end, given window past its share, and then stalls.
test('an upload finishes after bodies past the bound stalled near their ends one after another', async () => {
  const session = http2.connect(url, { maxSessionMemory: 4096 });
  try {
    for (let index = 0; index < 30; ++index) {
      const stalled = session.request(post('/size'));
      stalled.on('error', () => {});
      stalled.write(Buffer.alloc(8 * 1024 * 1024, 'n'));
    }
    await sleep(1500);
    const answer = await Promise.race([
      send(session, post('/size'), Buffer.alloc(UPLOAD, 'f')),
      sleep(4000, { text: 'none in 4 s' }, { ref: false }),
    ]);
    assert.equal(answer.text, String(UPLOAD));
  } finally {
    session.destroy();
  }
});

test('a head over the limit gets 414 or 431 as over HTTP/1.1, and the connection goes on', async () => {
  const session = http2.connect(url, { maxSendHeaderBlockLength: 1 << 20 });
  try {
    const many = Object.fromEntries(Array.from({ length: 70 }, (_, index) => [`x-field-${index}`, 'v'.repeat(1000)]));
    const cases = [
      [{ ':path': `/${'p'.repeat(65_532)}` }, 414],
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

test('a head is over the limit over HTTP/2 exactly where the same head is over HTTP/1.1', async () => {
  const session = http2.connect(url, { maxSendHeaderBlockLength: 1 << 20 });
  const limit = 64 * 1024;
  const authority = new URL(url).host;
  try {
    // A field, a target, or cookies sent as crumbs that HTTP/1.1 carries on one line, sized so that the head as
    // HTTP/1.1 carries it is `limit + over` bytes long.
    const heads = (over) => {
      const line = (target) => `GET ${target} HTTP/1.1\r\nhost: ${authority}\r\n`;
      const fill = (fixed) => 'p'.repeat(limit + over - fixed);
      const pad = fill(`${line('/who')}x-pad: \r\n\r\n`.length);
      const target = `/who?${fill(`${line('/who?')}\r\n`.length)}`;
      const crumbs = ['a=1', 'b=2', `c=${fill(`${line('/who')}cookie: a=1; b=2; c=\r\n\r\n`.length)}`];
      return [
        [`${line('/who')}x-pad: ${pad}\r\n\r\n`, { ':path': '/who', 'x-pad': pad }],
        [`${line(target)}\r\n`, { ':path': target }],
        [`${line('/who')}cookie: ${crumbs.join('; ')}\r\n\r\n`, { ':path': '/who', cookie: crumbs }],
      ];
    };
    for (const over of [0, 1, 2]) {
      for (const [head, headers] of heads(over)) {
        const expected = await statusOverHttp1(head);
        assert.equal((await send(session, headers)).status, expected, `${head.slice(0, 12)} ${over}`);
      }
    }
    assert.deepEqual(await Promise.all(heads(1).map(([head]) => statusOverHttp1(head))), [431, 431, 431]);
    // HTTP/1.1 answers 414 while the limit falls within the target, and 431 once it falls past it.
    for (const length of [limit - 6, limit - 5, limit - 4]) {
      const target = `/${'t'.repeat(length - 1)}`;
      const expected = await statusOverHttp1(`GET ${target} HTTP/1.1\r\nhost: ${authority}\r\n\r\n`);
      assert.equal((await send(session, { ':path': target })).status, expected, String(length - limit));
    }
  } finally {
    session.close();
  }
});

test('a host field that names another authority than :authority is refused, one that names the same is kept once', async () => {
  const session = http2.connect(url);
  try {
    for (const [host, status, scheme] of [
      ['b.example', 400],
      ['a.example:8080', 400],
      ['A.Example:80', 200],
      ['a.example', 200],
      [undefined, 200],
      ['a.example:443', 400],
      ['a.example:443', 200, 'https'],
      ['a.example:80', 400, 'https'],
    ]) {
      const headers = { ':path': '/who', ':authority': 'a.example', ...(host && { host }), ...(scheme && { ':scheme': scheme }) };
      const answer = await send(session, headers);
      assert.equal(answer.status, status, `${scheme} ${host}`);
      if (status === 200) {
        assert.deepEqual(JSON.parse(answer.text), { url: 'http://a.example/who', host: 'a.example' }, host);
      }
    }
  } finally {
    session.close();
  }
});

test.after(() => server.close());
