// The module in worker threads and at exit: nothing may crash or hang the host, whatever the runtime is doing.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { packageMain, runScript } from './support.mjs';

function assertEndedCleanly(result, code = 0) {
  assert.equal(result.hung, false, `hung; stderr: ${result.stderr}`);
  assert.equal(result.signal, null, `killed by ${result.signal}; stderr: ${result.stderr}`);
  assert.equal(result.code, code, result.stderr);
}

const WORKERS = `
  const { Worker } = require('node:worker_threads');
  const source = 'require(' + ${JSON.stringify(JSON.stringify(packageMain))} + '); require("node:worker_threads").parentPort.postMessage("loaded");';
  // Resolves once the worker has loaded the module, or at once when \`early\` asks for a worker still loading.
  function start(early) {
    const worker = new Worker(source, { eval: true });
    const loaded = early ? Promise.resolve() : new Promise((resolve) => worker.once('message', resolve));
    return loaded.then(() => worker);
  }
`;

test('50 worker threads that load the module and are terminated end cleanly', async () => {
  const result = await runScript(`
    ${WORKERS}
    require(${JSON.stringify(packageMain)});
    (async () => {
      const workers = await Promise.all(Array.from({ length: 50 }, (_, index) => start(index % 5 === 0)));
      await Promise.all(workers.map((worker) => worker.terminate()));
      console.log('done');
    })();
  `);
  assertEndedCleanly(result);
  assert.match(result.stdout, /done/);
});

test('the runtime is built again by an environment that comes after the last one left', async () => {
  // The main thread never loads the module, so each worker in turn is the only environment.
  const result = await runScript(`
    ${WORKERS}
    (async () => {
      for (let round = 0; round < 5; ++round) await (await start(false)).terminate();
      const last = await start(false);
      new (require(${JSON.stringify(packageMain)}).TarnwhiskServer)();
      await last.terminate();
      console.log('done');
    })();
  `);
  assertEndedCleanly(result);
  assert.match(result.stdout, /done/);
});

test('process.exit() with the runtime and workers up ends the process with its code', async () => {
  const result = await runScript(`
    ${WORKERS}
    require(${JSON.stringify(packageMain)});
    (async () => {
      await Promise.all(Array.from({ length: 8 }, (_, index) => start(index % 2 === 0)));
      process.exit(7);
    })();
  `, { env: { TARNWHISK_WORKER_THREADS: '16' } });
  assertEndedCleanly(result, 7);
});
