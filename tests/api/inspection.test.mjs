// The inspection services and the configuration file, as JavaScript sees them: shapes, absent keys and errors.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';

import { checkHarDocument, packageMain, withFolder } from './support.mjs';

const native = createRequire(import.meta.url)(packageMain);
const { services, parseConfigFile, parseConfigString, discoverConfigFile } = native;

const COLLECTION = `mocks:
- {id: get-user, match: GET /users/:id, scope: s, response: {status: 200, template: "{{ captures.id }}"}}
- {id: users-list, match: {url: /users}, enabled: false, response: {status: 200, body: "[]"}}
- {id: User-2, match: POST /u, response: {status: 200, file: gone.txt}}
`;

const HEADERS = `mocks:
- id: headers
  match: GET /h
  response:
    headers: {X-A: configured, Content-Type: text/plain}
    template: '{"status": 0, "headers": {"x-a": "set"}, "body": "b"}'
- {id: marker, match: GET /marker, response: {body: <binary>}}
`;

test('list and show describe the same mocks in their own casing', () =>
  withFolder({ 'a.yaml': COLLECTION }, async (folder) => {
    const { mocks, total } = await services.list({ mocksDir: folder, filter: 'user' });
    assert.equal(total, 2);
    const byId = Object.fromEntries(mocks.map((mock) => [mock.id, mock]));
    assert.deepEqual(Object.keys(byId).sort(), ['get-user', 'users-list']);
    assert.deepEqual(Object.keys(byId['users-list']), [
      'id', 'priority', 'enabled', 'methods', 'urlPatterns', 'status', 'hasHeaderMatchers', 'hasDelay',
    ]);
    assert.deepEqual(byId['users-list'].methods, []);
    assert.equal(byId['users-list'].enabled, false);
    assert.equal(byId['get-user'].scope, 's');
    assert.deepEqual(await services.show('users-list', folder), {
      id: 'users-list', priority: 100, enabled: false, methods: [], url_patterns: ['Exact("/users")'], status: 200,
      has_header_matchers: false, has_delay: false, scope: null,
    });
    assert.equal(await services.show('USERS-LIST', folder), null);
    assert.deepEqual(await services.list({ mocksDir: join(folder, 'missing') }), { mocks: [], total: 0 });
    await assert.rejects(services.list({ mocksDir: join(folder, 'a.yaml') }), /is not a directory$/);
    assert.throws(() => services.list({ mocksDir: null }), /JsListInput\.mocksDir/);
    assert.throws(() => services.list(), Error);
  }));

test('validate reports findings with only the keys they have', () =>
  withFolder({ 'a.yaml': COLLECTION, 'b.ts': 'x', 'notes.txt': 'x', 'sub.json': null }, async (folder) => {
    const report = await services.validate({ path: folder });
    assert.equal(report.isValid, false);
    assert.deepEqual(Object.keys(report), ['isValid', 'totalErrors', 'totalWarnings', 'errors', 'warnings']);
    assert.deepEqual(report.errors.map((error) => error.errorType).sort(), ['FileNotFound', 'ScriptError']);
    const script = report.errors.find((error) => error.errorType === 'ScriptError');
    assert.deepEqual(Object.keys(script), ['message', 'errorType', 'suggestion']);
    assert.deepEqual(report.warnings.map((warning) => warning.errorType), ['DisabledMock']);
    assert.equal(report.totalErrors, report.errors.length);

    const notes = await services.validate({ path: join(folder, 'notes.txt') });
    assert.equal(notes.errors[0].message, 'Unsupported file format: Some("txt")');
    await assert.rejects(services.validate({ path: join(folder, 'gone') }), {
      message: `Path does not exist: ${join(folder, 'gone')}`,
    });
    await assert.rejects(services.validate({ path: `${folder}\0x` }), { message: `Path does not exist: ${folder}\0x` });
    const parse = await services.validateContent({ content: '{', fileFormat: 'json' });
    assert.equal(parse.errors[0].lineNumber, 1);
    assert.match(parse.errors[0].message, /^JSON parse error: /);
    const format = await services.validateContent({ content: 'x', fileFormat: 'YAML' });
    assert.deepEqual(format.errors, [
      { message: 'Unsupported format: YAML', errorType: 'UnsupportedFormat', suggestion: 'Use json, yaml, or yml' },
    ]);
    assert.throws(() => services.validateContent({ content: 'x' }), /fileFormat/);
  }));

