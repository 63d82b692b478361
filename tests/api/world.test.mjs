// The `world` namespace and the template world functions from JavaScript, a collection's `world:` section, and the
// world file that a process leaves behind for the next one.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { packageMain, runScript } from './support.mjs';

const { world, services, TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

function folder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-world-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

function render(template) {
  try {
    return services.renderTemplate({ template, count: 1 })[0];
  } catch (error) {
    return error.message;
  }
}

test('the world namespace answers from the world and throws its refusals', () => {
  assert.deepEqual(world.types(), []);
  assert.equal(world.count('User'), 0);
  assert.equal(world.get('User', '1'), undefined);
  assert.equal(world.pendingWrites(), 0);
  assert.equal(world.reset(), undefined);
  for (const call of [
    () => world.list('User'),
    () => world.list('User', null),
    () => world.list('User', {}),
    () => world.list('User', { filter: null, sort: 'name' }),
    () => world.related('User', '1', 'orders', { sort: ['name'] }),
    () => world.create('User'),
    () => world.create('User', null),
    () => world.update('User', '1', {}),
    () => world.delete('User', '1'),
  ]) {
    assert.throws(call, { message: 'Unknown entity `User`', code: 'GenericFailure' });
  }
});

test('bad arguments throw before the world is reached', () => {
  const cases = [
    [() => world.get('User', 7), { code: 'StringExpected' }],
    [() => world.get(), { code: 'StringExpected' }],
    [() => world.create('User', [1]), { message: 'values have to be an object', code: 'GenericFailure' }],
    [() => world.replace('User', '1', 'text'), { message: 'values have to be an object' }],
    [() => world.list('User', { filter: 3 }), { message: '`filter` has to be an object of field to value' }],
    [() => world.related('User', '1', 'orders', { filter: [] }), { message: '`filter` has to be an object of field to value' }],
    [() => world.list('User', { sort: 5 }), { code: 'InvalidArg' }],
    [() => world.list('User', { sort: ['a', 1] }), { code: 'StringExpected' }],
    [() => world.list('User', { limit: 'ten' }), { code: 'NumberExpected' }],
    [() => world.create('User', { at: () => 1 }), (error) => error instanceof Error && !/Unknown entity/.test(error.message)],
  ];
  for (const [call, expected] of cases) assert.throws(call, expected);
});

test('templates reach the same world', () => {
  assert.equal(render('{% for t in entity_types() %}{{ t }}{% endfor %}[{{ entity_count(type="User") }}]'), '[0]');
  assert.equal(render('{{ entity_get(type="User", key="1") is none }}'), 'true');
  assert.match(render('{{ entity_list(type="User") }}'), /entity_list: Unknown entity `User`/);
  assert.match(render('{{ entity_list(type="User", filter="x") }}'), /`filter` has to be an object of field to value, got "x"/);
  assert.match(render('{{ entity_create(type="User", values=[1]) }}'), /`values` has to be an object, got \[1\]/);
  assert.match(render('{{ entity_get(type="User", key=1) }}'), /expected `string` but got `integer`/);
});

const SEEDED = (seed) => `
world:
  seed: ${seed}
  count: 5
  persistence: state/world.json
mocks:
  - id: ping-${seed}
    match: GET /ping
    response: { body: pong }
`;

test('two collection files may not seed the world differently', async () => {
  const dir = folder({ 'a.yaml': SEEDED(11), 'b.yaml': SEEDED(12), 'c.yaml': SEEDED(11) });
  const server = new TarnwhiskServer();
  assert.equal(await server.loadMockFile(path.join(dir, 'a.yaml')), 1);
  assert.equal(await server.loadMockFile(path.join(dir, 'c.yaml')), 1);
  await assert.rejects(server.loadMockFile(path.join(dir, 'b.yaml')), (error) => {
    // The file that set the seed last is the one named.
    const [c, b] = [path.join(dir, 'c.yaml'), path.join(dir, 'b.yaml')];
    assert.equal(error.message, `Failed to load mock file: the world has one seed: ${c} sets 11, ${b} sets 12`);
    return true;
  });
});

// A script that loads a collection with a world file, then ends as `ending` says.
function worldScript(collection, ending) {
  return `
    const { TarnwhiskServer, world } = require(${JSON.stringify(packageMain)});
    (async () => {
      const server = new TarnwhiskServer();
      try {
        await server.loadMockFile(${JSON.stringify(collection)});
        console.log('loaded', world.pendingWrites());
      } catch (error) {
        console.log('refused', error.message);
      }
      ${ending}
    })();
  `;
}

test('the world file is written when the process ends, and read back by the next one', async () => {
  const dir = folder({ 'app.yaml': SEEDED(42), 'other.yaml': SEEDED(43) });
  const file = path.join(dir, 'state', 'world.json');

  for (const ending of ['process.exit(0);', '']) {
    fs.rmSync(path.join(dir, 'state'), { recursive: true, force: true });
    const first = await runScript(worldScript(path.join(dir, 'app.yaml'), ending));
    assert.equal(first.code, 0, first.stderr);
    assert.match(first.stdout, /^loaded 0$/m);
    const stored = JSON.parse(fs.readFileSync(file, 'utf8'));
    assert.deepEqual(Object.keys(stored), ['seed', 'delta', 'anchor']);
    assert.equal(stored.seed, 42);
    assert.deepEqual(stored.delta, { entries: [], created: {}, next_created: 0 });
    assert.ok(Number.isInteger(stored.anchor) && Math.abs(stored.anchor - Date.now() / 1000) < 3600, `${stored.anchor}`);
    assert.ok(!fs.existsSync(path.join(dir, 'state', 'world.tmp')));
  }

  // A second process keeps the file's anchor; one with another seed is refused and leaves the file alone.
  const anchor = JSON.parse(fs.readFileSync(file, 'utf8')).anchor - 86_400;
  fs.writeFileSync(file, JSON.stringify({ seed: 42, delta: { entries: [], created: {}, next_created: 3 }, anchor }));
  const again = await runScript(worldScript(path.join(dir, 'app.yaml'), 'process.exit(0);'));
  assert.equal(again.code, 0, again.stderr);
  const kept = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.equal(kept.anchor, anchor);
  assert.equal(kept.delta.next_created, 3);

  const before = fs.readFileSync(file, 'utf8');
  const refused = await runScript(worldScript(path.join(dir, 'other.yaml'), 'process.exit(0);'));
  assert.equal(refused.code, 0, refused.stderr);
  assert.match(refused.stdout, /refused .*holds writes taken against seed 42, but this world is seeded 43/);
  assert.equal(fs.readFileSync(file, 'utf8'), before);

  // A file that is no world state is never written over.
  fs.writeFileSync(file, '{"seed": ');
  const broken = await runScript(worldScript(path.join(dir, 'app.yaml'), 'process.exit(0);'));
  assert.match(broken.stdout, /refused .*is not world state this engine wrote/);
  assert.equal(fs.readFileSync(file, 'utf8'), '{"seed": ');
});
