// Formatting keeps what every mock serves: over a generated corpus of collections (literal and JSON bodies, templates
// with and without tags, block scalars, status shortcuts, stream data, variables and world sections), the mocks loaded
// from the canonical text answer every request as those loaded from the original, but for the white space between
// the tokens of a JSON body, and the canonical text formats to itself.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { packageMain } from './support.mjs';

const { TarnwhiskServer, services } = createRequire(import.meta.url)(packageMain);

// A small seeded generator, so that a failing collection can be found again by its number.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const LITERALS = [
  'a {{1}} b',
  'Dear {{name}},',
  '{#c#}',
  '{# base64 #}SGVsbG8=',
  '  padded text  ',
  'two\nlines\n',
  'Dear {{name}},\n',
  '{"zeta": 1, "alpha": [2, 1], "s": "{{1}}"}',
  '{"b":{"y":1,"x":2},"price":1.50}',
  '[1, 2.50, "\\u00e9"]',
  '42',
  '',
];

const TEMPLATES = [
  '{#base64#}SGVsbG8=',
  '{#  base64 #}SGVsbG8=',
  ' {# base64 #}SGVsbG8=',
  '{# base64 #}SGVsbG8=',
  'Hi {{path}}!',
  '  {{path}}  \n',
  '{#c#}{{ path }}',
  '{"p": "{{path}}", "n": {{ 1 + 1 }}, "z": 0, "a": 1}',
  '[{% for i in [3, 1, 2] %}{{i}}{% if not loop.last %},{% endif %}{% endfor %}]',
  '{{ vars.record | json_encode }}',
  '{{ vars | json_encode }}',
  '{%if query.q%}q={{query.q}}{%else%}none{%endif%}',
  'Hi {{path}}!\n',
  '{%raw%}{{x}}{%endraw%} {{path}}',
  '[{% raw %}{{x}}{% endraw %}, {{ 1 }}]',
  // Closers and openers inside the strings of a tag, and JSON-shaped text whose output is no JSON.
  'a{{"x}}y"}}b',
  '{%set s="%}"%}{{s}}',
  '{{"{{"}}{{"}}"}}',
  "{{'p}}q' ~ \"}}\"}}",
  '{{path|replace(from="/", to="}}")}}',
  '{"s": "{{ "say \\"hi\\"" }}"}',
  '{"s":"{{"x}}y"}}","n":{{ {"a": 1}["a"]}}}',
  '{"a": {{ "x" }}}',
];

const RECORDS = [{ zeta: 1, alpha: 2 }, { b: { y: 1, x: 2 }, a: [3, 1] }, 'text', 7, [{ z: 1, a: 2 }]];

// YAML scalar spellings of a text: quoted, or one of the block styles where the text allows it.
function yamlScalar(text, pick, indent) {
  const pad = ' '.repeat(indent);
  const styles = [() => JSON.stringify(text)];
  const blockable = text !== '' && !/^\s/.test(text) && !/[^\S\n]\n|[^\S\n]$/.test(text);
  if (blockable) {
    const lines = text.replace(/\n$/, '').split('\n');
    const block = (indicator) => `${indicator}\n${lines.map((line) => `${pad}${line}`).join('\n')}`;
    if (text.endsWith('\n') && !text.endsWith('\n\n')) styles.push(() => block('|'));
    if (!text.endsWith('\n')) styles.push(() => block('|-'));
  }
  return styles[Math.floor(pick() * styles.length)]();
}

function pickFrom(list, pick) {
  return list[Math.floor(pick() * list.length)];
}

