// `services.serve` over real clients: the request road, its control headers, the 404 report, CORS, options and
// hot reload of a mocks directory.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import http2 from 'node:http2';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import WebSocket from 'ws';

import { makeFolder, packageMain, runScript } from './support.mjs';

const { services } = createRequire(import.meta.url)(packageMain);

const ROAD = `
name: road
mocks:
  - id: static
    match: { url: /static, method: GET }
    response: { status: 201, headers: { x-static: "yes" }, body: hello }
  - id: decline
    priority: 200
    match: { url: /chain }
    response:
      template: '{"headers": {"x-tarnwhisk-fallthrough": "1"}, "body": "declined"}'
  - id: chain-end
    match: { url: /chain }
    response: { body: answered }
  - id: pass
    match: { url: /pass }
    response: { template: '{"headers": {"x-tarnwhisk-passthrough": "1"}, "body": "x"}' }
  - id: broken
    match: { url: /broken }
    response: { template: '{"headers": {"x-tarnwhisk-network-error": "1"}, "body": "never"}' }
  - id: framed
    match: { url: /framed }
    response: { headers: { content-length: "999", transfer-encoding: chunked }, body: "four" }
  - id: empty
    match: { url: /empty }
    response: { status: 204, body: "dropped" }
  - id: options
    match: { url: /options, method: OPTIONS }
    response: { body: from the mock }
  - id: upload
    priority: 150
    match: { url: /upload, method: POST, body: { contains: "a" } }
    response: { body: with body }
  - id: upload-any
    match: { url: /upload }
    response: { body: without body }
  - id: slow
    delay: 300ms
    match: { url: /slow }
    response: { body: slow }
  - id: slow-decline-1
    priority: 250
    delay: 100ms
    match: { url: /slow-chain }
    response: { template: '{"headers": {"x-tarnwhisk-fallthrough": "1"}}' }
  - id: slow-decline-2
    priority: 240
    delay: 100ms
    match: { url: /slow-chain }
    response: { template: '{"headers": {"x-tarnwhisk-fallthrough": "1"}}' }
  - id: slow-chain-end
    match: { url: /slow-chain }
    response: { body: third }
  - id: encoded
    match: { url: "/a%20b" }
    response: { body: encoded }
  - id: dated
    match: { url: /dated }
    response: { headers: { date: "Tue, 01 Jan 2030 00:00:00 GMT" }, body: dated }
  - id: dated-twice
    match: { url: /dated-twice }
    response:
      headers: { Date: "Tue, 01 Jan 2030 00:00:00 GMT" }
      template: '{"headers": {"date": "Wed, 02 Jan 2030 00:00:00 GMT"}, "body": "twice"}'
`;

// A fixed body of 1 MiB whose pattern does not repeat at any frame or buffer size, so that a piece sent twice or left
// out shows.
const LARGE = 'abcdefghijklmnopqrstuvwxyz0123456789_'.repeat(28_340).slice(0, 1 << 20);
const LARGE_MOCK = JSON.stringify({ mocks: [{ id: 'large', match: { url: '/large' }, response: { body: LARGE } }] });

// Sends `request` as raw bytes and resolves with everything the server sent until it closed.
function raw(port, request) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end(request));
    let received = '';
    socket.on('data', (chunk) => (received += chunk));
    socket.on('end', () => resolve(received));
    socket.on('error', reject);
  });
}

// One request over an HTTP/2 session: the head (with the raw list of names and values), the body as text, and the
// error that ended the stream, if one did.
function h2request(session, path) {
  return new Promise((resolve) => {
    const answer = { headers: undefined, fields: undefined, body: '', error: undefined };
    const stream = session.request({ ':path': path });
    stream.setEncoding('utf8');
    stream.on('response', (headers, _flags, fields) => Object.assign(answer, { headers, fields }));
    stream.on('data', (chunk) => (answer.body += chunk));
    stream.on('error', (error) => (answer.error = error));
    stream.on('close', () => resolve(answer));
  });
}

const served = await services.serve({ port: 0, mocksDir: makeFolder({ 'road.yaml': ROAD, 'large.json': LARGE_MOCK }) });

