// Recordings made by a browser, replayed over HTTP; and the export, read back in.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { packageMain } from './support.mjs';

const require = createRequire(import.meta.url);
const { TarnwhiskServer, services } = require(packageMain);

const fixture = new URL('../fixtures/browser.har', import.meta.url);
const recording = JSON.parse(readFileSync(fixture, 'utf8'));
const recorded = (path) => recording.log.entries.find((entry) => new URL(entry.request.url).pathname === path);
const recordedBytes = ({ response: { content } }) => Buffer.from(content.text, content.encoding === 'base64' ? 'base64' : 'utf8');

function withFolder(files, body) {
  const folder = mkdtempSync(join(tmpdir(), 'tarnwhisk-har-'));
  for (const [name, text] of Object.entries(files)) writeFileSync(join(folder, name), text);
  return Promise.resolve(body(folder)).finally(() => rmSync(folder, { recursive: true, force: true }));
}

test('a browser recording replays its statuses and bytes', async () => {
  const server = new TarnwhiskServer();
  // The page, the gzip JSON, the binary body and the socket; the favicon is a static asset.
  assert.equal(await server.loadMockFile(fixture.pathname), 4);
  const base = await server.listen();
  try {
    for (const path of ['/', '/api/users', '/api/blob']) {
      const answer = await fetch(base + path);
      const entry = recorded(path);
      assert.equal(answer.status, entry.response.status, path);
      assert.deepEqual(Buffer.from(await answer.arrayBuffer()), recordedBytes(entry), path);
      assert.equal(answer.headers.get('content-encoding'), null, path);
    }
    assert.deepEqual(await (await fetch(base + '/api/users')).json(), JSON.parse(recorded('/api/users').response.content.text));
  } finally {
    await server.close();
  }
});

test('recordings list, match and export beside collections', () =>
  withFolder(
    {
      'browser.har': readFileSync(fixture, 'utf8'),
      'again.har': readFileSync(fixture, 'utf8'),
      'mocks.yaml': 'mocks:\n- {id: plain, match: GET /plain, response: {status: 201, body: hi}, delay: 250ms}\n',
    },
    async (folder) => {
      const { mocks, total } = await services.list({ mocksDir: folder });
      assert.equal(total, 9);
      assert.ok(mocks.some(({ id }) => id === 'har-entry-2@browser.har'), JSON.stringify(mocks.map(({ id }) => id)));

      const matched = await services.testMatch({ method: 'GET', path: '/api/blob', render: true, mocksDir: folder });
      assert.deepEqual(Object.keys(matched), ['matched', 'mock_id', 'priority', 'captures', 'response']);
      assert.equal(matched.response.body, '<binary>');
      assert.equal(matched.response.body_base64, recorded('/api/blob').response.content.text);

      const exported = await services.exportHar({ mocksDir: folder, filter: 'plain' });
      assert.equal(exported.mocksExported, 1);
      const [entry] = JSON.parse(exported.content).log.entries;
      assert.match(exported.content, /"time": 250\.0,/);
      assert.match(entry.startedDateTime, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/);
      assert.equal(entry.response.statusText, 'Created');

      const whole = await services.exportHar({ mocksDir: folder });
      assert.equal(whole.mocksExported, 9);
      assert.ok(!whole.content.includes('null'));
      // What the export writes loads again as a recording.
      writeFileSync(join(folder, 'exported.har'), whole.content);
      const server = new TarnwhiskServer();
      assert.equal(await server.loadMockFile(join(folder, 'exported.har')), 9);
      checkSchema(JSON.parse(whole.content));
    },
  ));

// What the published HAR 1.2 schema requires of a document: each record's required members (a leading "?" marks an
// optional one) and the kind of each value; members beyond these are left alone, as the schema leaves them.
const HAR_RECORDS = {
  har: { log: 'log' },
  log: { version: 'string', creator: 'creator', entries: ['entry'], '?browser': 'creator', '?pages': ['page'], '?comment': 'string' },
  creator: { name: 'string', version: 'string', '?comment': 'string' },
  page: { startedDateTime: 'dateTime', id: 'string', title: 'string', pageTimings: 'object', '?comment': 'string' },
  entry: {
    startedDateTime: 'dateTime', time: 'duration', request: 'request', response: 'response', cache: 'cache',
    timings: 'timings', '?pageref': 'string', '?serverIPAddress': 'string', '?connection': 'string', '?comment': 'string',
  },
  request: {
    method: 'string', url: 'uri', httpVersion: 'string', cookies: ['cookie'], headers: ['pair'], queryString: ['pair'],
    headersSize: 'integer', bodySize: 'integer', '?postData': 'object', '?comment': 'string',
  },
  response: {
    status: 'integer', statusText: 'string', httpVersion: 'string', cookies: ['cookie'], headers: ['pair'],
    content: 'content', redirectURL: 'string', headersSize: 'integer', bodySize: 'integer', '?comment': 'string',
  },
  pair: { name: 'string', value: 'string', '?comment': 'string' },
  cookie: {
    name: 'string', value: 'string', '?path': 'string', '?domain': 'string', '?expires': 'string',
    '?httpOnly': 'boolean', '?secure': 'boolean', '?comment': 'string',
  },
  content: {
    size: 'integer', mimeType: 'string', '?compression': 'integer', '?text': 'string', '?encoding': 'string',
    '?comment': 'string',
  },
  cache: { '?beforeRequest': 'object', '?afterRequest': 'object', '?comment': 'string' },
  timings: {
    send: 'timing', wait: 'timing', receive: 'timing', '?blocked': 'timing', '?dns': 'timing', '?connect': 'timing',
    '?ssl': 'timing', '?comment': 'string',
  },
};

const HAR_VALUES = {
  string: (value) => typeof value === 'string',
  boolean: (value) => typeof value === 'boolean',
  integer: Number.isInteger,
  duration: (value) => typeof value === 'number' && value >= 0,
  timing: (value) => typeof value === 'number' && value >= -1,
  object: (value) => typeof value === 'object' && value !== null && !Array.isArray(value),
  dateTime: (value) => /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$/.test(value),
  // An absolute URI: a scheme, then printable ASCII that a URI may hold, every "%" starting an escape.
  uri: (value) => /^[A-Za-z][A-Za-z0-9+.-]*:[!#$%&-;=?-Z_a-z~[\]]*$/.test(value) && !/%(?![0-9A-Fa-f]{2})/.test(value),
};

function checkHar(value, kind, where) {
  if (Array.isArray(kind)) {
    assert.ok(Array.isArray(value), `${where} is not an array`);
    value.forEach((element, index) => checkHar(element, kind[0], `${where}[${index}]`));
  } else if (kind in HAR_VALUES) {
    assert.ok(HAR_VALUES[kind](value), `${where} is no ${kind}: ${JSON.stringify(value)}`);
  } else {
    assert.ok(HAR_VALUES.object(value), `${where} is not an object`);
    for (const [key, member] of Object.entries(HAR_RECORDS[kind])) {
      const name = key.replace(/^\?/, '');
      if (key.startsWith('?') && !(name in value)) continue;
      assert.ok(name in value, `${where}.${name} is missing`);
      checkHar(value[name], member, `${where}.${name}`);
    }
  }
}

function checkSchema(document) {
  checkHar(document, 'har', 'document');
}
