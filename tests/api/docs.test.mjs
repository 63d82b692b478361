// The examples of the guides work: every YAML collection, list of mocks or part of a mock shown in README.md and docs/
// validates without errors and, unless it names files of a project of its own, loads into a server; every JavaScript
// example runs and fits the declared types.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

import ts from 'typescript';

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

// Every JavaScript example runs as written, in the module kind it is marked with: a fenced block marked `mjs` runs as
// an ES module and one marked `cjs` as CommonJS, each in a Node process of its own whose working directory holds the
// files that its guide shows (a block after `<!-- file: mocks/shop.yaml -->` is written to that path). The package is
// found there as `tarnwhisk`, beside the packages it is tested with (`ws`, `eventsource` …). A block after
// `<!-- fragment -->` shows part of a program and is only compiled; a block marked otherwise (`sh`, `yaml`, none) is
// not JavaScript. An example shows what it gets with `assert`, so that an answer that changes fails it, and one whose
// top-level `await` never settles ends with an error too.
const runnable = new Set(['mjs', 'cjs']);
const blocks = (text) =>
  [...text.matchAll(/(?:^<!-- (fragment|file: (\S+)) -->\n)?^```(\w+)\n([\s\S]*?)^```/gm)].map((match) => ({
    fragment: match[1] === 'fragment',
    file: match[2],
    language: match[3],
    code: match[4],
  }));

// Servers an example leaves listening are closed once its own code has finished, before the process ends.
const harness = `
import { createRequire } from 'node:module';
const { TarnwhiskServer } = createRequire(process.cwd() + '/')('tarnwhisk');
const listening = new Set();
const listen = TarnwhiskServer.prototype.listen;
TarnwhiskServer.prototype.listen = function (...args) {
  listening.add(this);
  return listen.apply(this, args);
};
process.once('beforeExit', async () => {
  await Promise.all([...listening].map((server) => server.close()));
  console.log('closed', listening.size);
});
`;

// The package as `tarnwhisk`, and the packages the tests use under their own names.
function linkPackages(directory) {
  mkdirSync(join(directory, 'node_modules'));
  symlinkSync(root, join(directory, 'node_modules', 'tarnwhisk'));
  for (const name of readdirSync(join(root, 'node_modules'))) {
    if (!name.startsWith('.')) symlinkSync(join(root, 'node_modules', name), join(directory, 'node_modules', name));
  }
}

const exampleName = (language) => `example.${language}`;

function run(args, cwd) {
  const child = spawnSync(process.execPath, args, { cwd, encoding: 'utf8', timeout: 60_000 });
  return { code: child.status, signal: child.signal, output: `${child.stdout}${child.stderr}` };
}

const scripts = guides.flatMap((guide) => {
  const all = blocks(readFileSync(join(root, guide), 'utf8'));
  const files = all.filter((block) => block.file);
  return all
    .filter((block) => runnable.has(block.language))
    .map((block, index) => ({ where: `${guide} js #${index + 1}`, ...block, files }));
});

test('the guides show JavaScript examples', () => {
  assert.ok(scripts.length >= 5);
});

// A reader who copies a block into a file needs to know which kind of file it is.
test('every JavaScript example of the guides is marked as an ES module or as CommonJS', () => {
  const unmarked = guides.flatMap((guide) =>
    blocks(readFileSync(join(root, guide), 'utf8'))
      .filter(({ language }) => ['js', 'javascript', 'jsx', 'ts', 'typescript'].includes(language))
      .map(({ language, code }) => `${guide}: a \`${language}\` block beginning ${JSON.stringify(code.split('\n')[0])}`),
  );
  assert.deepEqual(unmarked, []);
});

for (const { where, fragment, language, code, files } of scripts) {
  test(`the JavaScript example of ${where} ${fragment ? 'compiles' : 'runs'}`, (t) => {
    const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-docs-'));
    t.after(() => rmSync(directory, { recursive: true, force: true }));
    linkPackages(directory);
    for (const { file, code: content } of files) {
      mkdirSync(dirname(join(directory, file)), { recursive: true });
      writeFileSync(join(directory, file), content);
    }
    const script = join(directory, exampleName(language));
    writeFileSync(script, code);
    if (fragment) {
      const checked = run(['--check', script], directory);
      assert.equal(checked.code, 0, `${where}\n${checked.output}`);
      return;
    }
    writeFileSync(join(directory, 'harness.mjs'), harness);
    const ran = run(['--import', './harness.mjs', script], directory);
    assert.equal(ran.code, 0, `${where}\n${ran.output}`);
    assert.match(ran.output, /^closed \d+$/m, `${where} did not finish its own work\n${ran.output}`);
  });
}

// The examples agree with index.d.ts: checked as JavaScript under --strict, every call of the package fits its types.
test('the JavaScript examples of the guides fit the declared types', (t) => {
  const directory = mkdtempSync(join(tmpdir(), 'tarnwhisk-docs-'));
  t.after(() => rmSync(directory, { recursive: true, force: true }));
  linkPackages(directory);
  const paths = scripts.map(({ language, code }, index) => {
    const path = join(directory, `${index}-${exampleName(language)}`);
    writeFileSync(path, code);
    return path;
  });
  const program = ts.createProgram(paths, {
    allowJs: true,
    checkJs: true,
    strict: true,
    // A package without types of its own, such as `ws`, is taken as it comes.
    noImplicitAny: false,
    noEmit: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.NodeNext,
    moduleResolution: ts.ModuleResolutionKind.NodeNext,
    types: ['node'],
  });
  const problems = ts.getPreEmitDiagnostics(program).map((diagnostic) => {
    const index = Number(diagnostic.file?.fileName.slice(directory.length + 1).split('-')[0]);
    const line = diagnostic.file ? diagnostic.file.getLineAndCharacterOfPosition(diagnostic.start).line + 1 : 0;
    return `${scripts[index]?.where ?? diagnostic.file?.fileName} line ${line}: ${ts.flattenDiagnosticMessageText(diagnostic.messageText, '\n')}`;
  });
  assert.deepEqual(problems, []);
});

// A link between the guides leads to a file that exists and, with a `#`, to one of its headings.
test('the links between the guides lead somewhere', () => {
  const slug = (heading) => heading.toLowerCase().replace(/[^\w\- ]/g, '').replace(/ /g, '-');
  const broken = [];
  for (const guide of guides) {
    const text = readFileSync(join(root, guide), 'utf8');
    for (const [, target] of text.matchAll(/\]\(([^)\s]+)\)/g)) {
      if (/^[a-z]+:/.test(target)) continue;
      const [file, anchor] = target.split('#');
      const path = file ? join(dirname(join(root, guide)), file) : join(root, guide);
      if (!existsSync(path)) {
        broken.push(`${guide}: ${target}`);
      } else if (anchor && path.endsWith('.md')) {
        const headings = [...readFileSync(path, 'utf8').matchAll(/^#+ (.+)$/gm)].map((match) => slug(match[1]));
        if (!headings.includes(anchor)) broken.push(`${guide}: ${target}`);
      }
    }
  }
  assert.deepEqual(broken, []);
});
