// Hot reload of a burst: every file of a watched mocks directory rewritten at once, timed until the last of them
// answers its new text, for 1,000 files against 100. The cost of a burst should follow the files changed, so the time
// per file may at most double at ten times the files. And one large collection saved many times at once, as an editor
// or a generator may, against saved once: it should cost little more than being read once or twice.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { setTimeout as sleep } from 'node:timers/promises';

import { temporaryDirectory } from '../harness.mjs';

const { services } = createRequire(import.meta.url)(join(import.meta.dirname, '../../index.js'));

const ROUNDS = 3;

function collection(index, version) {
  return `mocks:\n  - id: file-${index}\n    match: GET /f${index}\n    response: { status: 200, body: "v${version}" }\n`;
}

// Asks each file's path until every one answers `version`, asking again only those that did not yet.
async function waitUntilLive(url, count, version) {
  let waiting = Array.from({ length: count }, (_, index) => index);
  const deadline = Date.now() + 120_000;
  while (waiting.length > 0) {
    if (Date.now() > deadline) throw new Error(`${waiting.length} of ${count} files never reloaded`);
    const answers = await Promise.all(waiting.map((index) => fetch(`${url}/f${index}`).then((answer) => answer.text())));
    waiting = waiting.filter((_, position) => answers[position] !== `v${version}`);
    if (waiting.length > 0) await sleep(5);
  }
}

async function directory(count) {
  const { path: dir, dispose } = temporaryDirectory();
  for (let index = 0; index < count; index += 1) writeFileSync(join(dir, `f${index}.yaml`), collection(index, 0));
  const { url } = await services.serve({ port: 0, mocksDir: dir, watch: true });
  await waitUntilLive(url, count, 0);
  return { dir, dispose, url, count, version: 0 };
}

// Seconds per file for one burst.
async function burst(served) {
  served.version += 1;
  const started = performance.now();
  for (let index = 0; index < served.count; index += 1) {
    writeFileSync(join(served.dir, `f${index}.yaml`), collection(index, served.version));
  }
  await waitUntilLive(served.url, served.count, served.version);
  return (performance.now() - started) / 1000 / served.count;
}

const LARGE_MOCKS = 2000;
const SAVES = 1000;

// Each mock but the last serves a page file of its own; the last tells the version.
const largeCollection = Array.from({ length: LARGE_MOCKS }, (_, index) => {
  const response = index + 1 < LARGE_MOCKS ? `template_file: pages/m${index}.html` : 'body: "vVERSION"';
  return `  - id: m-${index}\n    match: GET /m${index}\n    response: { ${response} }\n`;
}).join('');

// Seconds until one collection of `LARGE_MOCKS` mocks, saved `saves` times at once, answers its last text.
async function saved(served, saves) {
  const started = performance.now();
  for (let save = 0; save < saves; save += 1) {
    served.version += 1;
    writeFileSync(join(served.dir, 'large.yaml'), `mocks:\n${largeCollection.replaceAll('VERSION', served.version)}`);
  }
  const last = `${served.url}/m${LARGE_MOCKS - 1}`;
  const deadline = Date.now() + 120_000;
  while ((await fetch(last).then((answer) => answer.text())) !== `v${served.version}`) {
    if (Date.now() > deadline) throw new Error('the large collection never reloaded');
    await sleep(5);
  }
  return (performance.now() - started) / 1000;
}

export default async function hotReload() {
  const small = await directory(100);
  const large = await directory(1000);
  const perFile = { small: Infinity, large: Infinity };
  for (let round = 0; round < ROUNDS; round += 1) {
    perFile.small = Math.min(perFile.small, await burst(small));
    perFile.large = Math.min(perFile.large, await burst(large));
  }
  small.dispose();
  large.dispose();

  const { path: dir, dispose } = temporaryDirectory();
  mkdirSync(join(dir, 'pages'));
  for (let index = 0; index + 1 < LARGE_MOCKS; index += 1) writeFileSync(join(dir, `pages/m${index}.html`), `page ${index}`);
  const { url } = await services.serve({ port: 0, mocksDir: dir, watch: true });
  const single = { dir, url, version: 0 };
  await saved(single, 1);
  const seconds = { once: Infinity, many: Infinity };
  for (let round = 0; round < ROUNDS; round += 1) {
    seconds.once = Math.min(seconds.once, await saved(single, 1));
    seconds.many = Math.min(seconds.many, await saved(single, SAVES));
  }
  dispose();
  return [
    {
      name: `hot reload: one collection of ${LARGE_MOCKS} mocks saved ${SAVES} times at once against once`,
      result: seconds.many / seconds.once,
      atMost: 20,
      detail: `${SAVES} saves live in ${seconds.many.toFixed(2)} s, one in ${seconds.once.toFixed(3)} s`,
    },
    {
      name: 'hot reload: 1000 files changed at once against 100, time per file',
      result: perFile.large / perFile.small,
      atMost: 2,
      detail: `1000 files live in ${(perFile.large * 1000).toFixed(2)} s, 100 in ${(perFile.small * 100).toFixed(3)} s`,
    },
  ];
}
