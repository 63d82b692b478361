// A server that runs out of file descriptors keeps its accept loop: it neither ends nor spins while none is free, and
// answers again once connections close.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { once } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';

const packageMain = new URL('../../index.js', import.meta.url).pathname;
const script = `
const { TarnwhiskServer } = require(${JSON.stringify(packageMain)});
(async () => {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'ok', match: { url: '/ok' }, response: { body: 'fine' } });
  console.log(await server.listen(0));
  setInterval(() => {}, 1 << 30);
})();
`;

// User and system time of a process, in clock ticks.
function cpuTicks(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

// The sanitizers' own checks open descriptors (UBSan tests that memory is readable through a pipe), so out of them
// they report faults that are not there: this runs on the plain builds only.
const sanitized = ['asan', 'tsan', 'fuzz'].includes(process.env.TARNWHISK_BUILD);

test('running out of descriptors neither ends nor spins the accept loop', { skip: sanitized }, async (t) => {
  const child = spawn('prlimit', ['--nofile=96:96', process.execPath, '-e', script], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, TARNWHISK_WORKER_THREADS: '1' },
  });
  t.after(() => child.kill('SIGKILL'));
  const [line] = await once(child.stdout, 'data');
  const url = new URL(String(line).trim());

  const held = [];
  for (let index = 0; index < 200; index++) {
    const socket = net.connect(Number(url.port), url.hostname);
    socket.on('error', () => {});
    held.push(socket);
  }
  await sleep(500);
  const before = cpuTicks(child.pid);
  await sleep(2000);
  const spent = cpuTicks(child.pid) - before;
  // A loop retrying at once would burn both seconds; waiting between tries costs next to nothing.
  assert.ok(spent < 50, `the server used ${spent} ticks while out of descriptors`);

  for (const socket of held) socket.destroy();
  const answer = await (async () => {
    for (let attempt = 0; attempt < 50; attempt++) {
      try {
        return await fetch(new URL('/ok', url)).then((response) => response.text());
      } catch {
        await sleep(100);
      }
    }
    return 'no answer';
  })();
  assert.equal(answer, 'fine');
  assert.equal(child.exitCode, null);
});
