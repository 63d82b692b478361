// Fails when a source includes something that its layer may not see. docs/architecture.md draws the layers.

import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

// Lowest first: a directory may include itself and those before it.
const ORDER = `
  error support
  json yaml record
  runtime net
  jinja graphql
  types fake_data profile type_detector codegen
  core
  template handler schemas config streaming
  engine consolidator server
  services
  addon`.trim().split(/\s+/);

// Third-party headers that only some directories may see.
const CONFINED = [
  { header: /^(napi\.h|node_api|js_native_api)/, to: ['addon'] },
  { header: /^(boost\/(asio|beast)|nghttp2\/|openssl\/)/, to: ['runtime', 'net'] },
];

function objection(layer, bracket, header) {
  if (bracket === '<') {
    const rule = CONFINED.find((confined) => confined.header.test(header));
    return rule && !rule.to.includes(layer) ? `belongs in ${rule.to.join(' or ')}` : undefined;
  }
  const rank = ORDER.indexOf(header.split('/')[0]);
  if (rank < 0) return 'does not begin with a layer';
  return rank > ORDER.indexOf(layer) ? `lies above ${layer}` : undefined;
}

const root = process.argv[2] ?? join(import.meta.dirname, '..');
const sources = ['lib', 'addon']
  .flatMap((top) => readdirSync(join(root, top), { recursive: true }).map((name) => join(root, top, name)))
  .filter((path) => /\.(h|cpp)$/.test(path));

for (const path of sources) {
  const name = relative(root, path);
  const layer = name.replace(/^lib\//, '').split('/')[0];
  for (const [, bracket, header] of readFileSync(path, 'utf8').matchAll(/^\s*#\s*include\s*([<"])([^>"]+)/gm)) {
    const reason = objection(layer, bracket, header);
    if (reason) {
      console.error(`${name}: ${header} ${reason}`);
      process.exitCode = 1;
    }
  }
}