test('serve resolves its port and url, port first', () => {
  assert.deepEqual(Object.keys(served), ['port', 'url']);
  assert.equal(served.url, `http://127.0.0.1:${served.port}`);
});

test('static answers carry their status, headers and mock id', async () => {
  const response = await fetch(`${served.url}/static`);
  assert.equal(response.status, 201);
  assert.equal(response.headers.get('x-static'), 'yes');
  assert.equal(response.headers.get('x-mock-id'), 'static');
  assert.equal(await response.text(), 'hello');
});

test('control headers decline, pass on and break the answer', async () => {
  const chained = await fetch(`${served.url}/chain`);
  assert.equal(chained.headers.get('x-mock-id'), 'chain-end');
  assert.equal(await chained.text(), 'answered');

  const passed = await fetch(`${served.url}/pass`);
  assert.equal(passed.status, 404);
  assert.equal(passed.headers.get('x-tarnwhisk-passthrough'), '1');
  assert.deepEqual(await passed.json(), { error: 'No matching mock found', method: 'GET', path: '/pass', query: null });

  // The head arrives, then the connection breaks before the body ends.
  const broken = await fetch(`${served.url}/broken`);
  assert.equal(broken.status, 200);
  assert.equal(broken.headers.get('x-mock-id'), 'broken');
  await assert.rejects(broken.text());

  // Over HTTP/2 the same head arrives, and then the stream is reset.
  const session = http2.connect(served.url);
  try {
    const reset = await h2request(session, '/broken');
    assert.equal(reset.headers?.[':status'], 200);
    assert.equal(reset.headers['x-mock-id'], 'broken');
    assert.equal(reset.body, '');
    assert.equal(reset.error?.code, 'ERR_HTTP2_STREAM_ERROR');
    assert.match(reset.error.message, /NGHTTP2_INTERNAL_ERROR/);
    // The session outlives the broken stream.
    assert.equal((await h2request(session, '/static')).body, 'hello');
  } finally {
    session.close();
  }
});

test('every answer carries one date, the mock\'s own when it sets one, over HTTP/1.1 and HTTP/2', async () => {
  const own = 'Tue, 01 Jan 2030 00:00:00 GMT';
  const session = http2.connect(served.url);
  try {
    // The configured date goes before a generated one.
    for (const [target, expected] of [['/static', null], ['/dated', own], ['/dated-twice', own], ['/nothing', null]]) {
      const head = (await raw(served.port, `GET ${target} HTTP/1.1\r\nhost: x\r\nconnection: close\r\n\r\n`)).split('\r\n\r\n')[0];
      const { fields } = await h2request(session, target);
      const dates = {
        'HTTP/1.1': [...head.matchAll(/^date: (.*)$/gim)].map((found) => found[1]),
        'HTTP/2': fields.filter((_, index) => index % 2 === 1 && fields[index - 1] === 'date'),
      };
      for (const [protocol, values] of Object.entries(dates)) {
        assert.equal(values.length, 1, `${target} over ${protocol}: ${values}`);
        if (expected) {
          assert.equal(values[0], expected, `${target} over ${protocol}`);
        } else {
          assert.match(values[0], /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT$/);
          assert.ok(Math.abs(Date.parse(values[0]) - Date.now()) < 5000, `${target} over ${protocol}: ${values[0]}`);
        }
      }
    }
  } finally {
    session.close();
  }
});

test('a large fixed body arrives whole on every answer that shares it, over HTTP/1.1 and HTTP/2', async () => {
  const session = http2.connect(served.url);
  try {
    const answers = await Promise.all([
      ...Array.from({ length: 8 }, () => h2request(session, '/large')),
      ...Array.from({ length: 4 }, async () => ({ body: await (await fetch(`${served.url}/large`)).text() })),
    ]);
    for (const [index, answer] of answers.entries()) {
      assert.equal(answer.error, undefined);
      assert.ok(answer.body === LARGE, `answer ${index}: ${answer.body.length} bytes`);
    }
  } finally {
    session.close();
  }
});

