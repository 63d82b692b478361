// What the suites that load servers over 127.0.0.1 share: cores to pin each side to, server processes started and
// stopped by their own id, wrk runs and their requests a second. Every wait here is bounded in time.

import { execFile, execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// Whether a program can be found on the PATH.
export function hasProgram(name) {
  try {
    execFileSync('sh', ['-c', `command -v ${name}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// Two sets of cores that do not overlap: `server` for the process under load, `client` for what drives it. The
// server takes the last cores, where the scheduler puts the least else, and the client the ones below them.
export function pinnedCores(serverCount, clientCount) {
  const cores = availableParallelism();
  if (cores < serverCount + clientCount) throw new Error(`Needs ${serverCount + clientCount} cores, has ${cores}`);
  const range = (from, count) => Array.from({ length: count }, (_, index) => from + index).join(',');
  const server = range(cores - serverCount, serverCount);
  return { server, client: range(cores - serverCount - clientCount, clientCount) };
}

// A directory for configuration and scripts, removed by `dispose`.
export function temporaryDirectory() {
  const path = mkdtempSync(join(tmpdir(), 'tarnwhisk-bench-'));
  return { path, dispose: () => rmSync(path, { recursive: true, force: true }) };
}

// A TCP port on 127.0.0.1 that was free a moment ago.
export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

// Resolves once `port` accepts connections; rejects after `timeoutMs` or when `child` ends first.
async function waitForPort(port, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null || child.signalCode !== null) throw new Error(`The server ended before listening`);
    if (await accepts(port)) return;
    await sleep(2);
  }
  throw new Error(`Nothing listened on port ${port} within ${timeoutMs} ms`);
}

// Resolves with the first line `child` writes to its standard output.
function firstLine(child, timeoutMs) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`No line within ${timeoutMs} ms`)), timeoutMs);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) {
        clearTimeout(timer);
        resolve(text.slice(0, end));
      }
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`The process ended (${signal ?? code}) before writing a line`));
    });
  });
}

// A running process: its id, and `stop`, which ends it by that id and waits for it.
class Process {
  constructor(child) {
    this.child = child;
  }

  get pid() {
    return this.child.pid;
  }

  // The resident set size in MiB, as the kernel reports it now.
  residentMiB() {
    const status = readFileSync(`/proc/${this.pid}/status`, 'utf8');
    const kib = Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)[1]);
    return kib / 1024;
  }

  async stop() {
    const { child } = this;
    if (child.exitCode !== null || child.signalCode !== null) return;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
    await ended;
    clearTimeout(timer);
  }
}

// A Node script that serves the mocks directory named by `BENCH_MOCKS` from the built package on `BENCH_PORT`, and
// writes its URL once it listens.
export const mocksDirectoryServer = `
const { TarnwhiskServer } = require(${JSON.stringify(join(import.meta.dirname, '../index.js'))});
(async () => {
  const server = new TarnwhiskServer();
  await server.loadMocks(process.env.BENCH_MOCKS);
  console.log(await server.listen(Number(process.env.BENCH_PORT)));
  // Listening does not hold the event loop; this does.
  setInterval(() => {}, 1 << 30);
})();
`;

// The options of a Node process that runs `script` and is ready once it writes a line, with a free port in
// `BENCH_PORT` beside `env`.
export async function nodeServer(script, cores, env = {}, timeoutMs = 15_000) {
  const port = await freePort();
  return {
    command: process.execPath,
    args: ['-e', script],
    cores,
    ready: 'line',
    timeoutMs,
    env: { ...env, BENCH_PORT: `${port}` },
  };
}

// Starts `command` pinned to `cores`. It is ready once it writes a line (`ready: 'line'`, the line is returned as
// `line`) or once `port` accepts connections (`ready: 'port'`).
export async function startProcess({ command, args = [], cores, env = {}, ready, port, timeoutMs = 15_000 }) {
  const child = spawn('taskset', ['-c', cores, command, ...args], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const running = new Process(child);
  try {
    if (ready === 'line') running.line = await firstLine(child, timeoutMs);
    else await waitForPort(port, child, timeoutMs);
  } catch (error) {
    await running.stop();
    throw new Error(`${command} did not start: ${error.message}\n${stderr}`);
  }
  return running;
}

// Runs `work(servers)` with servers started as `startProcess` does, one after the other, and stops them all
// afterwards whatever happens.
export async function withProcesses(optionsList, work) {
  const servers = [];
  try {
    for (const options of optionsList) servers.push(await startProcess(options));
    return await work(servers);
  } finally {
    await Promise.all(servers.map((server) => server.stop()));
  }
}

export const withProcess = (options, work) => withProcesses([options], ([server]) => work(server));

// One GET over a fresh connection: its status and body text.
export function get(url, timeoutMs = 5000) {
  return fetch(url, { signal: AbortSignal.timeout(timeoutMs) }).then(async (response) => ({
    status: response.status,
    headers: Object.fromEntries(response.headers),
    body: await response.text(),
  }));
}

// Throws unless `url` answers 200 with `body` exactly.
export async function expectAnswer(url, body) {
  const answer = await get(url);
  if (answer.status !== 200 || answer.body !== body) {
    throw new Error(`${url} answered ${answer.status} ${JSON.stringify(answer.body)}, not 200 ${JSON.stringify(body)}`);
  }
  return answer;
}

function run(command, args, timeoutMs) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { timeout: timeoutMs, killSignal: 'SIGKILL' }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${command} failed: ${error.message}\n${stderr}`));
      else resolve(stdout);
    });
  });
}

