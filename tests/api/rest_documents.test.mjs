// Real OpenAPI documents that we did not write, served whole: each loads, and every GET operation in it is matched by
// its own mounted mock and answered below 500. Among them are circular schemas and a document of many megabytes.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { conformance } from './rest_conformance.mjs';
import { packageMain, runScript } from './support.mjs';

const require = createRequire(import.meta.url);

function examples(version) {
  const directory = path.dirname(require.resolve(`@readme/oas-examples/${version}/json/petstore.json`));
  return fs
    .readdirSync(directory)
    .filter((name) => name.endsWith('.json'))
    .map((name) => path.join(directory, name));
}

// Serves one document in a process of its own (the world is process-wide) and requests every GET path of it, each
// parameter filled with "1", reporting the answers that failed.
const SCRIPT = (document) => `
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { services } = require(${JSON.stringify(packageMain)});
(async () => {
  const text = fs.readFileSync(${JSON.stringify(document)}, 'utf8');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-documents-'));
  fs.writeFileSync(path.join(dir, 'api.openapi.json'), text);
  fs.writeFileSync(path.join(dir, 'docs.yaml'),
    'world: { seed: 3, count: 5, schemas: [api.openapi.json] }\\nmocks:\\n  - { id: docs, match: { url: /base }, serve: rest }\\n');
  const { url } = await services.serve({ port: 0, mocksDir: dir });
  const failures = [];
  let requested = 0;
  for (const [route, item] of Object.entries(JSON.parse(text).paths ?? {})) {
    if (!item || typeof item !== 'object' || !item.get) continue;
    const filled = route.replace(/\\{[^}]*\\}/g, '1');
    const response = await fetch(url + '/base' + filled);
    const body = await response.text();
    ++requested;
    const mock = response.headers.get('x-mock-id') ?? '';
    if (response.status >= 500 || !mock.startsWith('docs#')) {
      failures.push(\`GET \${route}: \${response.status} \${mock} \${body.slice(0, 200)}\`);
    }
  }
  console.log(JSON.stringify({ requested, failures }));
  process.exit(0);
})().catch((error) => { console.log(JSON.stringify({ error: String(error && error.message || error) })); process.exit(0); });
`;

async function serveEvery(documents) {
  const results = [];
  for (const document of documents) {
    const run = await runScript(SCRIPT(document), { timeoutMs: 120_000 });
    assert.ok(!run.hung && run.code === 0 && !run.signal, `${document}: ${run.stderr}`);
    const lines = run.stdout.trim().split('\n');
    results.push({ document: path.basename(document), ...JSON.parse(lines[lines.length - 1]) });
  }
  return results;
}

test('the example documents of an npm package load and answer every GET below 500', async () => {
  const results = await serveEvery([...examples('3.0'), ...examples('3.1')]);
  const problems = results.filter((result) => result.error || result.failures.length > 0);
  assert.deepEqual(problems, []);
  assert.ok(results.reduce((sum, result) => sum + result.requested, 0) > 50);
});

test('a document of many megabytes with circular references loads and answers every GET below 500', async () => {
  const document = require.resolve('@octokit/openapi/generated/api.github.com.json');
  assert.ok(fs.statSync(document).size > 10_000_000);
  const [result] = await serveEvery([document]);
  assert.equal(result.error, undefined);
  assert.deepEqual(result.failures, []);
  assert.ok(result.requested > 400, `${result.requested} GET operations`);
});

test('the GET operations of a large public document answer their declared status with bodies of their declared schemas', async () => {
  const document = require.resolve('@octokit/openapi/generated/api.github.com.json');
  const run = await runScript(
    `(${conformance})(${JSON.stringify(document)}, ${JSON.stringify(packageMain)})` +
      '.then((results) => process.stdout.write(JSON.stringify(results), () => process.exit(0)))',
    { timeoutMs: 120_000 },
  );
  assert.equal(run.code, 0, run.stderr);
  const results = JSON.parse(run.stdout);
  assert.ok(results.length > 600, `${results.length} GET operations`);
  const failing = results.filter((result) => result.problem);
  assert.deepEqual(failing.filter((result) => result.status >= 500), []);
  // What still differs: a member that a later allOf member requires while the first one does not, and a truth value
  // whose description calls it "always" something, which makes it that text.
  assert.ok(failing.length <= 2, failing.map((result) => `${result.route}: ${result.problem}`).join('\n'));
});

