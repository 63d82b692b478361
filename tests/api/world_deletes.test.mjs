// Records created and deleted again hold no writes, and their keys are never created again.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { makeFolder, packageMain, runScript } from './support.mjs';

const { world, TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

const BLOG_SDL = `
type Post { id: ID! title: String! pinnedComment: Comment comments: [Comment!]! }
type Comment { id: ID! body: String! post: Post! }
type Query { posts: [Post!]! post(id: ID!): Post comments: [Comment!]! }
type Mutation { deleteComment(id: ID!): Comment deletePost(id: ID!): Post }
`;

const BLOG = `
world: { seed: 5, counts: { Post: 5, Comment: 5 }, schemas: [blog.graphql] }
mocks: [{ id: blog, match: { url: /graphql }, serve: graphql }]
`;

const dir = makeFolder({ 'blog.yaml': BLOG, 'blog.graphql': BLOG_SDL });
await new TarnwhiskServer().loadMockFile(path.join(dir, 'blog.yaml'));

test('records created and deleted again hold no writes, and their keys stay taken', async () => {
  try {
    const post = String(world.list('Post').records[0].id);
    const gone = [];
    for (let i = 0; i < 2000; i += 1) {
      const { id } = world.create('Comment', { body: `churn ${i}`, post });
      world.delete('Comment', String(id));
      gone.push(String(id));
    }
    assert.equal(new Set(gone).size, gone.length);
    assert.equal(world.pendingWrites(), 0);
    assert.equal(world.count('Comment'), 5);
    assert.deepEqual(
      world.list('Comment', { limit: 3 }).records.map((comment) => String(comment.id)),
      world.list('Comment').records.slice(0, 3).map((comment) => String(comment.id)),
    );
    assert.throws(() => world.create('Comment', { id: gone[7], body: 'again', post }), {
      message: `\`Comment\` with key \`${gone[7]}\` already exists`,
    });
    assert.throws(() => world.delete('Comment', gone[7]), { message: `\`Comment\` with key \`${gone[7]}\` not found` });

    // One that lives holds its write, and a plain page after the churn lists it last.
    const kept = String(world.create('Comment', { body: 'kept', post }).id);
    assert.equal(world.pendingWrites(), 1);
    const last = world.list('Comment', { skip: 5, limit: 3 });
    assert.deepEqual([last.total, last.records.map((comment) => String(comment.id))], [6, [kept]]);
  } finally {
    world.reset();
  }
});

test('a deleted created key stays taken in the next process, which the world file brings it to', async () => {
  const kept = makeFolder({
    'blog.yaml': BLOG.replace('schemas: [blog.graphql]', 'schemas: [blog.graphql], persistence: world.json'),
    'blog.graphql': BLOG_SDL,
  });
  const script = (body) => `
    const { TarnwhiskServer, world } = require(${JSON.stringify(packageMain)});
    (async () => {
      await new TarnwhiskServer().loadMockFile(${JSON.stringify(path.join(kept, 'blog.yaml'))});
      const post = String(world.list('Post').records[0].id);
      ${body}
      process.exit(0);
    })();`;
  const first = await runScript(
    script(`const { id } = world.create('Comment', { body: 'brief', post });
            world.delete('Comment', String(id));
            console.log(JSON.stringify({ id: String(id), pending: world.pendingWrites() }));`),
  );
  assert.equal(first.code, 0, first.stderr);
  const { id, pending } = JSON.parse(first.stdout.trim());
  assert.equal(pending, 0);
  const stored = JSON.parse(fs.readFileSync(path.join(kept, 'world.json'), 'utf8'));
  assert.deepEqual(stored.delta.entries, [['Comment', [id], 'Tombstone']]);
  assert.deepEqual(stored.delta.created, { Comment: [[id]] });

  const second = await runScript(
    script(`let refused = '';
            try { world.create('Comment', { id: ${JSON.stringify(id)}, body: 'again', post }); }
            catch (error) { refused = error.message; }
            console.log(JSON.stringify({ refused, count: world.count('Comment'), pending: world.pendingWrites() }));`),
  );
  assert.equal(second.code, 0, second.stderr);
  assert.deepEqual(JSON.parse(second.stdout.trim()), {
    refused: `\`Comment\` with key \`${id}\` already exists`,
    count: 5,
    pending: 0,
  });
});
