// Deletes take what cannot live without the deleted record and leave the rest with the link cleared; records created
// and deleted again hold no writes, and their keys are never created again.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, test } from 'node:test';

import { makeFolder, packageMain, packageRoot, runScript } from './support.mjs';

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
const server = new TarnwhiskServer();
await server.loadMockFile(path.join(dir, 'blog.yaml'));
const url = `${await server.listen()}/graphql`;
after(() => server.close());

async function ask(query) {
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ query }),
  });
  const body = await response.json();
  assert.equal(body.errors, undefined, JSON.stringify(body.errors));
  return body.data;
}

test('a delete takes what needs the record, and leaves a record that may do without it with the link cleared', async () => {
  try {
    const posts = world.list('Post').records;
    const pins = new Map(posts.map((post) => [String(post.id), post.pinnedComment]));
    // A comment that some post pins.
    const pinned = String(posts.find((post) => post.pinnedComment != null).pinnedComment);
    const pinning = posts.filter((post) => String(post.pinnedComment) === pinned).map((post) => String(post.id));

    assert.deepEqual(await ask(`mutation { deleteComment(id: "${pinned}") { id } }`), { deleteComment: { id: pinned } });
    assert.equal(world.count('Post'), 5);
    assert.equal(world.count('Comment'), 4);
    assert.equal(world.get('Comment', pinned), undefined);
    for (const id of pinning) {
      assert.equal(world.get('Post', id).pinnedComment, null, id);
      assert.deepEqual(await ask(`{ post(id: "${id}") { id pinnedComment { id } } }`), {
        post: { id, pinnedComment: null },
      });
    }
    // The other posts keep their pins.
    for (const post of world.list('Post').records) {
      if (!pinning.includes(String(post.id))) assert.equal(post.pinnedComment, pins.get(String(post.id)));
    }

    // A post takes its comments along, and the posts that pinned them keep living.
    const owner = world.list('Comment').records[0].post;
    const comments = world.related('Post', String(owner), 'comments').records.map((comment) => String(comment.id));
    assert.ok(comments.length > 0);
    await ask(`mutation { deletePost(id: "${owner}") { id } }`);
    assert.equal(world.count('Post'), 4);
    assert.equal(world.count('Comment'), 4 - comments.length);
    for (const post of world.list('Post').records) assert.ok(!comments.includes(String(post.pinnedComment)));
  } finally {
    world.reset();
  }
});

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

test("one deleteDiscussion on GitHub's public schema takes only what cannot live without the discussion", async () => {
  const schema = path.join(packageRoot, 'node_modules/@octokit/graphql-schema/schema.graphql');
  const result = await runScript(
    `
    const fs = require('node:fs');
    const path = require('node:path');
    const os = require('node:os');
    const { TarnwhiskServer, world } = require(${JSON.stringify(packageMain)});
    (async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-world-deletes-'));
      fs.writeFileSync(path.join(dir, 'api.yaml'),
        'world: ' + ${JSON.stringify(JSON.stringify({ count: 3, viewer: 'User', schemas: [schema] }))} + '\\n' +
        'mocks: [{ id: api, match: { url: /graphql }, serve: graphql }]\\n');
      const server = new TarnwhiskServer();
      await server.loadMockFile(path.join(dir, 'api.yaml'));
      const url = (await server.listen()) + '/graphql';
      const counts = () => Object.fromEntries(world.types().map((type) => [type, world.count(type)]));
      const before = counts();
      const discussion = String(world.list('Discussion').records[0].id);
      const answer = await (await fetch(url, {
        method: 'POST', headers: { 'content-type': 'application/json', authorization: 'bearer t' },
        body: JSON.stringify({ query: 'mutation { deleteDiscussion(input: { id: "' + discussion + '" }) { discussion { id } } }' }),
      })).json();
      const after = counts();
      await server.close();
      fs.rmSync(dir, { recursive: true, force: true });
      process.stdout.write(JSON.stringify({ answer, before, after, gone: world.get('Discussion', discussion) === undefined }),
                           () => process.exit(0));
    })();`,
    { timeoutMs: 120_000 },
  );
  assert.equal(result.code, 0, result.stderr);
  const { answer, before, after, gone } = JSON.parse(result.stdout);
  assert.equal(answer.errors, undefined, JSON.stringify(answer.errors));
  assert.ok(gone);
  const total = (counts) => Object.values(counts).reduce((sum, count) => sum + count, 0);
  const taken = total(before) - total(after);
  assert.ok(taken >= 1 && taken <= 20, `${taken} of ${total(before)} records deleted`);
  for (const type of ['User', 'Repository', 'Issue', 'Organization']) assert.equal(after[type], before[type], type);
});
