// Runs the benchmarks and prints one table: each row is a figure, the bound it must meet, and whether it does.
// Exits with 1 when a figure misses its bound.

import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = join(import.meta.dirname, '..');
const wanted = process.argv.slice(2);
const chosen = (name) => wanted.length === 0 || wanted.includes(name);

function sources(folder, ending) {
  const path = join(root, 'bench', folder);
  if (!existsSync(path)) return [];
  return readdirSync(path).filter((name) => name.endsWith(ending)).map((name) => basename(name, ending));
}

const rows = [];
for (const name of sources('native', '.cpp').filter(chosen)) {
  const output = execFileSync(join(root, 'build/release', `bench_${name}`), { encoding: 'utf8' });
  for (const line of output.split('\n').filter(Boolean)) rows.push({ suite: name, ...JSON.parse(line) });
}
for (const name of sources('suites', '.mjs').filter(chosen)) {
  const suite = await import(pathToFileURL(join(root, 'bench/suites', `${name}.mjs`)));
  for (const row of await suite.default()) rows.push({ suite: name, ...row });
}

let missed = 0;
for (const row of rows) {
  const bound = row.atLeast !== undefined ? `>= ${row.atLeast}` : `<= ${row.atMost}`;
  const met = row.atLeast !== undefined ? row.result >= row.atLeast : row.result <= row.atMost;
  if (!met) missed += 1;
  const figure = `${Number(row.result.toPrecision(3))}${row.unit ? ` ${row.unit}` : ''}`;
  console.log(`${met ? 'ok  ' : 'MISS'}  ${row.suite.padEnd(12)} ${row.name.padEnd(56)} ${figure.padStart(12)}  ${bound}`);
  if (row.detail) console.log(`      ${row.detail}`);
}
console.log(`${rows.length - missed} met, ${missed} missed`);
process.exitCode = missed ? 1 : 0;
