// A template mock that answers a path parameter with fake values, against the fixed JSON mock, over 127.0.0.1 in the
// same run: the cost of rendering and of drawing a UUID, a name and an e-mail address on every request.

import { join } from 'node:path';
import { mkdirSync, writeFileSync } from 'node:fs';

import {
  bestRates,
  expectAnswer,
  hasProgram,
  mocksDirectoryServer,
  nodeServer,
  perSecond,
  pinnedCores,
  temporaryDirectory,
  withProcesses,
} from '../harness.mjs';

const WORKERS = 2;
const WRK_THREADS = 4;

const TEMPLATE =
  '{"id": "{{ captures.id }}", "uuid": "{{ uuid() }}", "name": "{{ fake_name() }}", "email": "{{ fake_email() }}"}';

const mocks = [
  { id: 'fixed', match: { url: '/fixed' }, response: { headers: { 'content-type': 'application/json' }, body: { ok: true } } },
  {
    id: 'user',
    match: { url: '/users/:id' },
    response: { headers: { 'content-type': 'application/json' }, template: TEMPLATE },
  },
];

function server(cores, directory) {
  return nodeServer(mocksDirectoryServer, cores, { TARNWHISK_WORKER_THREADS: `${WORKERS}`, BENCH_MOCKS: directory });
}

export default async function fakeTemplate() {
  if (!hasProgram('wrk')) return [];
  const temporary = temporaryDirectory();
  try {
    const cores = pinnedCores(WORKERS, WRK_THREADS);
    const directory = join(temporary.path, 'mocks');
    mkdirSync(directory);
    writeFileSync(join(directory, 'mocks.json'), JSON.stringify({ mocks }));
    return await withProcesses([await server(cores.server, directory)], async ([tarnwhisk]) => {
      await expectAnswer(`${tarnwhisk.line}/fixed`, '{"ok":true}');
      const answer = await (await fetch(`${tarnwhisk.line}/users/42`)).json();
      if (answer.id !== '42' || !/^[0-9a-f-]{36}$/.test(answer.uuid) || !answer.email.includes('@')) {
        throw new Error(`the template mock answered ${JSON.stringify(answer)}`);
      }
      const [fixed, templated] = await bestRates([
        { url: `${tarnwhisk.line}/fixed`, cores: cores.client },
        { url: `${tarnwhisk.line}/users/42`, cores: cores.client },
      ]);
      return [
        {
          name: 'template with a path parameter, UUID, name, e-mail / fixed mock',
          result: templated / fixed,
          atLeast: 0.6,
          detail: `template ${perSecond(templated)}, fixed ${perSecond(fixed)}`,
        },
      ];
    });
  } finally {
    temporary.dispose();
  }
}
