// The example project that `npm start` serves still loads and answers.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { test } from 'node:test';

test('the example project serves its mocks', async (t) => {
  const child = spawn(process.execPath, ['examples/server.mjs'], {
    env: { ...process.env, PORT: '0' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.after(() => child.kill());
  let printed = '';
  for await (const chunk of child.stdout) {
    printed += chunk;
    if (printed.includes('\n')) break;
  }
  const url = printed.match(/at (http:\/\/\S+)/)?.[1];
  assert.ok(url, printed);
  assert.deepEqual(await (await fetch(`${url}/health`)).json(), { status: 'ok' });
  assert.deepEqual(await (await fetch(`${url}/api/products/7`)).json(), { id: 7, name: 'Product 7', currency: 'EUR' });
  const customer = await (await fetch(`${url}/api/customers/3`)).json();
  assert.equal(customer.id, 3);
  assert.match(customer.email, /@example\.(com|net|org)$/);
  assert.match(customer.since, /^\d{4}-\d\d-\d\d$/);
  assert.equal((await fetch(`${url}/api/nothing`)).status, 404);
  const books = await (await fetch(`${url}/api/books?limit=2`)).json();
  assert.deepEqual([books.total, books.hasNext, books.books.length], [20, true, 2]);
  const author = books.books[0].author;
  const added = await fetch(`${url}/api/authors/${author}/books`, { method: 'POST', body: '{"title": "Tea"}' });
  assert.equal(added.status, 201);
  const shelf = await (await fetch(`${url}/api/authors/${author}`)).json();
  assert.equal(shelf.books.at(-1).title, 'Tea');
  assert.ok(shelf.books.every((book) => book.author === author));
  const recipes = await (await fetch(`${url}/kitchen/recipes?limit=3`)).json();
  assert.equal(recipes.data.length, 3);
  assert.equal(recipes.total, 30);
  const recipe = await fetch(`${url}/kitchen/recipes/${encodeURIComponent(recipes.data[0].id)}`);
  assert.equal(recipe.status, 200);
  assert.match(recipe.headers.get('etag'), /^"[0-9a-f]{16}"$/);
  const blog = await fetch(`${url}/graphql`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ query: '{ writers(first: 2) { totalCount edges { node { name articles { writer { name } } } } } }' }),
  });
  const { data } = await blog.json();
  assert.equal(data.writers.totalCount, 8);
  for (const { node } of data.writers.edges) {
    for (const article of node.articles) assert.equal(article.writer.name, node.name);
  }
  child.kill();
  await once(child, 'exit');
});
