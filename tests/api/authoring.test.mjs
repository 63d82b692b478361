// The authoring services: a recording converted to a collection, and consolidated into fewer mocks that still answer
// every recorded request.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';

import { packageMain, withFolder } from './support.mjs';

const require = createRequire(import.meta.url);
const { TarnwhiskServer, services } = require(packageMain);

const entry = (method, url, status, body) => ({
  startedDateTime: '2026-12-28T22:50:22.332Z',
  time: 1,
  request: { method, url, httpVersion: 'HTTP/1.1', cookies: [], headers: [], queryString: [], headersSize: -1, bodySize: 0 },
  response: {
    status,
    statusText: '',
    httpVersion: 'HTTP/1.1',
    cookies: [],
    headers: [{ name: 'content-type', value: 'application/json' }],
    content: { size: body.length, mimeType: 'application/json', text: body },
    redirectURL: '',
    headersSize: -1,
    bodySize: body.length,
  },
  cache: {},
  timings: { send: 0, wait: 1, receive: 0 },
});

const names = ['Ada', 'Grace', 'Edsger', 'Barbara', 'Donald'];
const entries = [
  ...names.map((name, i) => entry('GET', `http://api.example/users/${i + 1}`, 200, JSON.stringify({ id: i + 1, name }))),
  ...[1, 2, 3].map((i) => entry('GET', `http://api.example/orders/${i}`, 200, JSON.stringify({ ok: true }))),
  entry('GET', 'http://api.example/orders/9', 404, JSON.stringify({ error: 'missing' })),
  entry('POST', 'http://api.example/users', 201, JSON.stringify({ id: 6, name: 'Alan' })),
];
const har = (list) => JSON.stringify({ log: { version: '1.2', creator: { name: 'test', version: '1' }, entries: list } });
const recording = har(entries);

const kind = (value) => (Array.isArray(value) ? 'array' : value === null ? 'null' : typeof value);
function shapeOf(value) {
  if (kind(value) !== 'object') return kind(value);
  return Object.fromEntries(Object.keys(value).sort().map((key) => [key, shapeOf(value[key])]));
}

test('a converted, consolidated recording answers every recorded request with its status and shape', () =>
  withFolder({ 'recording.har': recording }, async (folder) => {
    const converted = await services.convert({ input: join(folder, 'recording.har') });
    assert.deepEqual(Object.keys(converted), ['entriesProcessed', 'mocksCount', 'content']);
    assert.equal(converted.entriesProcessed, entries.length);
    writeFileSync(join(folder, 'converted.yaml'), converted.content);

    const result = await services.consolidate({ input: join(folder, 'converted.yaml') });
    assert.deepEqual(Object.keys(result), ['content', 'mocksBefore', 'mocksAfter', 'inputSize', 'outputSize']);
    assert.equal(result.mocksBefore, entries.length);
    assert.ok(result.mocksAfter < result.mocksBefore, result.content);
    assert.equal(result.inputSize, Buffer.byteLength(converted.content));
    assert.equal(result.outputSize, Buffer.byteLength(result.content));
    const written = JSON.parse(result.content);
    assert.ok(written.mocks.some(({ id }) => id.endsWith('-smart-template')), result.content);
    assert.ok(written.mocks.some(({ id }) => id.endsWith('-consolidated')), result.content);

    writeFileSync(join(folder, 'consolidated.json'), result.content);
    const server = new TarnwhiskServer();
    assert.equal(await server.loadMockFile(join(folder, 'consolidated.json')), result.mocksAfter);
    const base = await server.listen();
    try {
      for (const { request, response } of entries) {
        const answer = await fetch(base + new URL(request.url).pathname, { method: request.method });
        const where = `${request.method} ${request.url}`;
        assert.equal(answer.status, response.status, where);
        assert.deepEqual(shapeOf(await answer.json()), shapeOf(JSON.parse(response.content.text)), where);
      }
    } finally {
      await server.close();
    }
  }));