// One collection in both syntaxes, and the requests that reach each of its mocks.
function collection(number) {
  const pick = random(number);
  const prefix = `/c${number}`;
  const vars = { record: pickFrom(RECORDS, pick), zeta: 'last', alpha: 'first' };
  const mocks = [];
  const yaml = [`vars: ${JSON.stringify(vars)}`];
  if (pick() < 0.3) yaml.push('world:\n  seed: 7');
  yaml.push('mocks:');
  const requests = [];
  const count = 3 + Math.floor(pick() * 4);
  for (let index = 0; index < count; index += 1) {
    const id = `c${number}-m${index}`;
    const path = `${prefix}/m${index}`;
    const form = Math.floor(pick() * 6);
    const mockVars = pick() < 0.3 ? { record: pickFrom(RECORDS, pick) } : undefined;
    const lines = [`  - id: ${id}`, `    match: GET ${path}`];
    if (mockVars) lines.push(`    vars: ${JSON.stringify(mockVars)}`);
    const mock = { id, match: `GET ${path}`, ...(mockVars && { vars: mockVars }) };
    if (form === 0) {
      const body = pickFrom(LITERALS, pick);
      mock.response = { status: 200, body };
      lines.push('    response:', '      status: 200', `      body: ${yamlScalar(body, pick, 8)}`);
    } else if (form === 1) {
      const template = pickFrom(TEMPLATES, pick);
      mock.response = { template };
      lines.push('    response:', `      template: ${yamlScalar(template, pick, 8)}`);
    } else if (form === 2) {
      const text = pickFrom(LITERALS, pick);
      mock.response = text;
      lines.push(`    response: ${yamlScalar(text, pick, 6)}`);
    } else if (form === 3) {
      const [ok, missing] = [pickFrom(LITERALS, pick), pickFrom(LITERALS, pick)];
      mock.response = { 404: missing, 200: ok };
      lines.push('    response:', `      "404": ${yamlScalar(missing, pick, 8)}`, `      "200": ${yamlScalar(ok, pick, 8)}`);
    } else if (form === 4) {
      const json = pickFrom(RECORDS, pick);
      mock.response = { json };
      lines.push('    response:', `      json: ${JSON.stringify(json)}`);
    } else {
      const data = pickFrom(RECORDS, pick);
      mock.sse = { close_after: true, events: [{ event: 'e', data }, { data_template: '{{ vars | json_encode }}' }] };
      lines.push('    sse:', '      close_after: true', '      events:');
      lines.push(`        - { event: e, data: ${JSON.stringify(data)} }`);
      lines.push(`        - { data_template: ${JSON.stringify('{{ vars | json_encode }}')} }`);
    }
    mocks.push(mock);
    yaml.push(...lines);
    requests.push(path, `${path}?q=x`);
  }
  const document = { vars, ...(yaml[1].startsWith('world') && { world: { seed: 7 } }), mocks };
  return { yaml: `${yaml.join('\n')}\n`, json: JSON.stringify(document, null, pick() < 0.5 ? 0 : 3), requests };
}

// Every template once, so that each is served whatever the seeds pick.
function everyTemplate() {
  const mocks = TEMPLATES.map((template, index) => ({ id: `t${index}`, match: `GET /t${index}`, response: { template } }));
  const yaml = mocks.map((mock) => `  - { id: ${mock.id}, match: ${mock.match}, response: { template: ${JSON.stringify(mock.response.template)} } }`);
  return {
    yaml: `mocks:\n${yaml.join('\n')}\n`,
    json: JSON.stringify({ mocks }),
    requests: mocks.map((mock) => mock.match.slice(4)),
  };
}

// White space outside the strings of a JSON text.
function tokens(text) {
  let out = '';
  let inString = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (inString) {
      out += c;
      if (c === '\\') out += text[++i] ?? '';
      else if (c === '"') inString = false;
    } else if (c === '"') {
      out += c;
      inString = true;
    } else if (!/\s/.test(c)) {
      out += c;
    }
  }
  return out;
}

function isJson(text) {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

async function answers(files, requests) {
  const server = new TarnwhiskServer();
  for (const file of files) await server.loadMockFile(file);
  const base = await server.listen();
  try {
    return await Promise.all(
      requests.map(async (path) => {
        const response = await fetch(`${base}${path}`);
        const body = Buffer.from(await response.arrayBuffer()).toString('latin1');
        return { path, status: response.status, type: response.headers.get('content-type'), body };
      }),
    );
  } finally {
    await server.close();
  }
}

test('the canonical text of every collection serves what the collection served, and formats to itself', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'tarnwhisk-formatting-'));
  try {
    const files = [];
    const requests = [];
    for (let number = 0; number <= 60; number += 1) {
      const generated = number === 0 ? everyTemplate() : collection(number);
      requests.push(...generated.requests);
      for (const syntax of ['yaml', 'json']) {
        const text = generated[syntax];
        const canonical = services.formatContent(text, syntax);
        assert.equal(services.formatContent(canonical, syntax), canonical, `collection ${number} (${syntax})`);
        const original = join(folder, `c${number}.${syntax}`);
        const formatted = join(folder, `c${number}.formatted.${syntax}`);
        writeFileSync(original, text);
        writeFileSync(formatted, canonical);
        files.push({ syntax, original, formatted });
      }
    }
    // Each syntax is served by a pair of servers of its own, so the two spellings of one collection never meet.
    for (const syntax of ['yaml', 'json']) {
      const served = files.filter((entry) => entry.syntax === syntax);
      const before = await answers(served.map((entry) => entry.original), requests);
      const after = await answers(served.map((entry) => entry.formatted), requests);
      for (const [index, was] of before.entries()) {
        const now = after[index];
        assert.equal(was.status === 404, false, `${syntax} ${was.path}`);
        assert.equal(now.status, was.status, `${syntax} ${was.path}`);
        assert.equal(now.type, was.type, `${syntax} ${was.path}`);
        const json = was.body !== '' && isJson(was.body) && isJson(now.body);
        const [wasBody, nowBody] = json ? [tokens(was.body), tokens(now.body)] : [was.body, now.body];
        assert.equal(nowBody, wasBody, `${syntax} ${was.path}`);
      }
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
