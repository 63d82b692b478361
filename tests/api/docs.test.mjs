// The examples of the guides work: every YAML collection, list of mocks or part of a mock shown in README.md and docs/
// validates without errors and, unless it names files of a project of its own, loads into a server.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { TarnwhiskServer, services } from '../../index.mjs';

const root = new URL('../../', import.meta.url).pathname;
const guides = ['README.md', ...readdirSync(join(root, 'docs')).filter((name) => name.endsWith('.md')).map((name) => `docs/${name}`)];

function yamlBlocks(text) {
  return [...text.matchAll(/^```yaml\n([\s\S]*?)^```/gm)].map((match) => match[1]);
}

// A bare list of mocks is shown as it would stand under `mocks:`, and the sections of one mock as they would stand in
// a mock.
function asCollection(block) {
  const indented = (by) => block.replace(/^(?=.)/gm, by);
  if (block.startsWith('- ')) return `mocks:\n${indented('  ')}`;
  if (/^(mocks|world|machines|vars|name|enabled):/m.test(block)) return block;
  return `mocks:\n  - id: example\n    match: { url: /example }\n${indented('    ')}`;
}

const examples = guides.flatMap((guide) =>
  yamlBlocks(readFileSync(join(root, guide), 'utf8')).map((block, index) => ({ where: `${guide} #${index + 1}`, block })),
);

test('the guides show YAML examples', () => {
  assert.ok(examples.length >= 4);
});

for (const { where, block } of examples) {
  test(`the example of ${where} validates and loads`, async (t) => {
    const content = asCollection(block);
    const report = await services.validateContent({ content, fileFormat: 'yaml' });
    assert.deepEqual(report.errors, [], where);
    // An example that names files of its own project is only validated.
    if (/\b(schemas?|persistence|file|template_file)\s*:/.test(block)) return;
    const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-docs-'));
    t.after(() => rmSync(directory, { recursive: true, force: true }));
    const file = join(directory, 'example.yaml');
    writeFileSync(file, content);
    const server = new TarnwhiskServer();
    assert.ok((await server.loadMockFile(file)) > 0, where);
  });
}