// The requests a second that wrk drives to `url` from `cores`, one thread a core, for `seconds`. A `script` is the
// path of a Lua file that shapes the requests. Any error, timeout or answer other than 2xx fails the run: a server
// that fails fast must not look fast.
export async function wrk({ url, cores, seconds, connections = 64, script }) {
  const threads = cores.split(',').length;
  const args = ['-t', `${threads}`, '-c', `${connections}`, '-d', `${seconds}s`, '--timeout', '2s'];
  if (script !== undefined) args.push('-s', script);
  const report = await run('taskset', ['-c', cores, 'wrk', ...args, url], (seconds + 10) * 1000);
  const failures = /Non-2xx or 3xx responses: \d+|Socket errors: .*/.exec(report);
  if (failures) throw new Error(`wrk on ${url}: ${failures[0]}`);
  const rate = /Requests\/sec:\s+([\d.]+)/.exec(report);
  if (!rate) throw new Error(`wrk printed no rate:\n${report}`);
  return Number(rate[1]);
}

// The best rate of each of `targets` (`wrk` options but the time), measured in alternating rounds after a warm-up of
// each, so that a busy moment of a shared machine falls on every target alike and each is measured hot.
export async function bestRates(targets, { rounds = 3, seconds = 2, warmUpSeconds = 1 } = {}) {
  for (const target of targets) await wrk({ ...target, seconds: warmUpSeconds });
  const best = targets.map(() => 0);
  for (let round = 0; round < rounds; ++round) {
    for (const [index, target] of targets.entries()) {
      best[index] = Math.max(best[index], await wrk({ ...target, seconds }));
    }
  }
  return best;
}

// A wrk script that cycles each thread through `count` paths, `prefix` followed by a number, each thread from a
// starting point of its own.
export function cyclingPaths(prefix, count) {
  return `
local paths = {}
for index = 0, ${count - 1} do paths[index + 1] = "${prefix}" .. index end
local threads = 0
function setup(thread)
  thread:set("first", threads * 4999)
  threads = threads + 1
end
function init()
  position = first % ${count}
end
function request()
  position = (position + 1) % ${count}
  return wrk.format("GET", paths[position + 1])
end
`;
}

// The median of some numbers.
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Whole thousands of requests a second, for the detail lines.
export function perSecond(rate) {
  return `${Math.round(rate / 1000)}k/s`;
}