// Each file of a `world` section that a load would fail to read, and nothing that a load reads or makes.
test('validate reports every world file that loading the collection would fail to read', () =>
  withFolder({ 'schema/here.graphql': 'type Query { a: Int }', 'schema/folder.graphql': null, 'state': null }, async (folder) => {
    const world = (schemas, persistence) =>
      `world:\n  schemas: [${schemas.join(', ')}]\n${persistence ? `  persistence: ${persistence}\n` : ''}mocks:\n- {id: a, match: GET /a, response: {body: a}}\n`;
    const { writeFileSync } = await import('node:fs');
    const cases = [
      [world(['schema/here.graphql'], 'not-yet.json'), []],
      [world(['schema/missing.graphql', 'schema/here.graphql']), ['Referenced world schema does not exist: schema/missing.graphql']],
      [world(['schema/folder.graphql'], 'state'), [/^Referenced world schema cannot be read: schema\/folder\.graphql: /, /^World file cannot be read: state: /]],
    ];
    for (const [index, [content, messages]] of cases.entries()) {
      const file = join(folder, `c${index}.yaml`);
      writeFileSync(file, content);
      const report = await services.validate({ path: file });
      assert.equal(report.errors.length, messages.length, content);
      for (const [at, message] of messages.entries()) {
        const error = report.errors[at];
        if (typeof message === 'string') assert.equal(error.message, message);
        else assert.match(error.message, message);
        assert.equal(error.errorType, 'FileNotFound');
        assert.equal(error.lineNumber, message.toString().includes('World file') ? 3 : 2);
        assert.equal('mockId' in error, false);
      }
      // The load agrees; it fails before it changes the world that every collection of the process shares.
      if (messages.length > 0) await assert.rejects(new native.TarnwhiskServer().loadMockFile(file), /Could not read/);
    }
    const missing = await services.validate({ path: join(folder, 'c1.yaml') });
    assert.equal(missing.errors[0].suggestion, `Expected file at: ${join(folder, 'schema/missing.graphql')}`);
  }));

// A world file that is there but that a load refuses: validation reports the load's own words.
test('validate reports a world file that loading the collection would refuse', () =>
  withFolder(
    { 'broken.json': '{"seed": ', 'other-seed.json': '{"seed": 8, "delta": {"entries": [], "created": {}, "next_created": 0}}' },
    async (folder) => {
      const { writeFileSync } = await import('node:fs');
      const cases = [
        ['broken.json', 7, /^`.*broken\.json` is not world state this engine wrote: EOF while parsing a value at line 1 column 9$/],
        ['other-seed.json', 7, /^`.*other-seed\.json` holds writes taken against seed 8, but this world is seeded 7 — .*`world\.seed: 8`/],
        ['other-seed.json', 8, null],
      ];
      for (const [index, [state, seed, message]] of cases.entries()) {
        const file = join(folder, `w${index}.yaml`);
        writeFileSync(file, `world:\n  seed: ${seed}\n  persistence: ${state}\nmocks:\n- {id: a, match: GET /a, response: {body: a}}\n`);
        const report = await services.validate({ path: file });
        if (!message) {
          assert.deepEqual(report.errors, [], state);
          continue;
        }
        assert.equal(report.isValid, false);
        assert.equal(report.errors.length, 1, state);
        const [error] = report.errors;
        assert.match(error.message, message);
        assert.equal(error.errorType, 'FileReadError');
        assert.equal(error.lineNumber, 3);
        await assert.rejects(new native.TarnwhiskServer().loadMockFile(file), { message: `Failed to load mock file: ${error.message}` });
      }
    },
  ));

test('testMatch checks the request before it loads, then matches and renders', () =>
  withFolder({ 'a.yaml': COLLECTION, 'b.yaml': HEADERS }, async (folder) => {
    const miss = await services.testMatch({ method: 'GET', path: '/nothing', render: true, mocksDir: folder });
    assert.deepEqual(miss, { matched: false, mock_id: null, priority: null, captures: {} });
    const hit = await services.testMatch({ method: 'GET', path: '/users/42', mocksDir: folder });
    assert.deepEqual(hit, { matched: true, mock_id: 'get-user', priority: 100, captures: { id: '42' } });
    const rendered = await services.testMatch({ method: 'GET', path: '/users/42', render: true, mocksDir: folder });
    assert.deepEqual(rendered.response, { status: 200, headers: {}, body: '42' });
    // What the template sets replaces the configured header of that name, as the server sends it.
    const headers = await services.testMatch({ method: 'GET', path: '/h', render: true, mocksDir: folder });
    assert.deepEqual(headers.response.headers, { 'Content-Type': 'text/plain', 'x-a': 'set' });
    // A text body that reads like the marker of bytes carries its bytes as well.
    const marker = await services.testMatch({ method: 'GET', path: '/marker', render: true, mocksDir: folder });
    assert.deepEqual(marker.response, { status: 200, headers: {}, body: '<binary>', body_base64: 'PGJpbmFyeT4=' });
    const notADirectory = join(folder, 'a.yaml');
    await assert.rejects(services.testMatch({ method: 'G T', path: '/', mocksDir: notADirectory }), {
      message: 'invalid HTTP method',
    });
    await assert.rejects(services.testMatch({ method: 'GET', path: '/', headers: { a: 'x\ny' }, mocksDir: notADirectory }), {
      message: 'failed to parse header value',
    });
    assert.throws(() => services.testMatch({ method: 'GET', path: '/', headers: { a: 1 } }), /headers/);
  }));

