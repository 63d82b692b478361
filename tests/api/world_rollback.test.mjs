// A collection file that fails to load changes nothing: not the world its `world:` section would have changed, nor the
// machines it declares. In a process of its own, since the world is the process's.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { makeFolder, packageMain } from './support.mjs';

const { world, TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

test('a collection whose mocks are refused leaves the world and the machines as they were', async () => {
  const dir = makeFolder({
    'users.graphql': 'type Member { id: ID! name: String! }\ntype Query { members: [Member!]! }\n',
    'schemas/crates.graphql': 'type Crate { id: ID! label: String! }\ntype Query { crates: [Crate!]! }\n',
    'users.yaml': 'world: { schemas: [users.graphql], counts: { Member: 30 } }\nmocks: []\n',
    'bad.yaml': `world:
  schemas: [schemas/crates.graphql]
  counts: { Crate: 5, Member: 5 }
machines:
  door: { states: [{ name: shut, on: { open: open } }, { name: open }] }
mocks:
  - { id: slow, match: GET /slow, delay: 9223372036854776us, response: { status: 200 } }
`,
    'door.yaml': `mocks:
  - id: door
    match: GET /door
    response: { status: 200, template: '{{ machine_can(machine="door", key="k", event="open") }}' }
`,
  });
  const server = new TarnwhiskServer();
  await server.loadMockFile(path.join(dir, 'users.yaml'));
  await world.create('Member', { name: 'kept' });
  const before = { types: world.types(), members: world.count('Member'), written: world.pendingWrites() };
  assert.equal(before.members, 31);
  const unchanged = () => {
    assert.deepEqual(world.types(), before.types);
    assert.equal(world.count('Member'), before.members);
    assert.equal(world.pendingWrites(), before.written);
  };
  await assert.rejects(server.loadMockFile(path.join(dir, 'bad.yaml')), /Invalid duration: 9223372036854776us$/);
  unchanged();
  // A directory load leaves the refused collection's sections out too, and loads the rest.
  fs.mkdirSync(path.join(dir, 'project', 'schemas'), { recursive: true });
  for (const name of ['schemas/crates.graphql', 'bad.yaml', 'door.yaml']) {
    fs.copyFileSync(path.join(dir, name), path.join(dir, 'project', name));
  }
  assert.equal(await server.loadMocks(path.join(dir, 'project')), 1);
  unchanged();
  const url = await server.listen();
  try {
    const door = await fetch(`${url}/door`);
    assert.equal(door.status, 500);
    assert.match(await door.text(), /no machine `door`/);
  } finally {
    await server.close();
  }
});

test('a collection taken back does not take back what a load beside it applied', async () => {
  const server = new TarnwhiskServer();
  const files = {};
  const ROUNDS = 20;
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const kind of ['Kept', 'Refused']) {
      files[`${kind}${round}.graphql`] = `type ${kind}${round} { id: ID! }\ntype Query { all: [${kind}${round}!]! }\n`;
    }
    files[`kept${round}.yaml`] = `world: { schemas: [Kept${round}.graphql] }\nmocks: []\n`;
    files[`refused${round}.yaml`] = `world: { schemas: [Refused${round}.graphql] }
mocks:
  - { id: slow${round}, match: GET /slow, delay: 9223372036854776us, response: { status: 200 } }
`;
  }
  const dir = makeFolder(files);
  for (let round = 0; round < ROUNDS; round += 1) {
    const [refused, kept] = await Promise.allSettled([
      server.loadMockFile(path.join(dir, `refused${round}.yaml`)),
      server.loadMockFile(path.join(dir, `kept${round}.yaml`)),
    ]);
    assert.equal(refused.status, 'rejected');
    assert.equal(kept.status, 'fulfilled');
    const types = world.types();
    assert.ok(types.includes(`Kept${round}`) && !types.includes(`Refused${round}`), `round ${round}: ${types}`);
  }
});

