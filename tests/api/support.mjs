// What the API tests share: the package under test, folders of files, scripts run in a Node process of their own,
// forced garbage collection, and the check of HAR documents.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import v8 from 'node:v8';
import vm from 'node:vm';

export const packageRoot = fileURLToPath(new URL('../..', import.meta.url));
export const packageMain = fileURLToPath(new URL('../../index.js', import.meta.url));

// A new folder under the system's temporary one, holding `files`: a name (a path below the folder, whose folders are
// made) to its text or bytes, or to null for an empty folder. Its path; the folder is left for the system to clear.
export function makeFolder(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-test-'));
  for (const [name, content] of Object.entries(files)) {
    const file = path.join(folder, name);
    if (content === null) {
      fs.mkdirSync(file, { recursive: true });
    } else {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, content);
    }
  }
  return folder;
}

// Calls `body` with the path of a folder of `files` (as `makeFolder` makes it), and removes the folder once the body
// has ended, however it ended.
export function withFolder(files, body) {
  const folder = makeFolder(files);
  const remove = () => fs.rmSync(folder, { recursive: true, force: true });
  let ended;
  try {
    ended = body(folder);
  } catch (error) {
    remove();
    throw error;
  }
  return Promise.resolve(ended).finally(remove);
}

// Runs `source` as a CommonJS script in a fresh Node process and resolves with how it ended. A process still running
// after `timeoutMs` is killed and reported as hung.
export function runScript(source, { timeoutMs = 30_000, env = {} } = {}) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['-e', source], {
      cwd: packageRoot,
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    let hung = false;
    const timer = setTimeout(() => {
      hung = true;
      child.kill('SIGKILL');
    }, timeoutMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, hung, stdout, stderr });
    });
  });
}

