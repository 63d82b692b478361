// Hot reload of a burst: every file of a watched mocks directory rewritten at once, timed until the last of them
// answers its new text, for 1,000 files against 100. The cost of a burst should follow the files changed, so the time
// per file may at most double at ten times the files.

import { writeFileSync } from 'node:fs';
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
  return [
    {
      name: 'hot reload: 1000 files changed at once against 100, time per file',
      result: perFile.large / perFile.small,
      atMost: 2,
      detail: `1000 files live in ${(perFile.large * 1000).toFixed(2)} s, 100 in ${(perFile.small * 100).toFixed(3)} s`,
    },
  ];
}