test('delays wait on timers: declined delays add up, and 300 concurrent ones overlap', async () => {
  let start = performance.now();
  assert.equal(await (await fetch(`${served.url}/slow-chain`)).text(), 'third');
  assert.ok(performance.now() - start >= 195, 'two declined delays of 100 ms');

  // On a server with a single worker thread, so that a worker that waited out each delay would take 90 s.
  const run = await runScript(
    `
    const { TarnwhiskServer } = require('./index.js');
    (async () => {
      const server = new TarnwhiskServer();
      await server.addMock({ id: 'slow', delay: '300ms', match: { url: '/slow' }, response: { body: 'slow' } });
      const url = await server.listen(0);
      const start = performance.now();
      const bodies = await Promise.all(
        Array.from({ length: 300 }, () => fetch(url + '/slow').then((response) => response.text())),
      );
      console.log(JSON.stringify({ slow: bodies.every((body) => body === 'slow'), ms: performance.now() - start }));
      await server.close();
    })();`,
    { timeoutMs: 120_000, env: { TARNWHISK_WORKER_THREADS: '1' } },
  );
  assert.equal(run.code, 0, run.stderr);
  const { slow, ms } = JSON.parse(run.stdout);
  assert.ok(slow);
  assert.ok(ms < 30_000, `took ${ms} ms`);
});

test('the server frames every body itself, and HEAD and 204 carry none', async () => {
  const framed = await raw(served.port, 'GET /framed HTTP/1.1\r\nhost: x\r\nconnection: close\r\n\r\n');
  assert.match(framed, /\r\ncontent-length: 4\r\n/i);
  assert.doesNotMatch(framed, /999|transfer-encoding/i);
  assert.ok(framed.endsWith('\r\n\r\nfour'));

  const head = await new Promise((resolve, reject) => {
    http.request(`${served.url}/chain`, { method: 'HEAD' }, (response) => {
      let body = '';
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => resolve({ response, body }));
    }).on('error', reject).end();
  });
  assert.equal(head.response.statusCode, 200);
  assert.equal(head.response.headers['content-length'], '8');
  assert.equal(head.response.headers['x-mock-id'], 'chain-end');
  assert.equal(head.body, '');

  const empty = await raw(served.port, 'GET /empty HTTP/1.1\r\nhost: x\r\n\r\nGET /static HTTP/1.1\r\nhost: x\r\nconnection: close\r\n\r\n');
  assert.match(empty, /^HTTP\/1\.1 204 [^\r]*\r\n/);
  assert.doesNotMatch(empty, /dropped/);
  assert.match(empty, /HTTP\/1\.1 201 [^]*hello$/);
});

test('a body over 10 MiB is matched as none, and one of exactly 10 MiB as itself', async () => {
  const limit = 10 * 1024 * 1024;
  for (const [size, expected] of [[limit, 'with body'], [limit + 1, 'without body']]) {
    const response = await fetch(`${served.url}/upload`, { method: 'POST', body: 'a'.repeat(size) });
    assert.equal(await response.text(), expected, `${size} bytes`);
  }
});