test('the configuration file is found, read and refused as written', () =>
  withFolder({ 'tarnwhisk.config.json': '{"port": 8080}', 'tarnwhisk.config.yml': null }, (folder) => {
    assert.equal(discoverConfigFile(folder), join(folder, 'tarnwhisk.config.yml'));
    assert.equal(discoverConfigFile(join(folder, 'none')), null);
    // A NUL byte ends no path early: the folder before it is not searched.
    assert.equal(discoverConfigFile(`${folder}\0x`), null);
    assert.throws(() => parseConfigFile(join(folder, 'tarnwhisk.config.yml')), /directory/i);
    assert.throws(() => parseConfigFile(join(folder, 'gone.json')), { message: `Config file not found: ${join(folder, 'gone.json')}` });
    assert.deepEqual(parseConfigFile(join(folder, 'tarnwhisk.config.json')), {
      port: 8080, host: null, mocksDir: null, mockFiles: null, cors: null, watch: null, verbose: null, logMatches: null,
    });
    assert.deepEqual(Object.values(parseConfigString('', 'yaml')), Array(8).fill(null));
    assert.equal(parseConfigString('[8080, "0.0.0.0"]', 'json').host, '0.0.0.0');
    assert.deepEqual(parseConfigString('mock_files: [a]\nlog_matches: true\nPort: 1\n', 'yml').mockFiles, ['a']);
    assert.throws(() => parseConfigString('{"mocksDir": "a", "mocks_dir": "b"}', 'json'), /^Error: duplicate field `mocksDir` at line 1 column/);
    assert.throws(() => parseConfigString('{}', 'JSON'), { message: 'Unsupported config format: .JSON (use .yaml, .yml, or .json)' });
    for (const port of ['65536', '-1', '3000.5']) assert.throws(() => parseConfigString(`{"port": ${port}}`, 'json'), Error, port);
    assert.throws(() => parseConfigString('- 8080\n', 'yaml'), /TarnwhiskConfig/);
  }));

test('exportHar writes each mock as an entry of what it would answer', () =>
  withFolder(
    {
      'a.yaml': `mocks:
- {id: orders, match: {methods: [POST, PUT], url: /orders}, response: {status: 201, body: ok}}
- {id: anything, match: {}, enabled: false, response: {status: 418, template: "{{ 1 }} é"}}
- {id: items, match: {url: "regex:^/items/\\\\d+$"}, delay: 1500ms, response: {status: 200, body: x}}
- {id: json, match: {url: "suffix:.json"}, response: {status: 204, headers: {x-a: b}}}
- {id: absolute, match: {url: "exact:http://[::1]:9/a b"}, response: {status: 200}}
`,
    },
    async (folder) => {
      const { content, mocksExported } = await services.exportHar({ mocksDir: folder });
      assert.equal(mocksExported, 5);
      checkHarDocument(JSON.parse(content));
      const entries = Object.fromEntries(
        JSON.parse(content).log.entries.map((entry) => [entry.request.comment.replace('Mock ID: ', ''), entry]),
      );
      const facts = (id) => {
        const { request, response, time, comment } = entries[id];
        return [request.method, request.url, response.status, response.statusText, response.content.text, time, comment];
      };
      assert.deepEqual(facts('orders'), ['POST', 'https://mock.invalid/orders', 201, 'Created', 'ok', 0, 'Mock: orders (enabled: true)']);
      assert.deepEqual(facts('anything'), [
        'GET', 'https://mock.invalid/mock', 418, 'Unknown', '<template: {{ 1 }} é>', 0, 'Mock: anything (enabled: false)',
      ]);
      assert.equal(entries.anything.response.content.size, Buffer.byteLength('<template: {{ 1 }} é>'));
      assert.deepEqual(facts('items').slice(1, 6), ['https://mock.invalid/%5E/items/%5Cd+$/', 200, 'OK', 'x', 1500]);
      assert.deepEqual(entries.items.timings, { send: 0, wait: 1500, receive: 0 });
      assert.equal(entries.json.request.url, 'https://mock.invalid/');
      assert.equal(entries.absolute.request.url, 'http://[::1]:9/a%20b');
      assert.deepEqual(entries.json.response.headers, [{ name: 'x-a', value: 'b' }]);
      assert.match(content, /"wait": 1500\.0,/);
      assert.deepEqual(await services.exportHar({ mocksDir: folder, filter: 'nothing' }), {
        content: JSON.stringify({ log: { ...JSON.parse(content).log, entries: [] } }, null, 2),
        mocksExported: 0,
      });
      assert.throws(() => services.exportHar({ filter: null }), /JsExportInput\.filter/);
    },
  ));