test('requests beside a load that keeps failing never meet the machines it declares', async () => {
  const dir = makeFolder({
    'door.yaml': `machines:
  door: { states: [{ name: closed, on: { open: opened } }, { name: opened }] }
mocks:
  - id: door-state
    match: GET /door-state
    response: { status: 200, template: '{{ machine_state(machine="door", key="front") }}' }
`,
    'doors.graphql': 'type Door { id: ID! label: String! }\ntype Query { doors: [Door!]! }\n',
    'broken.yaml': `world: { schemas: [doors.graphql], counts: { Door: 3 } }
machines:
  door: { states: [{ name: x }, { name: y }] }
mocks:
  - { id: broken, match: GET /broken, response: { status: 200, template: '{{ x( }}' } }
`,
  });
  const server = new TarnwhiskServer();
  await server.loadMockFile(path.join(dir, 'door.yaml'));
  const url = await server.listen();
  try {
    let loading = true;
    const seen = new Map();
    const reader = (async () => {
      while (loading) {
        const answers = await Promise.all(Array.from({ length: 16 }, () => fetch(`${url}/door-state`).then((r) => r.text())));
        for (const state of answers) seen.set(state, (seen.get(state) ?? 0) + 1);
      }
    })();
    for (let round = 0; round < 200; round += 1) {
      await assert.rejects(server.loadMockFile(path.join(dir, 'broken.yaml')), /Template validation failed/);
    }
    loading = false;
    await reader;
    assert.deepEqual([...seen.keys()], ['closed'], JSON.stringify(Object.fromEntries(seen)));
    assert.equal(await (await fetch(`${url}/door-state`)).text(), 'closed');
  } finally {
    await server.close();
  }
});

test('readers beside a load that keeps failing never see its world section', async () => {
  const dir = makeFolder({
    'doors.graphql': 'type Door { id: ID! label: String! }\ntype Query { doors: [Door!]! }\n',
    'widgets.graphql': 'type Widget { id: ID! size: Int! }\ntype Query { widgets: [Widget!]! }\n',
    'doors.yaml': `world: { schemas: [doors.graphql], counts: { Door: 5 } }
mocks:
  - id: census
    match: GET /census
    response:
      status: 200
      template: '{{ entity_types() | join(sep=",") }}|{{ entity_count(type="Door") }}|{{ entity_count(type="Widget") }}'
`,
    'broken.yaml': `world: { counts: { Door: 2, Widget: 7 }, schemas: [widgets.graphql] }
mocks:
  - { id: broken, match: GET /broken, response: { status: 200, template: '{{ x( }}' } }
`,
  });
  const server = new TarnwhiskServer();
  await server.loadMockFile(path.join(dir, 'doors.yaml'));
  const url = await server.listen();
  const ours = (types) => types.filter((type) => type === 'Door' || type === 'Widget').join(',');
  const census = () => `${ours(world.types())}|${world.count('Door')}|${world.count('Widget')}`;
  const expected = census();
  assert.equal(expected, 'Door|5|0');
  try {
    let loading = true;
    const seen = new Map();
    const note = (state) => seen.set(state, (seen.get(state) ?? 0) + 1);
    const requests = (async () => {
      while (loading) {
        const answers = await Promise.all(Array.from({ length: 8 }, () => fetch(`${url}/census`).then((r) => r.text())));
        for (const answer of answers) {
          const [types, ...counts] = answer.split('|');
          note([ours(types.split(',')), ...counts].join('|'));
        }
      }
    })();
    // The namespace is read on this thread between the steps of the loads, which run on the runtime's threads.
    const reads = (async () => {
      while (loading) {
        note(census());
        await new Promise((resolve) => setImmediate(resolve));
      }
    })();
    for (let round = 0; round < 150; round += 1) {
      await assert.rejects(server.loadMockFile(path.join(dir, 'broken.yaml')), /Template validation failed/);
    }
    loading = false;
    await Promise.all([requests, reads]);
    assert.deepEqual([...seen.keys()], [expected], JSON.stringify(Object.fromEntries(seen)));
  } finally {
    await server.close();
  }
});
