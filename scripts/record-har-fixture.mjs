// Records tests/fixtures/browser.har: a headless Chromium loads a loopback page that fetches gzip-compressed JSON and
// a binary body and talks over a WebSocket, and the browser's own network events are written out as a HAR 1.2 log.
//
//   node --experimental-websocket scripts/record-har-fixture.mjs [path-to-chromium]
//
// The page and its server live in this script; nothing leaves the machine.

import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { gzipSync } from 'node:zlib';

const chromium = process.argv[2] ?? 'chromium';
const output = new URL('../tests/fixtures/browser.har', import.meta.url);

const users = JSON.stringify({ users: [{ id: 1, name: 'Ada' }, { id: 2, name: 'Grace' }] });
const binary = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0xff, 0x10, 0x80, 0x7f, 0xc3]);
const page = `<!doctype html><title>recording</title><script>
(async () => {
  await (await fetch('/api/users')).json();
  await (await fetch('/api/blob')).arrayBuffer();
  const socket = new WebSocket('ws://' + location.host + '/socket');
  await new Promise((resolve) => socket.addEventListener('message', resolve, { once: true }));
  socket.send('ping');
  await new Promise((resolve) => socket.addEventListener('message', resolve, { once: true }));
  socket.close();
  document.title = 'done';
})();
</script>`;

// One unmasked server frame: FIN, the opcode, a short length.
const frame = (opcode, payload) => Buffer.concat([Buffer.from([0x80 | opcode, payload.length]), payload]);