test('targets are matched as received, over HTTP/1.1 and HTTP/2 alike', async () => {
  assert.match(await raw(served.port, 'GET /a%20b HTTP/1.1\r\nhost: x\r\nconnection: close\r\n\r\n'), /encoded$/);
  const bare = await raw(served.port, 'GET /nothing? HTTP/1.1\r\nhost: x\r\nconnection: close\r\n\r\n');
  assert.match(bare, /"query":"","explanation":"GET \/nothing matched/);

  const session = http2.connect(served.url);
  try {
    const answer = await h2request(session, '/static');
    assert.equal(answer.error, undefined);
    assert.equal(answer.headers[':status'], 201);
    assert.equal(answer.headers['x-mock-id'], 'static');
    assert.equal(answer.body, 'hello');
  } finally {
    session.close();
  }
});

test('unmatched requests get the 404 report, explained unless asked not to', async () => {
  const explained = await (await fetch(`${served.url}/static?x=1`, { method: 'POST' })).json();
  assert.deepEqual(Object.keys(explained), ['error', 'method', 'path', 'query', 'explanation', 'nearMisses']);
  assert.equal(explained.query, 'x=1');
  assert.match(explained.explanation, /^POST \/static\?x=1 matched no mock; closest: static /);
  assert.equal(explained.nearMisses.length, 3);
  assert.deepEqual(explained.nearMisses[0], {
    mockId: 'static', priority: 100, enabled: true, failed: ['method expected GET, got POST'],
  });

  const quiet = await services.serve({ port: 0, mocksDir: makeFolder({ 'road.yaml': ROAD }), explainUnmatched: false });
  const response = await fetch(`${quiet.url}/nothing`);
  assert.equal(response.status, 404);
  assert.equal(response.headers.get('content-type'), 'application/json');
  assert.deepEqual(await response.json(), { error: 'No matching mock found', method: 'GET', path: '/nothing', query: null });

  const empty = await services.serve({ port: 0, mocksDir: path.join(os.tmpdir(), 'tarnwhisk-no-such-dir') });
  const report = await (await fetch(`${empty.url}/p`)).json();
  assert.equal(report.explanation, 'GET /p matched no mock (registry is empty)');
  assert.equal('nearMisses' in report, false);
});

test('CORS answers every OPTIONS itself and opens every other answer', async () => {
  // Without CORS an OPTIONS request is matched like any other.
  assert.equal(await (await fetch(`${served.url}/options`, { method: 'OPTIONS' })).text(), 'from the mock');

  const open = await services.serve({ port: 0, mocksDir: makeFolder({ 'road.yaml': ROAD }), cors: true, verbose: true });
  const vary = 'origin, access-control-request-method, access-control-request-headers';
  for (const target of ['/options', '/nothing', '/']) {
    const preflight = await fetch(open.url + target, { method: 'OPTIONS' });
    assert.equal(preflight.status, 200);
    assert.equal(await preflight.text(), '');
    assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
    assert.equal(preflight.headers.get('access-control-allow-methods'), '*');
    assert.equal(preflight.headers.get('access-control-allow-headers'), '*');
    assert.equal(preflight.headers.get('vary'), vary);
  }
  const answer = await fetch(`${open.url}/static`);
  assert.equal(answer.status, 201);
  assert.equal(answer.headers.get('access-control-allow-origin'), '*');
  assert.equal(answer.headers.get('vary'), vary);
});

test('options are checked before anything starts', async () => {
  assert.throws(() => services.serve(), { message: 'Failed to get property' });
  assert.throws(() => services.serve({ port: null }), { message: /on JsServeInput\.port$/ });
  assert.throws(() => services.serve({ port: 0, cors: 'yes' }), { message: /on JsServeInput\.cors$/ });
  // No port is cut to fit: 2 ** 32 + 4464 is not 4464.
  for (const port of [70000, -1, 2 ** 32 + 4464]) {
    await assert.rejects(services.serve({ port }), { message: `Invalid port: ${port}` });
  }
  const file = path.join(makeFolder({ 'road.yaml': ROAD }), 'road.yaml');
  await assert.rejects(services.serve({ port: 0, mocksDir: file }), { message: `${file} is not a directory` });
  await assert.rejects(services.serve({ port: 0, mockFile: `${file}.missing` }), { message: /^Failed to parse / });
  await assert.rejects(services.serve({ port: served.port }), { message: /Address already in use/ });
});

test('a mocks directory and a mock file are both loaded', async () => {
  const file = path.join(makeFolder({ 'extra.yaml': 'mocks:\n  - id: extra\n    match: { url: /extra }\n    response: { body: extra }\n' }), 'extra.yaml');
  const both = await services.serve({ port: 0, mocksDir: makeFolder({ 'road.yaml': ROAD }), mockFile: file });
  assert.equal(await (await fetch(`${both.url}/extra`)).text(), 'extra');
  assert.equal(await (await fetch(`${both.url}/static`)).text(), 'hello');
});

test('with watch, edits of the mocks directory are served', async () => {
  const recording = (body) => JSON.stringify({
    log: {
      creator: { name: 'test', version: '1' },
      entries: [{
        request: { method: 'GET', url: 'http://127.0.0.1/recorded', headers: [] },
        response: { status: 200, headers: [], content: { mimeType: 'text/plain', text: body } },
      }],
    },
  });
  const collection = (body) => `mocks:\n  - id: edited\n    match: { url: /edited }\n    response: { body: ${body} }\n`;
  const dir = makeFolder({ 'road.yaml': ROAD, 'edited.yaml': collection('before'), 'recorded.har': recording('before') });
  const watched = await services.serve({ port: 0, mocksDir: dir, watch: true });
  // Asks until the answer begins with `wanted`: the reload follows an edit in its own time.
  const served = async (url, wanted) => {
    let answer;
    for (let attempt = 0; attempt < 200; ++attempt) {
      const response = await fetch(`${watched.url}${url}`);
      answer = `${response.status} ${await response.text()}`;
      if (answer.startsWith(wanted)) break;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    assert.ok(answer.startsWith(wanted), `${url}: ${answer}`);
  };
  await served('/edited', '200 before');
  await served('/recorded', '200 before');

  fs.writeFileSync(path.join(dir, 'late.yaml'), 'mocks:\n  - id: late\n    match: { url: /late }\n    response: { body: late }\n');
  fs.writeFileSync(path.join(dir, 'edited.yaml'), collection('after'));
  fs.writeFileSync(path.join(dir, 'recorded.har'), recording('after'));
  await served('/late', '200 late');
  await served('/edited', '200 after');
  await served('/recorded', '200 after');

  fs.rmSync(path.join(dir, 'edited.yaml'));
  fs.rmSync(path.join(dir, 'recorded.har'));
  await served('/edited', '404 ');
  await served('/recorded', '404 ');
});

test('with watch, a burst of edits, removals and renames ends as the files do', async () => {
  const dir = makeFolder({});
  const watched = await services.serve({ port: 0, mocksDir: dir, watch: true });
  const collection = (index, body) => `mocks:\n  - id: burst-${index}\n    match: GET /b${index}\n    response: { body: "${body}" }\n`;
  const COUNT = 200;
  const file = (index) => path.join(dir, `b${index}.yaml`);
  for (let index = 0; index < COUNT; index += 1) fs.writeFileSync(file(index), collection(index, 'first'));
  for (let index = 0; index < COUNT; index += 1) {
    if (index % 4 === 0) fs.rmSync(file(index));
    else if (index % 4 === 1) fs.renameSync(file(index), path.join(dir, `b${index}.moved`));
    else fs.writeFileSync(file(index), collection(index, index % 4 === 2 ? 'second' : 'third'));
  }
  const expected = (index) => ['404', '404', '200 second', '200 third'][index % 4];
  const answers = async () =>
    Promise.all(
      Array.from({ length: COUNT }, async (_, index) => {
        const response = await fetch(`${watched.url}/b${index}`);
        const text = await response.text();
        return response.status === 200 ? `200 ${text}` : String(response.status);
      }),
    );
  let seen = [];
  for (let attempt = 0; attempt < 300; attempt += 1) {
    seen = await answers();
    if (seen.every((answer, index) => answer === expected(index))) break;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.deepEqual(seen, Array.from({ length: COUNT }, (_, index) => expected(index)));
});

test('with watch, recordings written in one burst keep their entries apart', async () => {
  const dir = makeFolder({});
  const watched = await services.serve({ port: 0, mocksDir: dir, watch: true });
  // Every recording numbers its entries from one, so the second to load renames the ids that the first holds.
  const recording = (url) => JSON.stringify({
    log: {
      creator: { name: 'test', version: '1' },
      entries: [{
        request: { method: 'GET', url: `http://127.0.0.1${url}`, headers: [] },
        response: { status: 200, headers: [], content: { mimeType: 'text/plain', text: url } },
      }],
    },
  });
  for (let index = 0; index < 50; index += 1) {
    fs.writeFileSync(path.join(dir, `c${index}.yaml`), `mocks:\n  - id: c${index}\n    match: GET /c${index}\n    response: { body: c }\n`);
  }
  for (const name of ['first', 'second', 'third']) fs.writeFileSync(path.join(dir, `${name}.har`), recording(`/${name}`));
  const answers = () =>
    Promise.all(['/first', '/second', '/third', '/c49'].map(async (url) => {
      const response = await fetch(`${watched.url}${url}`);
      return `${response.status} ${await response.text()}`;
    }));
  const expected = ['200 /first', '200 /second', '200 /third', '200 c'];
  let seen = [];
  for (let attempt = 0; attempt < 300; attempt += 1) {
    seen = await answers();
    if (seen.every((answer, index) => answer === expected[index])) break;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.deepEqual(seen, expected);
});

// Asks `url` of a served directory until the answer begins with `wanted`: a reload follows an edit in its own time.
async function servedAs(base, url, wanted) {
  let answer;
  for (let attempt = 0; attempt < 300; attempt += 1) {
    const response = await fetch(`${base}${url}`);
    answer = `${response.status} ${await response.text()}`;
    if (answer.startsWith(wanted)) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.fail(`${url}: ${answer}`);
}

test('with watch, an edit keeps the live streams of the mocks it leaves as they were', async () => {
  const collection = ({ plain, greeting, events = true, name = 'Live' }) => `name: ${name}
description: ${name} streams
mocks:
  - id: plain
    match: { url: /plain }
    response: { body: ${plain} }
  - id: socket
    description: greets as ${name}
    match: { url: /socket }
    ws: { on_connect: [{ send: ${greeting} }], echo: true }
${events ? '  - id: events\n    match: { url: /events }\n    sse: { repeat: forever, events: [{ data: tick, delay: 10ms }] }\n' : ''}`;
  const dir = makeFolder({ 'live.yaml': collection({ plain: 'one', greeting: 'hi' }) });
  const file = path.join(dir, 'live.yaml');
  // Written whole, as editors save: a reload that read a file cut short would find no mocks in it.
  const save = (text) => {
    fs.writeFileSync(`${file}.tmp`, text);
    fs.renameSync(`${file}.tmp`, file);
  };
  const watched = await services.serve({ port: 0, mocksDir: dir, watch: true });
  await servedAs(watched.url, '/plain', '200 one');

  const socket = new WebSocket(`${watched.url.replace('http', 'ws')}/socket`);
  const received = [];
  let closedWith;
  socket.on('message', (data) => received.push(data.toString()));
  socket.on('close', (code) => (closedWith = code));
  await new Promise((resolve, reject) => socket.on('open', resolve).on('error', reject));
  const echoed = async (text) => {
    socket.send(text);
    for (let i = 0; i < 300 && !received.includes(text); ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    return received.includes(text);
  };
  let ticks = 0;
  let ended = false;
  const stream = http.get(`${watched.url}/events`, (response) => {
    response.on('data', (chunk) => (ticks += chunk.toString().split('data: tick').length - 1));
    response.on('end', () => (ended = true));
    response.on('error', () => (ended = true));
  });
  const ticking = async () => {
    const before = ticks;
    for (let i = 0; i < 300 && ticks === before && !ended; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    return ticks > before && !ended;
  };
  try {
    assert.ok(await ticking());
    assert.ok(await echoed('first'));

    // Only the plain mock changes, and names and descriptions, which serve nothing: the other two keep their streams.
    save(collection({ plain: 'two', greeting: 'hi', name: 'Renamed' }));
    await servedAs(watched.url, '/plain', '200 two');
    assert.ok(await echoed('second'));
    assert.ok(await ticking());
    assert.equal(closedWith, undefined);
    assert.deepEqual(received, ['hi', 'first', 'second']);

    // A changed mock closes its streams, and a removed one ends them; the others go on.
    save(collection({ plain: 'three', greeting: 'hello' }));
    await servedAs(watched.url, '/plain', '200 three');
    for (let i = 0; i < 300 && closedWith === undefined; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(closedWith, 1001);
    assert.ok(await ticking());
    save(collection({ plain: 'four', greeting: 'hello', events: false }));
    await servedAs(watched.url, '/plain', '200 four');
    for (let i = 0; i < 300 && !ended; ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.ok(ended);
  } finally {
    socket.terminate();
    stream.destroy();
  }
});

test('with watch, the folders below the mocks directory are served as a load of the directory serves them', async () => {
  const top = (file) => `mocks:
  - id: top
    match: { url: /top }
    response: { file: ${file} }
`;
  const inner = (id) => `mocks:\n  - id: ${id}\n    match: { url: /${id} }\n    response: { body: ${id} }\n`;
  const dir = makeFolder({
    'top.yaml': top('data/body.json'),
    'data/body.json': '{"v": 1}',
    'nested/inner.yaml': inner('inner'),
  });
  const watched = await services.serve({ port: 0, mocksDir: dir, watch: true });
  await servedAs(watched.url, '/top', '200 {"v": 1}');
  await servedAs(watched.url, '/inner', '404 ');

  // Collections in a folder below stay unserved when edited or written; a file that a collection names there
  // reloads that collection. Changes apply in order, so once the last is served the others have been applied.
  fs.writeFileSync(path.join(dir, 'nested/inner.yaml'), inner('inner'));
  fs.writeFileSync(path.join(dir, 'nested/late.yaml'), inner('late'));
  fs.writeFileSync(path.join(dir, 'data/body.json'), '{"v": 2}');
  await servedAs(watched.url, '/top', '200 {"v": 2}');
  await servedAs(watched.url, '/inner', '404 ');
  await servedAs(watched.url, '/late', '404 ');

  // A collection moved up into the directory is served, and one that names another file follows that one.
  fs.renameSync(path.join(dir, 'nested/late.yaml'), path.join(dir, 'late.yaml'));
  await servedAs(watched.url, '/late', '200 late');
  fs.writeFileSync(path.join(dir, 'data/other.json'), '{"v": 3}');
  fs.writeFileSync(path.join(dir, 'top.yaml'), top('data/other.json'));
  await servedAs(watched.url, '/top', '200 {"v": 3}');
  fs.writeFileSync(path.join(dir, 'data/body.json'), '{"v": 4}');
  fs.writeFileSync(path.join(dir, 'data/other.json'), '{"v": 5}');
  await servedAs(watched.url, '/top', '200 {"v": 5}');
});

test('with watch, every file a collection names is followed, whatever its name, and one renamed away does what a load does', async () => {
  const dir = makeFolder({
    'site.yaml': `mocks:
  - id: greeting
    match: { url: /greeting }
    response: { file: bodies/greeting.txt }
  - id: page
    match: { url: /page }
    response: { template_file: page.html }
  - id: data
    match: { url: /data }
    response: { file: data.json }
`,
    'bodies/greeting.txt': 'hello',
    'page.html': '<p>{{ 1 + 1 }}</p>',
    'data.json': '{"v": 1}',
  });
  const urls = ['/greeting', '/page', '/data'];
  const answers = (base) =>
    Promise.all(urls.map(async (url) => {
      const response = await fetch(`${base}${url}`);
      return `${response.status} ${await response.text()}`;
    }));
  const watched = await services.serve({ port: 0, mocksDir: dir, watch: true });
  // After each change the watched directory answers as a fresh load of it does.
  const followed = async (what) => {
    const loaded = await answers((await services.serve({ port: 0, mocksDir: dir })).url);
    let seen;
    for (let attempt = 0; attempt < 300; attempt += 1) {
      seen = await answers(watched.url);
      if (seen.every((answer, index) => answer === loaded[index])) return loaded;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    assert.deepEqual(seen, loaded, what);
  };
  const file = (name) => path.join(dir, name);
  assert.deepEqual(await followed('at start'), ['200 hello', '200 <p>2</p>', '200 {"v": 1}']);

  fs.writeFileSync(file('bodies/greeting.txt'), 'hello again');
  fs.writeFileSync(file('page.html'), '<p>{{ 2 + 2 }}</p>');
  fs.writeFileSync(file('data.json'), '{"v": 2}');
  assert.deepEqual(await followed('edited'), ['200 hello again', '200 <p>4</p>', '200 {"v": 2}']);

  // A template file that is gone fails the load, and the collection with it; a plain file is read at each answer.
  fs.renameSync(file('page.html'), file('page.old'));
  assert.ok((await followed('template renamed away')).every((answer) => answer.startsWith('404 ')));
  fs.renameSync(file('page.old'), file('page.html'));
  assert.equal((await followed('template back'))[1], '200 <p>4</p>');
  fs.renameSync(file('bodies'), file('old-bodies'));
  assert.match((await followed('folder renamed away'))[0], /^500 /);
});
