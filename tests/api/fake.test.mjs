// The `fake` namespace and the fake-data services: shapes, seeds, arguments and limits.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { packageMain, runScript } from './support.mjs';

const { fake, services } = createRequire(import.meta.url)(packageMain);

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// What each generator answers, called without arguments.
const shapes = {
  name: /^\S+ \S.*$/, firstName: /^[A-Za-z'-]+$/, lastName: /^[A-Za-z' -]+$/, username: /^[a-z0-9._]+$/,
  password: /^[0-9A-Za-z]{8,15}$/, title: /^(Mr\.|Mrs\.|Ms\.|Miss|Dr\.)$/, suffix: /^[A-Za-z.]+$/,
  email: /^[a-z']+@example\.(com|net|org)$/, freeEmail: /^[a-z0-9._]+@(mail|inbox|webmail)\.example\.com$/,
  phone: /^[-0-9(). x]+$/, cellPhone: /^[-0-9(). ]+$/, street: /^.+ [A-Z][a-z]+$/, streetAddress: /^[A-Z][a-z]+$/,
  city: /^.+$/, state: /^[A-Z][A-Za-z ]+$/, stateAbbr: /^[A-Z]{2}$/, zip: /^\d{3,5}$/, postalCode: /^\d{3,5}$/,
  country: /^.+$/, countryCode: /^[A-Z]{2}$/, latitude: /^-?\d{1,2}(\.\d+)?$/, longitude: /^-?\d{1,3}(\.\d+)?$/,
  buildingNumber: /^\d{3,5}$/, secondaryAddress: /^(Apt\.|Suit\.) \d{1,2}$/, company: /^.+ (Inc|and Sons|LLC|Group)$/,
  companySuffix: /^(Inc|and Sons|LLC|Group)$/, jobTitle: /^[a-z ]+$/, industry: /^.+$/, jobField: /^[A-Za-z-]+$/,
  jobPosition: /^[A-Z][a-z]+$/, jobSeniority: /^[A-Z][a-z]+$/, url: /^https:\/\/example\.[a-z]+$/,
  domain: /^(com|biz|info|name|net|org|io|co)$/, ipv4: /^\d{1,3}(\.\d{1,3}){3}$/, ipv6: /^[0-9A-F]{1,4}(:[0-9A-F]{1,4}){7}$/,
  macAddress: /^[0-9A-F]{2}(:[0-9A-F]{2}){5}$/, userAgent: /^Mozilla\/5\.0 /, userAgentModern: /Chrome\/120/,
  hexColor: /^#[0-9a-f]{6}$/, rgbColor: /^rgb\(\d{1,3}, \d{1,3}, \d{1,3}\)$/, color: /^#[0-9a-f]{6}$/,
  paginationUrl: /\?page=\d+&limit=\d+$/, paginationUrlOffset: /\?offset=\d+&limit=\d+$/, searchUrl: /\/v1\/search\?q=/,
  fileDownloadUrl: /^https:\/\/cdn\.example\.com\/files\/[0-9a-f]{16}\/download\?token=[0-9a-f]{32}&expires=\d+$/,
  apiUrl: /^https:\/\/api\.example\.com\/v[1-3]\/[a-z]+\/\d+$/, webhookUrl: /\/callbacks\/[a-z.]+$/,
  apiEndpoint: /^\/api\/v[1-3]\/[a-z]+\/[-0-9a-f]{36}$/, resourcePath: /^\/[a-z]+\/\d+$/, creditCard: /^[345]\d{12,15}$/,
  currencyCode: /^[A-Z]{3}$/, currencyName: /^.+$/, currencySymbol: /^.+$/, amount: /^\d{1,4}\.\d{2}$/, uuid: UUID,
  token: /^[0-9a-f]{32}$/, etag: /^\d{1,2}$/, numericId: /^[1-9]\d{9,12}$/, shortHash: /^[1-9a-f][0-9a-f]{5}$/,
  sha256: /^[0-9a-f]{64}$/, md5: /^[0-9a-f]{32}$/, base64Data: /^[A-Za-z0-9+/]{32}$/,
  jwt: /^[A-Za-z0-9+/]{32}(\.[A-Za-z0-9+/]{32}){2}$/, isbn: /^(97[89]-\d-\d{4}-\d{4}-\d|[01]-\d+-\d+-[\dX])$/,
  isbn13: /^97[89]-\d-\d{4}-\d{4}-\d$/, date: /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00$/, time: /^\d\d:\d\d:\d\d$/,
  isoDate: /^\d{4}-\d\d-\d\d$/, relativeTime: /^\d [a-z]+ ago$/, word: /^[a-z]+$/, words: /^[a-z]+( [a-z]+){4}$/,
  sentence: /^[a-z]+( [a-z]+){4}$/, paragraph: /^[a-z ]+\.( [a-z ]+\.){2}$/, slug: /^[a-z]+(-[a-z]+)+(-\d+)?$/,
  alphanumeric: /^[0-9A-Za-z]{10}$/, filename: /^[a-z]+\.[a-z0-9]+$/,
  downloadUrl: /^https:\/\/download\.example\.com\/d\/1\/[0-9a-f]{16}\/\?token=[0-9a-f]{16}&expires=\d+$/,
  mimeType: /^[a-z]+\/[a-z0-9]+$/, fileExtension: /^[a-z0-9]{3,4}$/, statusMessage: /^[A-Za-z ]+$/,
  apiVersion: /^v\d\.\d\.\d$/, version: /^\d\.\d\.\d$/, locale: /^[a-z]{2}-[A-Z]{2}$/, timezone: /^[A-Z][a-z]+\/\w+$/,
  semver: /^[0-5]\.\d{1,2}\.\d{1,2}$/, semverPrerelease: /^[0-5]\.\d{1,2}\.\d{1,2}-(alpha|beta|rc)\.\d{1,2}$/,
};
const numbers = { digit: [0, 9], number: [1, 1000], fileSize: [1024, 1048576], unixTimestamp: [0, 2 ** 40] };
const reals = { float: [0, 1], price: [1, 9999.99] };

test('every generator gives a value of its shape', () => {
  const names = Object.keys(fake).filter((name) => !['setSeed', 'getSeed', 'resetSeedStreams'].includes(name));
  assert.equal(names.length, 93);
  for (const name of names) {
    const value = fake[name]();
    if (name in shapes) assert.match(value, shapes[name], name);
    else if (name in numbers) {
      assert.ok(Number.isInteger(value) && value >= numbers[name][0] && value <= numbers[name][1], `${name} ${value}`);
    } else if (name in reals) assert.ok(value >= reals[name][0] && value < reals[name][1], `${name} ${value}`);
    else assert.equal(typeof value, 'boolean', name);
  }
});

test('one seed gives the same values, and its first draws are fixed', () => {
  fake.setSeed(42);
  assert.equal(fake.uuid(), '1330f4f6-7bd9-45ba-b61a-294eb8fb46ea');
  fake.setSeed(42);
  assert.equal(fake.number(), 730);
  fake.setSeed(42);
  const first = [fake.name(), fake.email(), fake.boolean(), fake.paragraph(2)];
  fake.resetSeedStreams();
  assert.deepEqual([fake.name(), fake.email(), fake.boolean(), fake.paragraph(2)], first);
  fake.setSeed(1);
  const hex = fake.hexColor();
  fake.setSeed(1);
  assert.equal(fake.color(), hex);
  assert.equal(fake.getSeed(), 1);
  fake.setSeed(-1);
  assert.equal(fake.getSeed(), -1);
  fake.setSeed(null);
  assert.equal(fake.getSeed(), null);
});

test('arguments take their defaults, and bad ones throw before drawing', () => {
  assert.equal(fake.number(5, 5), 5);
  assert.equal(fake.float(2, 2), 2);
  assert.ok(fake.number(null, 3) <= 3 && fake.number(undefined, 3) >= 1);
  assert.equal(fake.words(0), '');
  assert.equal(fake.alphanumeric(0), '');
  assert.match(fake.sentence(0), /^[a-z]+$/);
  assert.equal(fake.words(3, 'x').split(' ').length, 3);
  for (const call of [() => fake.number(10, 1), () => fake.fileSize(10, 1), () => fake.price(5, 1), () => fake.float(NaN)]) {
    assert.throws(call, { code: 'GenericFailure', message: 'cannot sample empty range' });
  }
  assert.throws(() => fake.float(-1e308, 1e308), { code: 'GenericFailure', message: /not finite/ });
  assert.throws(() => fake.number('5'), { code: 'NumberExpected' });
  assert.throws(() => fake.words('3'), { code: 'NumberExpected' });
  assert.throws(() => fake.words(1_000_001), { message: 'count 1000001 is too large (at most 1000000)' });
  // Counts and bounds are whole numbers that fit, none cut to fit.
  for (const [call, number, what] of [
    [fake.words, -1, 'an unsigned 32-bit integer'],
    [fake.alphanumeric, 2 ** 32, 'an unsigned 32-bit integer'],
    [fake.sentence, 1.5, 'an unsigned 32-bit integer'],
    [fake.number, 2 ** 64, 'a signed 64-bit integer'],
    [fake.fileSize, NaN, 'a signed 64-bit integer'],
    [fake.setSeed, 0.5, 'a signed 64-bit integer'],
  ]) {
    assert.throws(() => call(number), { code: 'InvalidArg', message: `Expected ${what}, received a number (${number})` });
  }
});

test('two processes with one seed agree, and the variable seeds the first draw', async () => {
  const script = `const { fake, services } = require('./index.js');
    console.log(JSON.stringify([fake.uuid(), fake.name(), fake.boolean(), services.fakeData({ generator: 'user' }),
      services.renderTemplate({ template: '{{ uuid() }} {{ fake_email() }}', count: 2 })]));`;
  const runs = await Promise.all([1, 2].map(() => runScript(script, { env: { TARNWHISK_SEED: ' 42 ' } })));
  for (const run of runs) assert.equal(run.code, 0, run.stderr);
  assert.equal(runs[0].stdout, runs[1].stdout);
  assert.equal(JSON.parse(runs[0].stdout)[0], '1330f4f6-7bd9-45ba-b61a-294eb8fb46ea');
  const explicit = await runScript(`const { fake } = require('./index.js'); fake.setSeed(7); console.log(fake.getSeed());`,
    { env: { TARNWHISK_SEED: '42' } });
  assert.equal(explicit.stdout.trim(), '7');
});

// Seconds with a fraction keep the milliseconds they were written with, as a JavaScript Date made from them does.
test('the date filter shows the milliseconds of fractional seconds as Date does', () => {
  const seconds = [1709644029.123, 1709644029.001, 1709644029.999, 0.3, 1e9 + 0.7, 1709644029.5005, -0.001, -1.25];
  const template = seconds.map((value) => `{{ ${value} | date(format="%Y-%m-%dT%H:%M:%S%.3fZ") }}`).join(' ');
  const expected = seconds.map((value) => new Date(value * 1000).toISOString()).join(' ');
  assert.deepEqual(services.renderTemplate({ template }), [expected]);
});

test('renderTemplate renders a context as a request, once a count', () => {
  const context = { headers: { a: 'x', n: 1 }, captures: ['no'], query: { q: 'v' }, body: 'hello' };
  const template = '{{ headers | json_encode }}|{{ captures is defined }}|{{ query.q }}|{{ body }}|{{ body_json }}';
  assert.deepEqual(services.renderTemplate({ template, context }), ['{"a":"x"}|false|v|"hello"|hello']);
  assert.deepEqual(services.renderTemplate({ template: '{{ body }}', context: { body: { b: [1, 2], a: null } } }),
    ['{"b":[1,2],"a":null}']);
  assert.deepEqual(services.renderTemplate({ template: 'plain', count: 0 }), ['plain']);
  const uuids = services.renderTemplate({ template: '{{ uuid() }}', count: 3 });
  assert.equal(new Set(uuids).size, 3);
  // The request view has no method, URI, path or vars, whatever the context holds.
  const unseen = '{{ method is defined }}{{ uri is defined }}{{ path is defined }}{{ vars is defined }}';
  assert.deepEqual(services.renderTemplate({ template: unseen, context: { method: 'GET', uri: '/a', path: '/a', vars: {} } }),
    ['falsefalsefalsefalse']);
  assert.throws(() => services.renderTemplate({ template: '{% if %}', count: 5 }), /^Error: Template rendering failed: /);
  assert.throws(() => services.renderTemplate({}), { message: 'Missing field `template`' });
  for (const input of [undefined, null, 'x', 5]) {
    assert.throws(() => services.renderTemplate(input), { message: 'Failed to get property' });
  }
  assert.throws(() => services.renderTemplate({ template: 'x', count: 'a' }), { message: /on JsTemplateInput\.count$/ });
  assert.throws(() => services.renderTemplate({ template: 'x', count: 2_000_000 }), { message: /too large/ });
});

test('fakeData takes every spelling of a generator and its own defaults', () => {
  assert.match(services.fakeData({ generator: 'guid' })[0], UUID);
  assert.throws(() => services.fakeData({ generator: 'GUID', count: 1000 }), { message: 'Unknown generator: GUID' });
  assert.equal(services.fakeData({ generator: 'companysuffix', count: 2 }).length, 2);
  assert.equal(services.fakeData({ generator: 'number', count: 0 }).length, 1);
  assert.deepEqual(services.fakeData({ generator: 'number', min: 5.9, max: 5.2, count: 3 }), ['5', '5', '5']);
  assert.ok(services.fakeData({ generator: 'number', count: 50 }).every((n) => n >= 0 && n <= 1000));
  assert.match(services.fakeData({ generator: 'number', min: NaN, max: 0 })[0], /^0$/);
  assert.deepEqual(services.fakeData({ generator: 'float', min: 2.5, max: 2.5 }), ['2.5']);
  assert.ok(services.fakeData({ generator: 'price', count: 20 }).every((p) => /^\d+\.\d\d$/.test(p) && p <= 999.99));
  assert.equal(services.fakeData({ generator: 'words', words: 0 })[0], '');
  assert.match(services.fakeData({ generator: 'sentence', words: 0 })[0], /^[a-z]+$/);
  assert.equal(services.fakeData({ generator: 'paragraph', words: 2, length: 9 })[0].split('.').length, 3);
  assert.equal(services.fakeData({ generator: 'alphanumeric' })[0].length, 32);
  const reals = services.fakeData({ generator: 'float', count: 50 }).map(Number);
  assert.ok(reals.every((x) => x >= 0 && x < 1000) && reals.some((x) => x > 1), reals.join());
  // `semver` is the plain version: the same draws give the same texts.
  fake.setSeed(3);
  const semver = services.fakeData({ generator: 'semver', count: 20 });
  fake.setSeed(3);
  assert.deepEqual(services.fakeData({ generator: 'version', count: 20 }), semver);
  fake.setSeed();
  assert.match(services.fakeData({ generator: 'domain' })[0], /^[a-z]+$/);
  assert.match(services.fakeData({ generator: 'date' })[0], /\+00:00$/);
  const address = services.fakeData({ generator: 'address' })[0];
  assert.deepEqual(Object.keys(JSON.parse(address)), ['street', 'city', 'state', 'zip', 'country']);
  assert.equal(address.split('\n').length, 7);
  assert.deepEqual(Object.keys(JSON.parse(services.fakeData({ generator: 'user' })[0])),
    ['id', 'name', 'email', 'username', 'created_at']);
  assert.throws(() => services.fakeData({ generator: 'number', min: 2000 }), { message: 'cannot sample empty range' });
  assert.throws(() => services.fakeData({ generator: 'float', min: -Infinity }), { message: /not finite/ });
  assert.throws(() => services.fakeData({ generator: 'number', min: null }), { message: /on JsFakeDataInput\.min$/ });
  for (const [key, number] of [['count', -1], ['count', 2 ** 32], ['words', 1.5], ['length', Infinity]]) {
    assert.throws(() => services.fakeData({ generator: 'words', [key]: number }), {
      message: `Expected an unsigned 32-bit integer, received a number (${number}) on JsFakeDataInput.${key}`,
    });
  }
  assert.throws(() => services.fakeData({}), { message: 'Missing field `generator`' });
  assert.throws(() => services.fakeData({ generator: 'words', words: 2_000_000 }), { message: /too large/ });
  assert.throws(() => services.fakeData({ generator: 'paragraph', words: 1_000_000, count: 1000 }),
    { message: /^generated output in bytes \d+ is too large \(at most 268435456\)$/ });
});

test('listGenerators filters the catalogue by category and search', () => {
  const names = (...args) => services.listGenerators(...args).map((row) => row.name);
  assert.equal(names().length, 31);
  assert.deepEqual(Object.keys(services.listGenerators()[0]), ['name', 'category', 'description', 'example']);
  assert.deepEqual(names('iNtErNeT'), ['url', 'domain', 'ipv4', 'ipv6', 'hex_color', 'user_agent']);
  assert.deepEqual(names('datetime'), ['date', 'time', 'iso_date']);
  assert.deepEqual(names('Date'), []);
  assert.deepEqual(names(''), []);
  assert.equal(names(undefined, '').length, 31);
  const withName = ['name', 'first_name', 'last_name', 'username', 'company', 'domain', 'city', 'country'];
  assert.deepEqual(names(null, 'name'), withName);
  assert.deepEqual(names(null, 'Name'), withName);
  assert.equal(names(null, '_').length, 9);
  assert.deepEqual(names(null, 'RFC'), ['date']);
  assert.deepEqual(names('web', 'float'), ['float']);
  assert.throws(() => services.listGenerators(5), Error);
});
