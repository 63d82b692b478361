// The package as npm ships it: the tarball of `npm pack` holds the built module, the entry points, the types, the
// guides and the licences, and nothing of the sources, the build or the tests; installed into another project, it
// loads there through both `require` and `import`, and a mock answers.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { packageRoot } from './support.mjs';

const module = 'build/release/tarnwhisk.node';

// The installed package loads its release module whatever build the tests run on.
const { TARNWHISK_BUILD, LD_PRELOAD, ...env } = process.env;
const run = (file, args, cwd) => execFileSync(file, args, { cwd, env, encoding: 'utf8', timeout: 120_000 });

test('the packed tarball installs into another project and answers there', async (t) => {
  if (!existsSync(join(packageRoot, module))) return t.skip(`needs ${module}`);
  const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-pack-'));
  t.after(() => rmSync(directory, { recursive: true, force: true }));

  // The module is packed as it was built; `npm pack` on its own builds it first.
  const pack = ['pack', '--ignore-scripts', '--json', '--pack-destination', directory];
  const [packed] = JSON.parse(run('npm', pack, packageRoot));
  const files = packed.files.map((file) => file.path);
  for (const needed of [module, 'index.js', 'index.mjs', 'index.d.ts', 'index.d.mts', 'README.md', 'docs/mock-files.md']) {
    assert.ok(files.includes(needed), `${needed} is packed`);
  }
  assert.ok(files.some((file) => file.startsWith('licenses/')));
  const shipped = [
    /^index\.(js|mjs|d\.ts|d\.mts)$/,
    /^(package\.json|README\.md)$/,
    /^docs\/([^/]+\.md|gallery\/[^/]+\.png)$/,
    /^licenses\//,
  ];
  assert.deepEqual(files.filter((file) => !shipped.some((pattern) => pattern.test(file))), [module]);

  const project = join(directory, 'project');
  mkdirSync(project);
  const manifest = { name: 'uses-tarnwhisk', version: '1.0.0', private: true };
  writeFileSync(join(project, 'package.json'), JSON.stringify(manifest));
  run('npm', ['install', '--offline', '--no-audit', '--no-fund', join(directory, packed.filename)], project);

  writeFileSync(
    join(project, 'required.cjs'),
    `const { TarnwhiskServer } = require('tarnwhisk');
const server = new TarnwhiskServer();
server
  .addMock({ id: 'ping', match: 'GET /ping', response: { json: { pong: true } } })
  .then(() => server.matchRequest('GET', '/ping'))
  .then((answer) => console.log(require.resolve('tarnwhisk'), answer.status, Buffer.from(answer.body).toString()));
`,
  );
  writeFileSync(
    join(project, 'imported.mjs'),
    `import { TarnwhiskServer } from 'tarnwhisk';
const server = new TarnwhiskServer();
await server.addMock({ id: 'ping', match: 'GET /ping', response: { json: { pong: true } } });
const url = await server.listen();
const answer = await fetch(url + '/ping');
console.log(import.meta.resolve('tarnwhisk'), answer.status, await answer.text());
await server.close();
`,
  );
  const installed = join(project, 'node_modules', 'tarnwhisk');
  const required = run(process.execPath, ['required.cjs'], project).trim();
  assert.equal(required, `${join(installed, 'index.js')} 200 {"pong":true}`);
  const imported = run(process.execPath, ['imported.mjs'], project).trim();
  assert.equal(imported, `file://${join(installed, 'index.mjs')} 200 {"pong":true}`);
});
