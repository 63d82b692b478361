// Serves the example project in examples/mocks with hot reload: `npm start`.

import { fileURLToPath } from 'node:url';

import { services } from '../index.mjs';

const mocksDir = fileURLToPath(new URL('./mocks', import.meta.url));
const port = Number(process.env.PORT ?? 3006);
const { url } = await services.serve({ mocksDir, port, watch: true, cors: true, explainUnmatched: true });

console.log(`Tarnwhisk serves ${mocksDir} at ${url}`);
console.log('Edit the files there and the next request sees the change. Try:');
for (const line of [
  `curl ${url}/health`,
  `curl ${url}/api/products/7`,
  `curl ${url}/api/customers/3   (fake values; TARNWHISK_SEED=42 npm start repeats them)`,
  `curl -X POST ${url}/api/products -H 'content-type: application/json' -d '{"name":"Mug"}'`,
  `curl '${url}/api/search?q=tea'`,
  `curl '${url}/api/books?limit=3'   (a seeded world of authors and books; see mocks/library.yaml)`,
  `curl -X POST ${url}/api/authors/<an author id>/books -H 'content-type: application/json' -d '{"title":"Tea"}'`,
  `curl ${url}/api/welcome   (twice)`,
  `curl ${url}/api/nothing   (a 404 that explains the near misses)`,
  `curl '${url}/kitchen/recipes?limit=3&sort=-minutes'   (served from kitchen.openapi.yaml)`,
  `curl ${url}/graphql -H 'content-type: application/json' -d '{"query":"{ writers(first: 2) { edges { node { name articles { title } } } } }"}'`,
]) {
  console.log(`  ${line}`);
}

// A running server does not keep Node's event loop alive by itself; this script has nothing else to wait for.
setInterval(() => {}, 1 << 30);
