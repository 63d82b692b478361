// The world read on one thread while another writes to it: every page and record is read from one state of the
// writes, whether through the `world` namespace or a template served over HTTP.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { Worker } from 'node:worker_threads';

import { makeFolder, packageMain } from './support.mjs';

const { TarnwhiskServer, world } = createRequire(import.meta.url)(packageMain);

// Generated prices stay below 100; a written one is 1000 times the score written with it, plus less than 1000, so a
// record whose score and price came from different writes shows.
const collection = (count) => `
world:
  seed: 5
  counts: { Item: ${count} }
  schemas: [items.graphql]
  fields:
    Item.score: { int: { min: 1, max: 9 } }
    Item.price: { float: { min: 0, max: 99 } }
mocks:
  - id: threes
    match: GET /threes
    response:
      headers: { content-type: application/json }
      template: >-
        {{ entity_list(type="Item", filter={"score": 3}, sort="score,-price", limit=200) | json_encode }}
`;

const QUERY = { filter: { score: 3 }, sort: ['score', '-price'], limit: 200 };

// Runs `source` on a worker thread, with `workerData` and `world` at hand, until told to stop: it loops while
// `stopped` is false and posts a message as it ends. Answers the function that stops it and waits for that message.
function startWorker(source, workerData = {}) {
  const worker = new Worker(
    `
    const { parentPort, workerData } = require('node:worker_threads');
    const { world } = require(workerData.main);
    let stopped = false;
    parentPort.on('message', () => (stopped = true));
    (async () => { ${source} })();
    `,
    { eval: true, workerData: { ...workerData, main: packageMain } },
  );
  return async () => {
    const ended = new Promise((resolve) => worker.once('message', resolve));
    worker.postMessage('stop');
    const answer = await ended;
    await worker.terminate();
    return answer;
  };
}

// Updates records (score and price together) and deletes every fifth one it picks; answers the number of writes.
const startWriter = (count) =>
  startWorker(
    `
    let writes = 0;
    for (let i = 0; !stopped; i++) {
      const [record] = world.list('Item', { skip: (i * 7919) % (workerData.count / 2), limit: 1 }).records;
      if (record) {
        const score = 1 + (i % 9);
        if (i % 5 === 4) world.delete('Item', record.id);
        else world.update('Item', record.id, { score, price: score * 1000 + (i % 1000) });
        writes++;
      }
      if (i % 20 === 0) await new Promise((resolve) => setImmediate(resolve));
    }
    parentPort.postMessage(writes);
    `,
    { count },
  );

function checkRecord(record) {
  if (record.price >= 1000) assert.equal(Math.floor(record.price / 1000), record.score, JSON.stringify(record));
}

// One state: every record matches, the order holds by the values shown, and the page is as full as its total says.
function checkPage(page, { skip = 0, limit = Infinity, filtered = false } = {}) {
  assert.equal(page.records.length, Math.max(0, Math.min(limit, page.total - skip)), `total ${page.total}`);
  for (const [i, record] of page.records.entries()) {
    checkRecord(record);
    if (!filtered) continue;
    assert.equal(record.score, 3);
    if (i > 0) assert.ok(page.records[i - 1].price >= record.price, `out of order at ${i}`);
  }
}

async function readWhileWriting(count, reads) {
  const stop = startWriter(count);
  let rounds = 0;
  try {
    // The writer is started before the first read, and writes while each one runs.
    await new Promise((resolve) => setTimeout(resolve, 100));
    for (; rounds < reads; rounds++) {
      checkPage(world.list('Item', QUERY), { limit: 200, filtered: true });
      checkPage(world.list('Item'));
      const skip = Math.floor(world.count('Item') / 2);
      const plain = world.list('Item', { skip, limit: 100 });
      checkPage(plain, { skip, limit: 100 });
      const again = world.get('Item', String(plain.records[0].id));
      if (again) checkRecord(again);
      await new Promise((resolve) => setImmediate(resolve));
    }
  } finally {
    const writes = await stop();
    assert.ok(writes > rounds, `${writes} writes in ${rounds} reads`);
  }
}

test('pages and records read while a worker thread writes show one state of the writes', async (t) => {
  const dir = makeFolder({
    'items.graphql': 'type Item { id: ID! score: Int! price: Float! name: String! }\n',
    'small.yaml': collection(20_000),
    'large.yaml': collection(100_000),
  });
  const server = new TarnwhiskServer();
  await server.loadMockFile(path.join(dir, 'small.yaml'));

  await t.test('at 20,000 records', () => readWhileWriting(20_000, 12));

  await t.test('a template page served over HTTP', async () => {
    const url = await server.listen(0);
    const stop = startWriter(20_000);
    try {
      const pages = await Promise.all(
        Array.from({ length: 12 }, async () => (await fetch(`${url}/threes`)).json()),
      );
      for (const page of pages) checkPage(page, { limit: 200, filtered: true });
    } finally {
      await stop();
      await server.close();
    }
  });

  await t.test('plain pages beside records created and deleted again', async () => {
    const stop = startWorker(`
      let writes = 0;
      for (let i = 0; !stopped; i++) {
        const score = 1 + (i % 9);
        const { id } = world.create('Item', { score, price: score * 1000 + (i % 1000), name: 'churn' });
        if (i % 3 !== 0) world.delete('Item', String(id));
        writes++;
        if (i % 20 === 0) await new Promise((resolve) => setImmediate(resolve));
      }
      parentPort.postMessage(writes);
    `);
    let rounds = 0;
    try {
      await new Promise((resolve) => setTimeout(resolve, 100));
      for (; rounds < 200; rounds++) {
        // The end of the type, where the created records stand, and a page further back.
        for (const skip of [Math.max(0, world.count('Item') - 40), Math.max(0, world.count('Item') - 400)]) {
          const page = world.list('Item', { skip, limit: 60 });
          checkPage(page, { skip, limit: 60 });
          const ids = page.records.map((record) => String(record.id));
          assert.equal(new Set(ids).size, ids.length, 'a record listed twice');
        }
        await new Promise((resolve) => setImmediate(resolve));
      }
    } finally {
      const writes = await stop();
      assert.ok(writes > rounds, `${writes} writes in ${rounds} reads`);
    }
  });

  // The scan of a type this large runs in parts side by side.
  world.reset();
  await new TarnwhiskServer().loadMockFile(path.join(dir, 'large.yaml'));
  assert.equal(world.count('Item'), 100_000);
  await t.test('at 100,000 records', () => readWhileWriting(100_000, 3));
});