// A seeded recording of a small API: records beside missing ones, pages by number and size, by number alone and by
// offset, logins that succeed or fail by their bodies, prices and colours.
function recordedApi(count, seed) {
  let state = seed;
  const random = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  const int = (low, high) => low + Math.floor(random() * (high - low + 1));
  const person = (id) => ({ id, name: names[id % names.length], email: `${names[id % names.length].toLowerCase()}${id}@example.com` });
  const post = (url, status, body, sent) => {
    const recorded = entry('POST', url, status, JSON.stringify(body));
    recorded.request.postData = { mimeType: 'application/json', text: JSON.stringify(sent) };
    recorded.request.headers = [{ name: 'content-type', value: 'application/json' }];
    return recorded;
  };
  let logins = 0;
  const kinds = [
    () => entry('GET', `http://api.example/api/users/${int(1, 400)}`, 200, JSON.stringify(person(int(1, 400)))),
    () => entry('GET', `http://api.example/api/users/${int(901, 960)}`, 404, JSON.stringify({ error: 'not found', code: 404 })),
    () => {
      const id = int(1, 300);
      const product = { id, title: `product ${id}`, price: int(100, 20000) / 100, weight: int(1, 50000) / 1000, color: `#${int(0, 0xffffff).toString(16).padStart(6, '0')}` };
      return entry('GET', `http://api.example/api/products/${id}`, 200, JSON.stringify(product));
    },
    () => {
      const page = int(1, 5);
      const next = page < 5 ? `/api/people?page=${page + 1}&per_page=2` : null;
      const body = { page, per_page: 2, total: 10, next, data: [person(2 * page - 1), person(2 * page)] };
      return entry('GET', `http://api.example/api/people?page=${page}&per_page=2`, 200, JSON.stringify(body));
    },
    () => {
      const page = int(1, 30);
      const body = { page, data: [{ id: page, label: `item ${page}` }], next: page < 30 ? `/api/items?page=${page + 1}` : null };
      return entry('GET', `http://api.example/api/items?page=${page}`, 200, JSON.stringify(body));
    },
    () => {
      const offset = 20 * int(0, 4);
      const items = [1, 2, 3].map((i) => ({ id: offset + i, amount: int(100, 900) / 10 }));
      const next = offset < 80 ? `/api/orders?offset=${offset + 20}&limit=20` : null;
      return entry('GET', `http://api.example/api/orders?offset=${offset}&limit=20`, 200, JSON.stringify({ total: 100, offset, limit: 20, next, items }));
    },
    () => {
      const user = names[int(0, names.length - 1)];
      const good = random() < 0.5;
      logins += 1;
      const answer = good ? { token: `tok-${user}-${int(1000, 9999)}`, user } : { error: 'invalid credentials' };
      return post('http://api.example/api/login', good ? 200 : 401, answer, { user, password: `${good ? 'right' : 'wrong'}-${logins}` });
    },
    () => entry('GET', 'http://api.example/api/status', 200, JSON.stringify({ ok: true, version: '1.2' })),
  ];
  return Array.from({ length: count }, () => kinds[int(0, kinds.length - 1)]());
}

// The same kinds throughout, arrays compared by their first elements.
function sameShape(a, b) {
  if (kind(a) !== kind(b)) return false;
  if (Array.isArray(a)) return a.length === 0 || b.length === 0 || sameShape(a[0], b[0]);
  if (kind(a) !== 'object') return true;
  const keys = Object.keys(a).sort();
  return JSON.stringify(keys) === JSON.stringify(Object.keys(b).sort()) && keys.every((key) => sameShape(a[key], b[key]));
}

// Sends the recorded requests in their recorded order: those answered with another status or body shape.
async function misses(server, recorded) {
  const found = [];
  for (const { request, response } of recorded) {
    const url = new URL(request.url);
    const headers = request.postData ? { 'content-type': 'application/json' } : null;
    const answer = await server.matchRequest(request.method, url.pathname, url.search.slice(1) || null, headers, request.postData?.text ?? null);
    const text = answer ? Buffer.from(answer.body).toString() : '';
    let body;
    try {
      body = JSON.parse(text);
    } catch {}
    if (answer?.status !== response.status || !sameShape(body, JSON.parse(response.content.text))) {
      found.push(`${request.method} ${request.url} ${response.status}: ${answer?.status} ${text}`);
    }
  }
  return found;
}