// Forces full collections, with turns of the event loop between them in which finalization callbacks run.
export async function collectGarbage(rounds = 3) {
  v8.setFlagsFromString('--expose-gc');
  const gc = vm.runInNewContext('gc');
  for (let round = 0; round < rounds; round++) {
    gc();
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// What the published HAR 1.2 schema requires of a document: each record's required members (a leading "?" marks an
// optional one) and the kind of each value; members beyond these are left alone, as the schema leaves them.
const HAR_RECORDS = {
  har: { log: 'log' },
  log: { version: 'string', creator: 'creator', entries: ['entry'], '?browser': 'creator', '?pages': ['page'], '?comment': 'string' },
  creator: { name: 'string', version: 'string', '?comment': 'string' },
  page: { startedDateTime: 'dateTime', id: 'string', title: 'string', pageTimings: 'object', '?comment': 'string' },
  entry: {
    startedDateTime: 'dateTime', time: 'duration', request: 'request', response: 'response', cache: 'cache',
    timings: 'timings', '?pageref': 'string', '?serverIPAddress': 'string', '?connection': 'string', '?comment': 'string',
  },
  request: {
    method: 'string', url: 'uri', httpVersion: 'string', cookies: ['cookie'], headers: ['pair'], queryString: ['pair'],
    headersSize: 'integer', bodySize: 'integer', '?postData': 'object', '?comment': 'string',
  },
  response: {
    status: 'integer', statusText: 'string', httpVersion: 'string', cookies: ['cookie'], headers: ['pair'],
    content: 'content', redirectURL: 'string', headersSize: 'integer', bodySize: 'integer', '?comment': 'string',
  },
  pair: { name: 'string', value: 'string', '?comment': 'string' },
  cookie: {
    name: 'string', value: 'string', '?path': 'string', '?domain': 'string', '?expires': 'string',
    '?httpOnly': 'boolean', '?secure': 'boolean', '?comment': 'string',
  },
  content: {
    size: 'integer', mimeType: 'string', '?compression': 'integer', '?text': 'string', '?encoding': 'string',
    '?comment': 'string',
  },
  cache: { '?beforeRequest': 'object', '?afterRequest': 'object', '?comment': 'string' },
  timings: {
    send: 'timing', wait: 'timing', receive: 'timing', '?blocked': 'timing', '?dns': 'timing', '?connect': 'timing',
    '?ssl': 'timing', '?comment': 'string',
  },
};

const HAR_VALUES = {
  string: (value) => typeof value === 'string',
  boolean: (value) => typeof value === 'boolean',
  integer: Number.isInteger,
  duration: (value) => typeof value === 'number' && value >= 0,
  timing: (value) => typeof value === 'number' && value >= -1,
  object: (value) => typeof value === 'object' && value !== null && !Array.isArray(value),
  dateTime: (value) => /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$/.test(value),
  // An absolute URI: a scheme, then printable ASCII that a URI may hold, every "%" starting an escape.
  uri: (value) => /^[A-Za-z][A-Za-z0-9+.-]*:[!#$%&-;=?-Z_a-z~[\]]*$/.test(value) && !/%(?![0-9A-Fa-f]{2})/.test(value),
};

function checkHar(value, kind, where) {
  if (Array.isArray(kind)) {
    assert.ok(Array.isArray(value), `${where} is not an array`);
    value.forEach((element, index) => checkHar(element, kind[0], `${where}[${index}]`));
  } else if (kind in HAR_VALUES) {
    assert.ok(HAR_VALUES[kind](value), `${where} is no ${kind}: ${JSON.stringify(value)}`);
  } else {
    assert.ok(HAR_VALUES.object(value), `${where} is not an object`);
    for (const [key, member] of Object.entries(HAR_RECORDS[kind])) {
      const name = key.replace(/^\?/, '');
      if (key.startsWith('?') && !(name in value)) continue;
      assert.ok(name in value, `${where}.${name} is missing`);
      checkHar(value[name], member, `${where}.${name}`);
    }
  }
}

// Fails, naming the member, where `document` is not what HAR 1.2 requires.
export function checkHarDocument(document) {
  checkHar(document, 'har', 'document');
}

// With one worker thread, in a process of its own that serves the collection file `collection` (which answers
// `GET /ping` with "pong"), asks for `long` on one connection and, 10 ms later, for `/ping` on another. `long` is a
// script expression of `world` giving `{ method, target, body }`. Resolves with the ping's text, whether it was
// answered before the long request, the long request's status and text, and the record counts of `types` afterwards.
export async function askBesideLong(collection, long, types = []) {
  const result = await runScript(`
    const http = require('node:http');
    const { TarnwhiskServer, world } = require(${JSON.stringify(packageMain)});
    const ask = (agent, url, { method = 'GET', body } = {}) => new Promise((resolve, reject) => {
      const headers = body ? { 'content-type': 'application/json' } : {};
      http.request(url, { method, agent, headers }, (answer) => {
        let text = '';
        answer.setEncoding('utf8').on('data', (chunk) => (text += chunk));
        answer.on('end', () => resolve({ status: answer.statusCode, text }));
      }).on('error', reject).end(body);
    });
    (async () => {
      const server = new TarnwhiskServer();
      await server.loadMockFile(${JSON.stringify(collection)});
      const url = await server.listen();
      const [far, near] = [new http.Agent({ keepAlive: true }), new http.Agent({ keepAlive: true })];
      await ask(near, url + '/ping');
      const request = ${long};
      let done = false;
      const long = ask(far, url + request.target, request).then((answer) => ((done = true), answer));
      await new Promise((resolve) => setTimeout(resolve, 10));
      const small = (await ask(near, url + '/ping')).text;
      const answeredFirst = !done;
      const answer = await long;
      const counts = ${JSON.stringify(types)}.map((type) => world.count(type));
      await server.close();
      process.stdout.write(JSON.stringify({ small, answeredFirst, long: answer, counts }), () => process.exit(0));
    })();
  `, { timeoutMs: 120_000, env: { TARNWHISK_WORKER_THREADS: '1' } });
  assert.equal(result.code, 0, result.stderr);
  return JSON.parse(result.stdout);
}