const server = createServer((request, response) => {
  if (request.url === '/api/users') {
    response.writeHead(200, { 'content-type': 'application/json', 'content-encoding': 'gzip' });
    response.end(gzipSync(users));
  } else if (request.url === '/api/blob') {
    response.writeHead(200, { 'content-type': 'application/octet-stream' });
    response.end(binary);
  } else {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end(page);
  }
});
server.on('upgrade', (request, socket) => {
  const accept = createHash('sha1')
    .update(request.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11')
    .digest('base64');
  socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
  socket.write(frame(1, Buffer.from('hello')));
  socket.on('data', (data) => {
    const opcode = data[0] & 0x0f;
    if (opcode === 8) return socket.end(frame(8, Buffer.alloc(0)));
    const length = data[1] & 0x7f;
    const mask = data.subarray(2, 6);
    const payload = Buffer.from(data.subarray(6, 6 + length).map((byte, at) => byte ^ mask[at % 4]));
    if (payload.toString() === 'ping') {
      socket.write(frame(1, Buffer.from('pong')));
      socket.write(frame(2, Buffer.from([0x00, 0x01, 0xfe])));
    }
  });
  socket.on('error', () => {});
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(join(tmpdir(), 'har-profile-'));
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--remote-debugging-port=0'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = spawn(chromium, [...flags, 'about:blank'], { stdio: 'ignore' });

let endpoint;
for (let tries = 0; !endpoint && tries < 100; ++tries) {
  await sleep(100);
  try {
    const [port, path] = readFileSync(join(profile, 'DevToolsActivePort'), 'utf8').split('\n');
    endpoint = `ws://127.0.0.1:${port}${path}`;
  } catch {}
}

const devtools = new WebSocket(endpoint);
await new Promise((resolve) => devtools.addEventListener('open', resolve, { once: true }));
let nextId = 0;
const pending = new Map();
const listeners = [];
devtools.addEventListener('message', ({ data }) => {
  const message = JSON.parse(data);
  if (message.id !== undefined) pending.get(message.id)?.(message);
  else for (const listener of listeners) listener(message);
});
const send = (method, params = {}, sessionId) =>
  new Promise((resolve) => {
    const id = ++nextId;
    pending.set(id, resolve);
    devtools.send(JSON.stringify({ id, method, params, sessionId }));
  });

const { result: { targetId } } = await send('Target.createTarget', { url: 'about:blank' });
const { result: { sessionId } } = await send('Target.attachToTarget', { targetId, flatten: true });

const requests = new Map();
const sockets = new Map();
const finished = [];
listeners.push(async ({ method, params }) => {
  if (method === 'Network.requestWillBeSent') {
    requests.set(params.requestId, { request: params.request, wallTime: params.wallTime, start: params.timestamp });
  } else if (method === 'Network.responseReceived') {
    requests.get(params.requestId).response = params.response;
  } else if (method === 'Network.loadingFinished') {
    const entry = requests.get(params.requestId);
    entry.end = params.timestamp;
    entry.encodedLength = params.encodedDataLength;
    finished.push(send('Network.getResponseBody', { requestId: params.requestId }, sessionId).then(({ result }) => {
      entry.body = result;
    }));
  } else if (method === 'Network.webSocketCreated') {
    sockets.set(params.requestId, { url: params.url, messages: [] });
  } else if (method === 'Network.webSocketWillSendHandshakeRequest') {
    Object.assign(sockets.get(params.requestId), { wallTime: params.wallTime, start: params.timestamp });
  } else if (method === 'Network.webSocketHandshakeResponseReceived') {
    sockets.get(params.requestId).response = params.response;
  } else if (method === 'Network.webSocketFrameSent' || method === 'Network.webSocketFrameReceived') {
    const { opcode, payloadData } = params.response;
    sockets.get(params.requestId).messages.push({
      type: method === 'Network.webSocketFrameSent' ? 'send' : 'receive',
      time: sockets.get(params.requestId).wallTime + (params.timestamp - sockets.get(params.requestId).start),
      opcode,
      data: payloadData,
    });
  }
});

await send('Network.enable', {}, sessionId);
await send('Page.enable', {}, sessionId);
await send('Page.navigate', { url: origin + '/' }, sessionId);
for (let tries = 0; tries < 100; ++tries) {
  await sleep(100);
  const { result } = await send('Runtime.evaluate', { expression: 'document.title' }, sessionId);
  if (result?.result?.value === 'done') break;
}
await sleep(300);
await Promise.all(finished);

const nameValues = (headers) => Object.entries(headers ?? {}).map(([name, value]) => ({ name, value }));
const iso = (seconds) => new Date(seconds * 1000).toISOString();
const entries = [];
for (const { request, response, wallTime, start, end, body, encodedLength } of requests.values()) {
  if (!response) continue;
  const url = new URL(request.url);
  entries.push({
    startedDateTime: iso(wallTime),
    time: (end - start) * 1000,
    request: {
      method: request.method,
      url: request.url,
      httpVersion: 'HTTP/1.1',
      cookies: [],
      headers: nameValues(request.headers),
      queryString: [...url.searchParams].map(([name, value]) => ({ name, value })),
      headersSize: -1,
      bodySize: 0,
    },
    response: {
      status: response.status,
      statusText: response.statusText,
      httpVersion: 'HTTP/1.1',
      cookies: [],
      headers: nameValues(response.headers),
      content: {
        size: body ? Buffer.from(body.body, body.base64Encoded ? 'base64' : 'utf8').length : 0,
        mimeType: response.mimeType,
        text: body?.body ?? '',
        ...(body?.base64Encoded ? { encoding: 'base64' } : {}),
      },
      redirectURL: '',
      headersSize: -1,
      bodySize: encodedLength ?? -1,
    },
    cache: {},
    timings: { send: 0, wait: (end - start) * 1000, receive: 0 },
  });
}
for (const { url, wallTime, response, messages } of sockets.values()) {
  entries.push({
    startedDateTime: iso(wallTime),
    time: 0,
    request: { method: 'GET', url, httpVersion: 'HTTP/1.1', cookies: [], headers: [], queryString: [], headersSize: -1, bodySize: 0 },
    response: {
      status: response?.status ?? 101,
      statusText: response?.statusText ?? 'Switching Protocols',
      httpVersion: 'HTTP/1.1',
      cookies: [],
      headers: nameValues(response?.headers),
      content: { size: 0, mimeType: 'x-unknown' },
      redirectURL: '',
      headersSize: -1,
      bodySize: 0,
    },
    cache: {},
    timings: { send: 0, wait: 0, receive: 0 },
    _resourceType: 'websocket',
    _webSocketMessages: messages,
  });
}

const { result: { product } } = await send('Browser.getVersion');
writeFileSync(output, JSON.stringify({
  log: { version: '1.2', creator: { name: 'record-har-fixture', version: '1' }, browser: { name: 'Chromium', version: product }, pages: [], entries },
}, null, 2) + '\n');
devtools.close();
browser.kill();
server.close();
await sleep(200);
rmSync(profile, { recursive: true, force: true });
console.log(`${entries.length} entries written`);
process.exit(0);
