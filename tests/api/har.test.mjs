// Recordings made by a browser, replayed over HTTP; and the export, read back in.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';

import { checkHarDocument, packageMain, withFolder } from './support.mjs';

const require = createRequire(import.meta.url);
const { TarnwhiskServer, services } = require(packageMain);

const fixture = new URL('../fixtures/browser.har', import.meta.url);
const recording = JSON.parse(readFileSync(fixture, 'utf8'));
const recorded = (path) => recording.log.entries.find((entry) => new URL(entry.request.url).pathname === path);
const recordedBytes = ({ response: { content } }) => Buffer.from(content.text, content.encoding === 'base64' ? 'base64' : 'utf8');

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
      // A recorded body that is not UTF-8 is named by its size, not shown as the text that keeps it.
      const blob = JSON.parse(whole.content).log.entries.find(({ request }) => request.url.endsWith('/api/blob'));
      const size = Buffer.from(recorded('/api/blob').response.content.text, 'base64').length;
      assert.equal(blob.response.content.text, `<binary data: ${size} bytes>`);
      // What the export writes loads again as a recording.
      writeFileSync(join(folder, 'exported.har'), whole.content);
      const server = new TarnwhiskServer();
      assert.equal(await server.loadMockFile(join(folder, 'exported.har')), 9);
      checkHarDocument(JSON.parse(whole.content));
    },
  ));