// Every recorded request answers as recorded, whether merged mocks render templates or answer the first recording;
// merged mocks keep the recorded kinds of values, and their pages the recorded parameters.
test('a consolidated recording answers every recorded request with its recorded status and shape', () =>
  withFolder({}, async (folder) => {
    for (const seed of [1, 2, 3]) {
      const recorded = recordedApi(500, seed);
      writeFileSync(join(folder, 'api.har'), har(recorded));
      writeFileSync(join(folder, 'api.yaml'), (await services.convert({ input: join(folder, 'api.har') })).content);
      for (const enableTemplates of [true, false]) {
        const result = await services.consolidate({ input: join(folder, 'api.yaml'), enableTemplates });
        assert.ok(result.mocksAfter < result.mocksBefore / (enableTemplates ? 3 : 1), `${seed} ${enableTemplates}: ${result.mocksAfter}`);
        writeFileSync(join(folder, 'consolidated.json'), result.content);
        const server = new TarnwhiskServer();
        await server.loadMockFile(join(folder, 'consolidated.json'));
        assert.deepEqual((await misses(server, recorded)).slice(0, 5), [], `seed ${seed}, templates ${enableTemplates}`);
        if (!enableTemplates) continue;

        const get = async (path, query) => JSON.parse(Buffer.from((await server.matchRequest('GET', path, query)).body).toString());
        // A page as large as the recorded total lists all of it.
        for (const [query, page, size, listed] of [[null, 1, 2, 2], ['page=abc', 1, 2, 2], ['per_page=1000000', 1, 100, 10], ['page=0&per_page=-1', 1, 2, 2]]) {
          const body = await get('/api/people', query);
          assert.deepEqual([body.page, body.per_page, body.data.length], [page, size, listed], query);
        }
        const people = await get('/api/people', 'page=2&per_page=2');
        assert.equal(people.next, '/api/people?page=3&per_page=2');
        const items = await get('/api/items', 'page=15');
        assert.deepEqual([items.page, items.data.length, items.next], [15, 1, '/api/items?page=16']);
        assert.equal((await get('/api/items', 'page=30')).next, null);
        for (let id = 1; id <= 20; id++) {
          const { price, weight, color } = await get(`/api/products/${id}`);
          assert.ok(price >= 0 && Number(price.toFixed(2)) === price, `${price}`);
          assert.ok(weight >= 0 && Number(weight.toFixed(3)) === weight, `${weight}`);
          assert.match(color, /^#[0-9a-f]{6}$/);
        }
      }
    }
  }));

test('a consolidated, formatted recording gives its kept answers in the recorded order', () =>
  withFolder({}, async (folder) => {
    const shapes = [0, 1, 1, 2, 0, 1, 3, 3, 0, 1, 2, 1];
    const bodies = shapes.map((shape, i) => JSON.stringify([{ error: `e${i}` }, { id: i, name: `n${i}` }, [i], { ok: i }][shape]));
    writeFileSync(join(folder, 'posts.har'), har(bodies.map((body) => entry('POST', 'http://api.example/orders', 200, body))));
    writeFileSync(join(folder, 'posts.yaml'), (await services.convert({ input: join(folder, 'posts.har') })).content);
    for (const enableTemplates of [false, true]) {
      const file = join(folder, 'consolidated.json');
      writeFileSync(file, (await services.consolidate({ input: join(folder, 'posts.yaml'), enableTemplates })).content);
      services.format({ path: file });
      const server = new TarnwhiskServer();
      await server.loadMockFile(file);
      const answers = [];
      for (let i = 0; i < bodies.length; i++) {
        answers.push(JSON.stringify(JSON.parse(Buffer.from((await server.matchRequest('POST', '/orders')).body).toString())));
      }
      const kept = answers.filter((answer) => bodies.includes(answer));
      assert.ok(kept.length >= 4, `${enableTemplates}: ${answers}`);
      assert.deepEqual(kept, bodies.filter((body) => kept.includes(body)), `${enableTemplates}`);
    }
  }));

// The most common requests to a paged API leave the page, and often the size, out: the consolidated page answers them
// with the first page of the recorded size, in the recorded shape.
test('a consolidated page answers without its page parameter', () => {
  const pages = [1, 2, 3, 4].map((page) =>
    entry('GET', `http://api.example/orders?page=${page}&per_page=2`, 200, JSON.stringify({
      page,
      per_page: 2,
      total: 8,
      next: page < 4 ? `/orders?page=${page + 1}&per_page=2` : null,
      data: [{ id: 2 * page - 1, item: `item ${page}a` }, { id: 2 * page, item: `item ${page}b` }],
    })));
  const recorded = JSON.parse(pages[0].response.content.text);
  return withFolder({ 'orders.har': har(pages) }, async (folder) => {
    writeFileSync(join(folder, 'orders.yaml'), (await services.convert({ input: join(folder, 'orders.har') })).content);
    const consolidated = await services.consolidate({ input: join(folder, 'orders.yaml') });
    assert.equal(consolidated.mocksAfter, 1, consolidated.content);
    writeFileSync(join(folder, 'consolidated.json'), consolidated.content);
    const server = new TarnwhiskServer();
    await server.loadMockFile(join(folder, 'consolidated.json'));
    const base = await server.listen();
    try {
      for (const [query, page, size] of [['', 1, 2], ['?per_page=2', 1, 2], ['?page=3', 3, 2], ['?per_page=3&page=2', 2, 3]]) {
        const answer = await fetch(`${base}/orders${query}`);
        const text = await answer.text();
        assert.equal(answer.status, 200, `${query}: ${text}`);
        const body = JSON.parse(text);
        assert.deepEqual(shapeOf(body), shapeOf(recorded), query);
        assert.deepEqual([body.page, body.per_page, body.data.length], [page, size, size], query);
      }
    } finally {
      await server.close();
    }
  });
});

// Recorded answers that a merged mock could not give alike: bodies that differ with nothing to generate, a list
// recorded to its end, records not found beside found ones (REST and GraphQL), and numbers and colours written as
// text.
function ownAnswers() {
  const typed = (recorded, mimeType) => {
    recorded.response.headers = [{ name: 'content-type', value: mimeType }];
    recorded.response.content.mimeType = mimeType;
    return recorded;
  };
  const kinds = [
    ['text', 'text/plain', (i) => `note number ${i}`],
    ['html', 'text/html', (i) => `<p>page ${i}</p>`],
    ['csv', 'text/csv', (i) => `id,name\n${i},n${i}\n`],
    ['xml', 'application/xml', (i) => `<a><b>${i}</b></a>`],
    ['number', 'application/json', (i) => `${7 * i}`],
    ['string', 'application/json', (i) => JSON.stringify(`s${i}`)],
    ['array', 'application/json', (i) => JSON.stringify([i, i + 1])],
  ];
  const differing = kinds.flatMap(([kind, mimeType, body]) =>
    [1, 2, 3].map((i) => typed(entry('GET', `http://api.example/api/${kind}/${i}`, 200, body(i)), mimeType)));
  const records = Array.from({ length: 45 }, (_, i) => ({ id: i + 1, name: `record ${i + 1}` }));
  // With the total in each page, and without it, where only the last page shows where the list ends.
  const byPage = [{ total: 45 }, {}].flatMap((total, i) => [1, 2, 3, 4, 5].map((page) =>
    entry('GET', `http://api.example/api/paged${i}?page=${page}`, 200, JSON.stringify({
      page, ...total, data: records.slice(10 * (page - 1), 10 * page), next: page < 5 ? `/api/paged${i}?page=${page + 1}` : null,
    }))));
  const byOffset = [{ total: 45 }, {}].flatMap((total, i) => [0, 20, 40].map((offset) =>
    entry('GET', `http://api.example/api/listed${i}?offset=${offset}&limit=20`, 200, JSON.stringify({
      ...total, offset, limit: 20, items: records.slice(offset, offset + 20),
      next: offset < 40 ? `/api/listed${i}?offset=${offset + 20}&limit=20` : null,
    }))));
  const users = [1, 2, 3, 99].map((id) =>
    entry('GET', `http://api.example/api/users/${id}`, 200, JSON.stringify({ user: id === 99 ? null : { id, name: names[id] } })));
  const query = 'query User($id: ID!) { user(id: $id) { id name } }';
  const graphql = [1, 2, 3, 99].map((id) => {
    const recorded = entry('POST', 'http://api.example/graphql', 200,
      JSON.stringify({ data: { user: id === 99 ? null : { id: String(id), name: names[id] } } }));
    recorded.request.postData = { mimeType: 'application/json', text: JSON.stringify({ query, variables: { id: String(id) } }) };
    recorded.request.headers = [{ name: 'content-type', value: 'application/json' }];
    return recorded;
  });
  const prices = ['9.99', '19.50', '5.25', '100.00'];
  const colours = ['rgb(1, 2, 3)', 'rgb(200, 10, 0)', 'rgb(0, 0, 0)', 'rgb(255, 255, 255)'];
  const products = prices.map((price, i) =>
    entry('GET', `http://api.example/api/products/${i + 1}`, 200, JSON.stringify({ id: i + 1, price, colour: colours[i] })));
  return { differing, byPage, byOffset, users, graphql, products };
}

test('a consolidated recording answers each recorded request with its own answer', () =>
  withFolder({}, async (folder) => {
    const recorded = ownAnswers();
    const all = Object.values(recorded).flat();
    writeFileSync(join(folder, 'api.har'), har(all));
    writeFileSync(join(folder, 'api.yaml'), (await services.convert({ input: join(folder, 'api.har') })).content);
    for (const enableTemplates of [true, false]) {
      const result = await services.consolidate({ input: join(folder, 'api.yaml'), enableTemplates });
      writeFileSync(join(folder, 'consolidated.json'), result.content);
      const server = new TarnwhiskServer();
      await server.loadMockFile(join(folder, 'consolidated.json'));
      const answer = async ({ request }) => {
        const url = new URL(request.url);
        const headers = request.postData ? { 'content-type': 'application/json' } : null;
        const found = await server.matchRequest(request.method, url.pathname, url.search.slice(1) || null, headers, request.postData?.text ?? null);
        return Buffer.from(found.body).toString();
      };
      const where = (request) => `templates ${enableTemplates}: ${request.method} ${request.url} ${request.postData?.text ?? ''}`;

      // The user not found is the last of each four; the found ones render a template when there is one.
      const found = [...recorded.users.slice(0, 3), ...recorded.graphql.slice(0, 3)];
      for (const { request, response } of [...recorded.differing, ...recorded.users, ...recorded.graphql]) {
        const body = await answer({ request });
        if (enableTemplates && found.some((entry) => entry.request === request)) {
          const user = JSON.parse(body).data?.user ?? JSON.parse(body).user;
          assert.ok(user && typeof user === 'object', `${where(request)}: ${body}`);
        } else {
          assert.equal(body, response.content.text, where(request));
        }
      }
      if (!enableTemplates) continue;

      const page = async (path, query) => JSON.parse(await answer({ request: { method: 'GET', url: `http://api.example${path}?${query}` } }));
      for (const path of ['/api/paged0', '/api/paged1']) {
        for (const [query, size] of [['page=4', 10], ['page=5', 5], ['page=6', 0]]) {
          assert.equal((await page(path, query)).data.length, size, `${path}?${query}`);
        }
      }
      for (const path of ['/api/listed0', '/api/listed1']) {
        for (const [query, size, next] of [['offset=20&limit=20', 20, true], ['offset=40&limit=20', 5, false], ['offset=60&limit=20', 0, false]]) {
          const body = await page(path, query);
          assert.deepEqual([body.items.length, body.next !== null], [size, next], `${path}?${query}`);
        }
      }
      for (let id = 1; id <= 10; id++) {
        const { price, colour } = await page(`/api/products/${id}`, '');
        assert.match(price, /^\d+\.\d\d$/);
        assert.match(colour, /^rgb\(\d{1,3}, \d{1,3}, \d{1,3}\)$/);
      }
    }
  }));

test('options, output formats and the sections carried over', () =>
  withFolder(
    {
      'mocks.yaml':
        'name: Shop\nvars: {tax: 20}\nmachines: {door: {states: [{name: shut}]}}\nmocks:\n' +
        [1, 2, 3].map((i) => `- {id: u${i}, match: GET /u/${i}, response: {status: 200, body: '{"n":${i}}'}}\n`).join(''),
    },
    async (folder) => {
      const input = join(folder, 'mocks.yaml');
      const templated = JSON.parse((await services.consolidate({ input })).content);
      assert.equal(templated.name, 'Shop (Consolidated)');
      assert.deepEqual(templated.vars, { tax: 20 });
      assert.ok(templated.machines.door);
      assert.deepEqual(templated.mocks.map(({ id }) => id), ['u1-smart-template']);

      const plain = await services.consolidate({ input, enableTemplates: false });
      assert.equal(plain.mocksAfter, 3);
      assert.equal((await services.consolidate({ input, minPattern: 4 })).mocksAfter, 3);
      for (const format of ['JSON', 'yaml', '']) {
        const { content } = await services.consolidate({ input, format, minPattern: 0 });
        assert.match(content, /^name: Shop \(Consolidated\)/m, format);
      }
    },
  ));

test('wrong arguments throw and unreadable files reject', async () => {
  assert.throws(() => services.consolidate(), /Failed to get property/);
  assert.throws(() => services.consolidate('mocks.yaml'), { message: 'Missing field `input`' });
  assert.throws(() => services.consolidate({ input: 5 }), / on JsConsolidateInput\.input$/);
  assert.throws(() => services.consolidate({ input: 'a.yaml', minPattern: null }), / on JsConsolidateInput\.minPattern$/);
  await withFolder({ 'mocks.YAML': 'mocks: []\n', 'mocks': 'mocks: []\n' }, async (folder) => {
    await assert.rejects(services.consolidate({ input: join(folder, 'mocks.YAML') }), {
      message: 'Failed to load mock collection: Unsupported file format: YAML',
    });
    await assert.rejects(services.consolidate({ input: join(folder, 'mocks') }), {
      message: 'Failed to load mock collection: File has no extension',
    });
    await assert.rejects(services.consolidate({ input: join(folder, 'absent.json') }), /^Error: Failed to load mock collection: .*os error 2/);
  });
});

const socket = (url) => ({
  ...entry('GET', url, 101, ''),
  _webSocketMessages: [{ type: 'receive', time: 1, opcode: 1, data: 'hello' }],
});

test('convert keeps the allowed domains, label by label, for requests and sockets alike', () => {
  const hosts = ['api.example.com', 'a.api.example.com', 'b.a.api.example.com', 'xapi.example.com', 'api.example.com.evil', 'other.org'];
  const list = [
    ...hosts.map((host, i) => entry('GET', `https://${host}/r/${i}`, 200, '{}')),
    entry('GET', '/relative/path', 200, '{}'),
    socket('wss://api.example.com/live'),
    socket('wss://other.org/live'),
  ];
  return withFolder({ 'r.har': har(list) }, async (folder) => {
    const input = join(folder, 'r.har');
    const kept = await services.convert({ input, format: 'json', allowedDomains: ['API.Example.com'] });
    const document = JSON.parse(kept.content);
    const urls = document.mocks.map(({ match }) => match.url ?? match.urls?.[0]);
    assert.equal(kept.entriesProcessed, 5, JSON.stringify(urls));
    assert.equal(kept.mocksCount, 5);
    assert.ok(urls.includes('exact:/live'), JSON.stringify(urls));
    for (const dropped of ['/r/3', '/r/4', '/r/5']) assert.ok(!urls.some((url) => url?.includes(dropped)), dropped);
    assert.equal((await services.convert({ input, allowedDomains: [] })).entriesProcessed, list.length);
    assert.equal((await services.convert({ input, allowedDomains: ['api.example.com:443'] })).entriesProcessed, 1);
  });
});

test('convert writes a whole collection document in either format', () =>
  withFolder({ 'empty.har': har([]), 'nolog.json': '{"entries": []}', 'new.har': '{"log":{"version":"1.3","creator":{"name":"t","version":"1"},"entries":[]}}' }, async (folder) => {
    const input = join(folder, 'empty.har');
    const json = await services.convert({ input, format: 'json' });
    assert.equal(json.content, JSON.stringify({ name: `Converted from ${input}`, enabled: true, mocks: [] }, null, 2));
    for (const format of ['JSON', 'yml', '']) {
      const { content } = await services.convert({ input, format });
      assert.match(content, /^name: Converted from .*\nenabled: true\nmocks: \[\]\n$/, format);
    }
    const roundabout = `${folder}/../${folder.split('/').pop()}/./empty.har`;
    assert.match((await services.convert({ input: roundabout })).content, new RegExp(`^name: Converted from ${roundabout.replaceAll('.', '\\.')}\n`));
    await assert.rejects(services.convert({ input: join(folder, 'nolog.json') }), { message: 'HAR file has no `log` object' });
    await assert.rejects(services.convert({ input: join(folder, 'new.har') }), { message: 'Unsupported HAR version' });
    await assert.rejects(services.convert({ input: join(folder, 'absent.har') }), /os error 2/);
    assert.throws(() => services.convert({}), { message: 'Missing field `input`' });
    assert.throws(() => services.convert({ input, excludePreflight: 'no' }), / on JsConvertInput\.excludePreflight$/);
    assert.throws(() => services.convert({ input, allowedDomains: [1] }), / on JsConvertInput\.allowedDomains/);
  }));

const messy = JSON.stringify({
  mocks: [
    {
      id: 'users',
      return: { body: '{"b": 1, "a": [2, 1]}', status: 200 },
      match: { url: '/users', headers: { 'x-b': '1', 'X-A': '2' } },
      vars: { body: '{"kept": "as text"}' },
      unknown_key: 'dropped',
    },
    {
      id: 'page',
      match: 'GET /page',
      response: { status: 200, body: 'Hello {{ request.path }}', headers: { Zed: 'z', alpha: 'a' } },
    },
  ],
  machines: { door: { states: [{ name: 'open' }] } },
});

test('format rewrites collections canonically, once, and they serve the same values', () =>
  withFolder({ 'mocks.json': messy, 'api.json': '{"openapi": "3.0.0", "paths": {}}', 'notes.txt': 'text' }, async (folder) => {
    const file = join(folder, 'mocks.json');
    const answers = async () => {
      const server = new TarnwhiskServer();
      await server.loadMockFile(file);
      const base = await server.listen();
      try {
        const users = await fetch(`${base}/users`, { headers: { 'x-b': '1', 'X-A': '2' } });
        return [users.status, await users.json(), (await fetch(`${base}/page`)).status];
      } finally {
        await server.close();
      }
    };
    const before = await answers();
    const checked = services.format({ path: folder, check: true });
    const listed = checked.files.map(({ path, changed }) => [path.slice(folder.length + 1), changed]);
    assert.deepEqual(listed, [['api.json', false], ['mocks.json', true]]);
    assert.equal(readFileSync(file, 'utf8'), messy);

    const first = services.format({ path: folder });
    assert.deepEqual([first.formattedCount, first.unchangedCount, first.errorCount], [1, 1, 0]);
    assert.ok(!('error' in first.files[0]));
    assert.deepEqual(await answers(), before);
    assert.deepEqual(services.format({ path: file }).files, [{ path: file, changed: false }]);
    assert.equal(readFileSync(join(folder, 'api.json'), 'utf8'), '{"openapi": "3.0.0", "paths": {}}');
    assert.equal(services.format({ path: join(folder, 'notes.txt') }).unchangedCount, 1);

    const formatted = readFileSync(file, 'utf8');
    assert.ok(formatted.endsWith('}\n') && !formatted.endsWith('\n\n'));
    const document = JSON.parse(formatted);
    assert.deepEqual(Object.keys(document), ['machines', 'mocks']);
    const [users, page] = document.mocks;
    assert.deepEqual(Object.keys(users), ['id', 'vars', 'match', 'response']);
    assert.deepEqual(Object.entries(users.response.body), [['b', 1], ['a', [2, 1]]]);
    assert.equal(users.vars.body, '{"kept": "as text"}');
    assert.deepEqual(Object.keys(users.match.headers), ['X-A', 'x-b']);
    assert.equal(typeof page.response.body, 'string');
    assert.deepEqual(Object.keys(page), ['id', 'match', 'response']);
    assert.equal(services.formatContent(formatted, 'json'), formatted);

    const machine = { id: 'm', match: 'GET /door', when: { machine: 'door', state: 'open' }, states: { open: { body: '[1, 2]' } } };
    const stated = JSON.parse(services.formatContent(JSON.stringify({ mocks: [machine] }), 'json')).mocks[0];
    assert.deepEqual(stated.states.open.body, [1, 2]);
    assert.deepEqual(Object.keys(stated), ['id', 'states', 'when', 'match']);
  }));

const bodyFiles = {
  'ada.json': '{"name": "Ada"}',
  'colours.json': '["red", "green"]',
  'list.json': '[]',
  'numbers.json': '[1, 2]',
  'users.json': '[{"id": 1, "name": "Ada"}]',
  'users.yaml': '- id: 1\n  name: Ada\n',
};

test('the canonical file serves what each mock served, loads, and formats to itself', () =>
  withFolder(bodyFiles, async (folder) => {
    const nested = (depth) => '['.repeat(depth) + ']'.repeat(depth);
    const bodies = [
      ['json', nested(123)],
      ['json', nested(124)],
      ['json', nested(127)],
      ['json', '1.50'],
      ['json', '123456789012345678901234567890'],
      ['json', '{"price": 1.50, "big": 123456789012345678901234567890}'],
      ['json', '["\\u00e9", "\\/"]'],
      ['yaml', '1.50'],
      ['yaml', `{"deep": ${nested(124)}}`],
      ['yaml', '[1e5, 2.50]'],
    ];
    const spaceless = (text) => text.replace(/\s+/g, '');
    for (const [format, body] of bodies) {
      const source =
        format === 'json'
          ? JSON.stringify({ mocks: [{ id: 'x', match: { url: '/x' }, response: { body } }] })
          : `mocks:\n- id: x\n  match: {url: /x}\n  response: {body: '${body}'}\n`;
      const canonical = services.formatContent(source, format);
      assert.equal(services.formatContent(canonical, format), canonical, body);
      const file = join(folder, `x.${format}`);
      writeFileSync(file, canonical);
      const server = new TarnwhiskServer();
      assert.equal(await server.loadMockFile(file), 1, body);
      const answer = await server.matchRequest('GET', '/x');
      assert.equal(spaceless(Buffer.from(answer.body).toString()), spaceless(body), body);
    }

    const weights = 'machines:\n  door:\n    states:\n    - {name: open, weight: .inf}\n    - {name: shut, weight: .nan}\nworld:\n  scale: .inf\n  fields:\n    User.age: {int: {min: -.inf, max: 5}}\nmocks: []\n';
    const canonical = services.formatContent(weights, 'yaml');
    assert.equal(services.formatContent(canonical, 'yaml'), canonical);
    for (const kept of ['weight: .inf', 'weight: .nan', 'scale: .inf', 'min: -.inf']) assert.ok(canonical.includes(kept), canonical);

    // Body files beside the collections are no collections, whatever the array form would read them as.
    const { files } = services.format({ path: folder });
    for (const [name, text] of Object.entries(bodyFiles)) {
      assert.deepEqual(files.find(({ path }) => path.endsWith(name)), { path: join(folder, name), changed: false });
      assert.equal(readFileSync(join(folder, name), 'utf8'), text);
    }
  }));

test('format lists one level, reports each file, and refuses bad arguments', () =>
  withFolder({ 'b.yaml': 'mocks: []\n', 'a.json': '{"mocks": [', 'c.txt': 'x', 'd.YML': 'x', '.json': 'x' }, (folder) => {
    mkdirSync(join(folder, 'sub.json'));
    const { files, formattedCount, errorCount, unchangedCount } = services.format({ path: folder });
    assert.deepEqual(files.map(({ path }) => path.slice(folder.length + 1)), ['a.json', 'b.yaml', 'sub.json']);
    assert.match(files[0].error, /^JSON parse error: /);
    assert.equal(readFileSync(join(folder, 'a.json'), 'utf8'), '{"mocks": [');
    assert.ok(files[2].error);
    assert.deepEqual([formattedCount, errorCount, unchangedCount], [1, 2, 0]);

    assert.throws(() => services.format(), { message: 'Failed to get property' });
    assert.throws(() => services.format(folder), { message: 'Missing field `path`' });
    assert.throws(() => services.format({ path: 'no/such/place' }), { message: 'Path does not exist: no/such/place' });
    assert.throws(() => services.format({ path: folder, check: 1 }), / on JsFormatInput\.check$/);
    assert.equal(services.formatContent('mocks: []\n', 'yml'), services.formatContent('{"mocks": []}', 'yaml'));
    const yaml = "# shop\nmocks:\n- id: q\n  match: {url: /q, query: {body: '[1]'}, body: {body: '{\"a\": 1}'}}\n  response: {'404': '{\"b\": 2}', '200': '{\"a\": 1}'}\n";
    const once = services.formatContent(yaml, 'yaml');
    assert.equal(services.formatContent(once, 'yaml'), once);
    assert.match(once, /query:\n {6}body: '\[1\]'/);
    assert.match(once, /body:\n {6}body: '\{"a": 1\}'\n/);
    assert.match(once, /'200': \|-\n[^']*\n {4}'404': '\{"b": 2\}'\n/);
    assert.throws(() => services.formatContent('mocks: []', 'YAML'), { message: 'Unsupported format: YAML' });
    assert.throws(() => services.formatContent('mocks: [', 'yaml'), /^Error: YAML parse error: /);
  }));

test('create derives ids and picks sample bodies', () => {
  const cases = [
    [{ url: '/api/users' }, 'get-api-users'],
    [{ url: '/api/users/:id' }, 'get-api-users-id'],
    [{ url: '/Shop/Items', method: 'Post' }, 'post-shop-items'],
    [{ url: '/ws/chat', kind: 'WebSocket', method: 'PUT' }, 'ws-ws-chat'],
    [{ url: '/events', kind: 'sse' }, 'sse-events'],
    [{ url: '/' }, 'get-'],
    [{ url: '/a', id: 'My Mock/1' }, 'My Mock/1'],
  ];
  for (const [input, id] of cases) assert.equal(services.create(input).mockId, id, JSON.stringify(input));

  const made = (input) => JSON.parse(services.create({ format: 'json', ...input }).content);
  const plain = made({ url: '/API/Users' });
  assert.deepEqual(Object.keys(plain), ['mocks', 'name', 'enabled']);
  assert.equal(plain.name, 'get-api-users');
  assert.deepEqual(plain.mocks[0], {
    id: 'get-api-users',
    priority: 100,
    enabled: true,
    match: { method: 'GET', url: '/API/Users' },
    response: { status: 200, headers: { 'content-type': 'application/json' }, body: '{"message": "Mock response"}' },
  });
  const template = (method, url) => made({ method, url, template: true }).mocks[0].response.template;
  assert.match(template('GET', '/api/users'), /range\(end=5\)/);
  assert.match(template('GET', '/api/search'), /range\(end=5\)/);
  assert.match(template('GET', '/api/users/:id/posts'), /^\{\n  "id".*\n  "name"/);
  assert.match(template('post', '/api/users'), /Created successfully/);
  assert.match(template('DELETE', '/api/users'), /fake_name/);
  assert.equal(made({ url: '/p', method: 'post', template: true }).mocks[0].match.method, 'POST');
  assert.equal(made({ url: '/p', body: '', template: true }).mocks[0].response.template, '');
  assert.equal(made({ url: '/p', id: 'x', collection: 'Shop' }).name, 'Shop');
  assert.match(services.create({ url: '/p', format: 'JSON' }).content, /^mocks:\n/);

  assert.throws(() => services.create({ url: '/p', kind: 'GRPC' }), { message: "Unknown mock kind 'grpc': expected http, ws, or sse" });
  assert.throws(() => services.create({ url: '/p', kind: '' }), { message: "Unknown mock kind '': expected http, ws, or sse" });
  for (const status of [0, 99, 1000, 70000, 65736]) {
    assert.throws(() => services.create({ url: '/p', status }), { message: `Invalid status code ${status}: invalid status code` });
  }
  assert.equal(made({ url: '/p', kind: 'ws', status: 0 }).mocks[0].ws.on_connect[0].send, 'welcome');
  assert.throws(() => services.create({}), { message: 'Missing field `url`' });
  assert.throws(() => services.create({ url: '/p', template: 'yes' }), / on JsCreateInput\.template$/);
});

test('what create writes validates and loads, for every kind', () =>
  withFolder({}, async (folder) => {
    const inputs = [
      { url: '/api/users', template: true },
      { url: '/api/items', status: 201, body: '{"ok": true}', format: 'json' },
      { url: '/live', kind: 'ws' },
      { url: '/events', kind: 'sse', format: 'json' },
    ];
    const server = new TarnwhiskServer();
    for (const [i, input] of inputs.entries()) {
      const { content } = services.create(input);
      const report = await services.validateContent({ content, fileFormat: input.format ?? 'yaml' });
      assert.equal(report.isValid, true, JSON.stringify(report));
      assert.equal(report.totalWarnings, 0, JSON.stringify(report));
      const file = join(folder, `m${i}.${input.format ?? 'yaml'}`);
      writeFileSync(file, content);
      assert.equal(await server.loadMockFile(file), 1);
    }
    const base = await server.listen();
    try {
      const list = await (await fetch(`${base}/api/users`)).json();
      assert.equal(list.data.length, 5);
      const created = await fetch(`${base}/api/items`);
      assert.equal(created.status, 201);
      assert.deepEqual(await created.json(), { ok: true });
    } finally {
      await server.close();
    }
  }));
