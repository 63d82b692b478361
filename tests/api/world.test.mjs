// The `world` namespace and the template world functions from JavaScript, a collection's `world:` section, and the
// world file that a process leaves behind for the next one.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { makeFolder, packageMain, runScript } from './support.mjs';

const { world, services, TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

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
    // Paging takes whole numbers that fit 32 bits, none cut to fit.
    ...[NaN, Infinity, -1, 1.5, 2 ** 32].flatMap((number) =>
      ['skip', 'limit'].flatMap((key) => {
        const expected = {
          code: 'InvalidArg',
          message: `Expected an unsigned 32-bit integer, received a number (${number}) on WorldQuery.${key}`,
        };
        return [
          [() => world.list('User', { [key]: number }), expected],
          [() => world.related('User', '1', 'orders', { [key]: number }), expected],
        ];
      }),
    ),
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
  const dir = makeFolder({ 'a.yaml': SEEDED(11), 'b.yaml': SEEDED(12), 'c.yaml': SEEDED(11) });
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

test('a world section whose schema is refused changes nothing in the world', async () => {
  const before = world.types();
  const dir = makeFolder({
    'c.yaml': 'world: { schemas: [shelves.graphql, notes.openapi.yaml] }\nmocks: []\n',
    'shelves.graphql': 'type Crate { id: ID! label: String! }\ntype Query { crates: [Crate!]! }\n',
    'notes.openapi.yaml': `openapi: 3.0.3
info: { title: Notes, version: '1' }
paths: {}
components: { schemas: { Note: { properties: { body: { type: string, minLength: 1000001 } } } } }
`,
  });
  await assert.rejects(new TarnwhiskServer().loadMockFile(path.join(dir, 'c.yaml')), {
    message: `Failed to load mock file: ${path.join(dir, 'notes.openapi.yaml')}: \`Note.body\`: minLength 1000001 is too large (at most 1000000)`,
  });
  assert.deepEqual(world.types(), before);
  assert.equal(world.count('Crate'), 0);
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
  const dir = makeFolder({ 'app.yaml': SEEDED(42), 'other.yaml': SEEDED(43) });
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

const SHOP_SDL = `
type User { id: ID! name: String! email: String! orders: [Order!]! }
type Order { id: ID! total: Float! user: User! }
type Query { users: [User!]! orders: [Order!]! }
`;

// Seeded as the files above, so that all of them load into this process's one world.
const SHOP = (extra = '') => `
world:
  seed: 11
  counts: { User: 4, Order: 12 }
  schemas: [schema/shop.graphql]
  fields:
    User.name: { constant: Ann }
    User.id: uuid
${extra}
mocks:
  - id: user-orders
    match: GET /users/:id/orders
    response:
      headers: { content-type: application/json }
      template: >-
        {% set page = entity_related(type="User", key=captures.id, field="orders", sort="-total", limit=2) %}
        {"total": {{ page.total }}, "ids": [{% for o in page.records %}"{{ o.id }}"{% if not loop.last %},{% endif %}{% endfor %}]}
  - id: new-order
    match: POST /users/:id/orders
    response:
      template: '{% set o = entity_create(type="Order", values={"user": captures.id, "total": 1}) %}{{ o.id }}'
`;

test('the namespace, templates and served mocks share the records of a collection world', async () => {
  const dir = makeFolder({
    'shop.yaml': SHOP(),
    'schema/shop.graphql': SHOP_SDL,
    'typo.yaml': SHOP('  scalars: { String: emial }'),
    'missing.yaml': SHOP().replace('schema/shop.graphql', 'schema/none.graphql'),
  });
  const server = new TarnwhiskServer();
  await assert.rejects(server.loadMockFile(path.join(dir, 'typo.yaml')), /emial/);
  await assert.rejects(server.loadMockFile(path.join(dir, 'missing.yaml')), /Could not read .*none\.graphql/);
  assert.equal(await server.loadMockFile(path.join(dir, 'shop.yaml')), 2);
  const url = await server.listen(0);
  try {
    assert.deepEqual(world.types().sort(), ['Order', 'User']);
    assert.equal(world.count('Order'), 12);
    const user = world.list('User', { limit: 1 }).records[0];
    const id = String(user.id);
    // Field rules shape the values, but never a key.
    assert.equal(user.name, 'Ann');
    assert.doesNotMatch(id, /^[0-9a-f]{8}-/);
    assert.deepEqual(world.get('User', id), user);

    const served = async () => (await fetch(`${url}/users/${id}/orders`)).json();
    const related = () => world.related('User', id, 'orders', { sort: '-total', limit: 2 });
    assert.deepEqual(await served(), { total: related().total, ids: related().records.map((order) => order.id) });

    // A template writes, JavaScript reads; JavaScript writes, the template reads.
    const created = await (await fetch(`${url}/users/${id}/orders`, { method: 'POST' })).text();
    assert.equal(world.get('Order', created).user, user.id);
    assert.equal(world.count('Order'), 13);
    assert.equal(world.pendingWrites(), 1);
    world.update('Order', created, { total: 1e6 });
    const after = await served();
    assert.equal(after.ids[0], created);
    assert.equal(after.total, related().total);
    assert.equal(world.list('Order', { filter: { user: user.id } }).total, after.total);

    const last = world.list('Order', { sort: ['id'], skip: 10, limit: 5 });
    assert.equal(last.records.length, 3);
    assert.equal(last.total, 13);
    assert.deepEqual([last.hasPrevious, last.hasNext], [true, false]);
    assert.deepEqual(world.list('Order', { sort: 'id' }), world.list('Order', { sort: ['id'] }));
    assert.deepEqual(world.list('Order', { filter: { total: { gte: 1e6 } } }).records.map((order) => order.id), [created]);

    assert.throws(() => world.related('User', id, 'email'), { message: '`User.email` is not a relation' });
    assert.equal(world.delete('Order', created), undefined);
    assert.equal(world.get('Order', created), undefined);
    world.reset();
    assert.equal(world.pendingWrites(), 0);
    assert.equal(world.count('Order'), 12);
  } finally {
    await server.close();
  }
});

test('a delete is refused while records still link to it, and an unlinked record no longer does', async () => {
  const dir = makeFolder({ 'strict.yaml': SHOP('  cascade_delete: false'), 'schema/shop.graphql': SHOP_SDL });
  const server = new TarnwhiskServer();
  assert.equal(await server.loadMockFile(path.join(dir, 'strict.yaml')), 2);
  const ordersOf = (id) => world.related('User', id, 'orders').records.map((order) => String(order.id));
  const owner = world.list('User').records.map((user) => String(user.id)).find((id) => ordersOf(id).length >= 2);
  const [unlinked, ...linked] = ordersOf(owner);

  // A written link decides alone: set to null, it names no owner, and the delete no longer counts the order.
  world.update('Order', unlinked, { user: null });
  assert.deepEqual(ordersOf(owner), linked);
  assert.throws(() => world.delete('User', owner), {
    message: `conflict: \`User\` \`${owner}\` still has ${linked.length} dependent record(s)`,
    code: 'GenericFailure',
  });
  assert.equal(world.pendingWrites(), 1);
  for (const order of linked) assert.equal(world.delete('Order', order), undefined);
  assert.equal(world.delete('User', owner), undefined);
  assert.equal(world.get('Order', unlinked).user, null);
  assert.equal(world.count('Order'), 12 - linked.length);

  world.reset();
  assert.deepEqual(ordersOf(owner), [unlinked, ...linked]);
  assert.equal(world.count('User'), 4);
});

test('writes come back in the next process, under the keys of the first', async () => {
  const dir = makeFolder({ 'shop.yaml': SHOP('  persistence: world.json'), 'schema/shop.graphql': SHOP_SDL });
  const collection = path.join(dir, 'shop.yaml');
  const first = await runScript(
    worldScript(
      collection,
      `const order = world.list('Order', { limit: 1 }).records[0];
       world.update('Order', String(order.id), { total: 5 });
       const made = world.create('Order', { total: 6, user: world.list('User').records[1].id });
       console.log(JSON.stringify({ updated: String(order.id), created: String(made.id) }));
       process.exit(0);`,
    ),
  );
  assert.equal(first.code, 0, first.stderr);
  const { updated, created } = JSON.parse(first.stdout.trim().split('\n').at(-1));
  // Generated keys carry the moment their records arrived, counted back from when the first process started.
  await new Promise((resolve) => setTimeout(resolve, 1100));
  const second = await runScript(
    worldScript(
      collection,
      `console.log(JSON.stringify([world.get('Order', ${JSON.stringify(updated)})?.total,
                                   world.get('Order', ${JSON.stringify(created)})?.total]));`,
    ),
  );
  assert.equal(second.code, 0, second.stderr);
  assert.match(second.stdout, /^loaded 2$/m);
  assert.equal(second.stdout.trim().split('\n').at(-1), '[5,6]');
});

const PEOPLE = (count) => `
world:
  seed: 21
  counts: { Person: ${count} }
  schemas: [people.graphql]
  persistence: world.json
mocks: []
`;

test('a world file keeps the writes a run cannot place, and gives them back in a run that can', async () => {
  const dir = makeFolder({
    'people.graphql': 'type Person { id: ID! name: String! }\ntype Query { people: [Person!]! }\n',
    'ten.yaml': PEOPLE(10),
    'three.yaml': PEOPLE(3),
  });
  const file = path.join(dir, 'world.json');
  const run = async (collection, ending) => {
    const result = await runScript(worldScript(path.join(dir, collection), `${ending}\nprocess.exit(0);`));
    assert.equal(result.code, 0, result.stderr);
    return result.stdout.trim().split('\n');
  };
  const writesOf = () => {
    const stored = JSON.parse(fs.readFileSync(file, 'utf8'));
    return stored.delta.entries.map(([type, key, delta]) => `${type} ${key.join('/')} ${Object.keys(delta)[0] ?? delta}`);
  };

  const [, listed] = await run(
    'ten.yaml',
    `const ids = world.list('Person').records.map((person) => String(person.id));
     world.update('Person', ids[8], { name: 'Kept' });
     world.delete('Person', ids[9]);
     console.log(JSON.stringify(ids));`,
  );
  const ids = JSON.parse(listed);
  // Beside them, writes of a type that no schema declares and of a key of two parts, and a counter at its end.
  const stored = JSON.parse(fs.readFileSync(file, 'utf8'));
  stored.delta.entries.push(['Gone', ['1'], { Patched: { name: 'x' } }], ['Person', ['a', 'b'], 'Tombstone']);
  fs.writeFileSync(file, JSON.stringify(stored).replace('"next_created":0', '"next_created":18446744073709551615'));
  const held = writesOf();
  assert.equal(held.length, 4);

  // Three people: none of the four writes has its record, and all of them stay.
  const [few] = await run('three.yaml', `world.create('Person', { name: 'New' });`);
  assert.equal(few, 'loaded 4');
  const kept = writesOf();
  assert.deepEqual(kept.filter((write) => !write.endsWith(' Created')).sort(), [...held].sort());
  assert.equal(kept.length, 5);
  assert.match(fs.readFileSync(file, 'utf8'), /"next_created": 18446744073709551615\n/);

  // Ten again: the update and the delete apply, and the record made meanwhile is there too.
  const [many, back] = await run(
    'ten.yaml',
    `console.log(JSON.stringify([world.get('Person', ${JSON.stringify(ids[8])})?.name,
                                 world.get('Person', ${JSON.stringify(ids[9])}) ?? null, world.count('Person')]));`,
  );
  assert.equal(many, 'loaded 5');
  assert.deepEqual(JSON.parse(back), ['Kept', null, 10]);
  assert.equal(writesOf().length, 5);

  // Another anchor derives other keys, so the run places none of the writes; the anchor of then gives them back.
  const text = fs.readFileSync(file, 'utf8');
  const { anchor } = JSON.parse(text);
  fs.writeFileSync(file, text.replace(`"anchor": ${anchor}`, `"anchor": ${anchor - 86_400}`));
  await run('ten.yaml', '');
  assert.deepEqual(writesOf().sort(), kept.sort());
  fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace(`"anchor": ${anchor - 86_400}`, `"anchor": ${anchor}`));
  const [, again] = await run('ten.yaml', `console.log(world.get('Person', ${JSON.stringify(ids[8])})?.name);`);
  assert.equal(again, 'Kept');

  // Only a reset writes them away.
  await run('three.yaml', 'world.reset();');
  assert.deepEqual(writesOf(), []);
});

test('the schema files of a mocks directory fill the world before its mocks are registered', async () => {
  const dir = makeFolder({
    'shelves.graphql': 'type Shelf { id: ID! label: String! }\ntype Query { shelves: [Shelf!]! }\n',
    'broken.graphql': 'type {',
    'count.yaml': `
world:
  counts: { Shelf: 3 }
mocks:
  - id: shelf-count
    match: GET /shelves/count
    response: { template: '{{ entity_count(type="Shelf") }}' }
`,
  });
  const server = new TarnwhiskServer();
  assert.equal(await server.loadMocks(dir), 1);
  const url = await server.listen(0);
  try {
    assert.ok(world.types().includes('Shelf'));
    assert.equal(await (await fetch(`${url}/shelves/count`)).text(), '3');
  } finally {
    await server.close();
  }
});

// Seeded values are a contract with stored world files and with every test that a user wrote against them: any
// change to how a record is generated, wired or sorted shows here. The world file fixes the moment that arrivals count
// back from, so the values do not follow the clock.
test('a seeded world of people gives the records and orders it always gave', async () => {
  const dir = makeFolder({
    'people.graphql': `
scalar DateTime
type Address { street: String! city: String! zip: String! }
type Order { id: ID! total: Float! status: String! createdAt: DateTime! shippedAt: DateTime person: Person! }
type Person {
  id: ID! firstName: String! lastName: String! name: String! initials: String! username: String! email: String!
  avatarUrl: String! createdAt: DateTime! updatedAt: DateTime! age: Int! score: Float! active: Boolean!
  tags: [String!]! address: Address! orders: [Order!]! ordersCount: Int!
}
type Article { id: ID! title: String! slug: String! author: Person! publishedAt: DateTime! }
type Query { people: [Person!]! }
`,
    'world.json': JSON.stringify({ seed: 42, anchor: 1700000000 }),
    'people.yaml': `world:
  seed: 42
  counts: { Person: 40, Order: 60, Article: 30 }
  schemas: [people.graphql]
  persistence: world.json
mocks: []
`,
  });
  const run = await runScript(
    worldScript(
      path.join(dir, 'people.yaml'),
      `const hash = require('node:crypto').createHash('sha256');
       for (const type of world.types()) hash.update(JSON.stringify(world.list(type)));
       const sorted = {};
       for (const sort of ['name', 'email', '-updatedAt', 'ordersCount', 'tags', 'address.city', 'initials', 'avatarUrl']) {
         const page = world.list('Person', sort === 'email'
           ? { sort, filter: { active: true }, limit: 20 } : { sort, skip: 5, limit: 20 });
         hash.update(JSON.stringify(page));
         sorted[sort] = page.records.slice(0, 2).map((person) => person.id.slice(-6));
       }
       const person = world.list('Person', { limit: 1 }).records[0];
       // No generated time lies after the moment the file's run counted back from.
       const times = world.types().flatMap((type) => world.list(type).records)
         .flatMap((record) => Object.entries(record)).filter(([field]) => field.endsWith('At')).map(([, time]) => time);
       const latest = times.filter(Boolean).sort().at(-1);
       console.log(JSON.stringify({ person, sorted, latest, digest: hash.digest('hex') }));
       process.exit(0);`,
    ),
  );
  assert.equal(run.code, 0, run.stderr);
  assert.match(run.stdout, /^loaded 0$/m);
  assert.deepEqual(JSON.parse(run.stdout.trim().split('\n').at(-1)), {
    person: {
      id: '01GK7824D0NSQPANTF3T3BDKT2',
      firstName: 'Haruka',
      lastName: 'Nakamura',
      name: 'Haruka Nakamura',
      initials: 'HN',
      username: 'haruka.nakamura',
      email: 'haruka.nakamura@example.org',
      avatarUrl: 'https://example.com/01GK7824D0NSQPANTF3T3BDKT2',
      createdAt: '2022-12-01T16:24:36Z',
      updatedAt: '2022-12-09T20:04:52Z',
      age: 0,
      score: 0.02,
      active: false,
      tags: [],
      address: { street: 'Attachment for Cancellation', city: 'One-off Service Batching', zip: 'Nov Delivery Archive' },
      ordersCount: 1,
    },
    sorted: {
      name: ['DPD5EF', 'X3QRZZ'],
      email: ['ASA4YX'],
      '-updatedAt': ['TDE08H', '0PS9SD'],
      ordersCount: ['PMPM40', 'C15PSE'],
      tags: ['D8EX1G', '0PA6M7'],
      'address.city': ['0H0C4F', 'TRAF37'],
      initials: ['DPD5EF', 'X3QRZZ'],
      avatarUrl: ['J49QC2', 'B09W9N'],
    },
    latest: new Date(1700000000 * 1000).toISOString().replace('.000', ''),
    digest: '6bde8564539f7502e1ae1f4a0efb9278513495bb605fe0ed4ed1e6630ed8ca95',
  });
});

test('forename and familyName hold one name each, and the name, handle and e-mail are made of them', async () => {
  const dir = makeFolder({
    'people.graphql': `
type Person { id: ID! name: String! email: String! username: String! forename: String! familyName: String! }
type Pen { id: ID! forename: String! }
type Query { people: [Person!]! }
`,
    // Spelled with a space or a dot, a name field is still one the wiring reads.
    'members.openapi.yaml': `openapi: 3.0.3
info: { title: Members, version: '1' }
paths:
  /members:
    get:
      responses:
        '200':
          description: ok
          content: { application/json: { schema: { type: array, items: { $ref: '#/components/schemas/Member' } } } }
components:
  schemas:
    Member:
      type: object
      required: [id, name, email, First Name, family.name]
      properties:
        id: { type: string }
        name: { type: string }
        email: { type: string }
        First Name: { type: string }
        family.name: { type: string }
`,
    'people.yaml': `world:
  seed: 7
  counts: { Person: 30, Pen: 30, Member: 30 }
  schemas: [people.graphql, members.openapi.yaml]
mocks: []
`,
  });
  const run = await runScript(
    worldScript(
      path.join(dir, 'people.yaml'),
      `console.log(JSON.stringify(['Person', 'Pen', 'Member'].map((type) => world.list(type).records)));
       process.exit(0);`,
    ),
  );
  assert.equal(run.code, 0, run.stderr);
  const [people, pens, members] = JSON.parse(run.stdout.trim().split('\n').at(-1));
  assert.equal(people.length, 30);
  const oneName = /^\p{Lu}[\p{L}'-]+$/u;
  const handleOf = (name) => name.toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean).join('.');
  for (const person of people) {
    assert.match(person.forename, oneName);
    assert.match(person.familyName, /^\p{Lu}[\p{L}' -]+$/u);
    assert.equal(person.name, `${person.forename} ${person.familyName}`);
    assert.equal(person.username, handleOf(person.name));
    assert.equal(person.email.split('@')[0], handleOf(person.name));
  }
  for (const pen of pens) assert.match(pen.forename, oneName);
  assert.equal(members.length, 30);
  for (const member of members) {
    assert.match(member['First Name'], oneName);
    assert.match(member['family.name'], oneName);
    assert.equal(member.name, `${member['First Name']} ${member['family.name']}`);
    assert.equal(member.email.split('@')[0], handleOf(member.name));
  }
});
