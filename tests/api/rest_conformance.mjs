// Serves one OpenAPI document and checks every GET operation against what it declares: the success status, and a
// body that validates against the declared schema in its types, required members and enums. The function runs as the
// source of a script of its own (the world is process-wide), so it requires what it uses itself.
export async function conformance(document, packageMain) {
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const Ajv = require('ajv');
  const { services, world } = require(packageMain);
  const { isDeepStrictEqual } = require('node:util');

  const text = fs.readFileSync(document, 'utf8');
  const api = JSON.parse(text);
  // Only what a typed client relies on: types, required members, enums and the shapes that hold them.
  const kept = new Set(['type', 'properties', 'items', 'required', 'enum', 'nullable', 'allOf', 'anyOf', 'oneOf',
    'additionalProperties', '$ref']);
  const strip = (schema) => {
    if (Array.isArray(schema)) return schema.map(strip);
    if (!schema || typeof schema !== 'object') return schema;
    const out = {};
    for (const [key, value] of Object.entries(schema)) {
      if (!kept.has(key)) continue;
      if (key === '$ref') out.$ref = value.replace(/^#\/components\/schemas\//, 'urn:tarnwhisk:api#/definitions/');
      else if (key === 'properties') out.properties = Object.fromEntries(Object.entries(value).map(([name, member]) => [name, strip(member)]));
      // A value that fits two alternatives of a one-of is still of a declared type.
      else if (key === 'oneOf') out.anyOf = strip(value);
      else if (key === 'additionalProperties') { if (typeof value === 'object') out.additionalProperties = strip(value); }
      else out[key] = strip(value);
    }
    // A nullable enumeration takes null too, as typed clients read it.
    if (out.nullable && out.enum && !out.enum.includes(null)) out.enum = [...out.enum, null];
    // A nullable schema without a type of its own (a reference, a composition) also takes null.
    if (out.nullable && !out.type) {
      delete out.nullable;
      return { anyOf: [{ type: 'null' }, out] };
    }
    return out;
  };
  const ajv = new Ajv({ strict: false, allErrors: false, validateFormats: false });
  ajv.addSchema({ $id: 'urn:tarnwhisk:api', definitions: Object.fromEntries(Object.entries(api.components?.schemas ?? {}).map(([name, schema]) => [name, strip(schema)])) });
  const resolve = (node) => {
    while (node && node.$ref) node = node.$ref.split('/').slice(1).reduce((at, part) => at[part.replace(/~1/g, '/').replace(/~0/g, '~')], api);
    return node;
  };
  const fill = (parameter) => {
    const schema = resolve(parameter.schema) ?? {};
    if (schema.enum) return String(schema.enum[0]);
    if (schema.type === 'boolean') return 'true';
    return '1';
  };

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-conformance-'));
  fs.writeFileSync(path.join(dir, 'api.openapi.json'), text);
  fs.writeFileSync(path.join(dir, 'api.yaml'),
    'world: { seed: 3, count: 5, schemas: [api.openapi.json] }\nmocks:\n  - { id: api, match: { url: /base }, serve: rest }\n');
  const { url } = await services.serve({ port: 0, mocksDir: dir });
  const results = [];
  for (const [route, item] of Object.entries(api.paths ?? {})) {
    const operation = item?.get;
    if (!operation) continue;
    const parameters = [...(item.parameters ?? []), ...(operation.parameters ?? [])].map(resolve);
    let filled = route;
    const query = new URLSearchParams();
    for (const parameter of parameters) {
      if (parameter.in === 'path') filled = filled.replace(`{${parameter.name}}`, encodeURIComponent(fill(parameter)));
      else if (parameter.in === 'query' && parameter.required) query.set(parameter.name, fill(parameter));
    }
    const codes = Object.keys(operation.responses ?? {}).filter((code) => /^2/.test(code)).sort();
    const code = codes.find((c) => /^\d+$/.test(c));
    const expected = code ? Number(code) : 200;
    const declared = resolve(operation.responses?.[code ?? codes[0]]);
    const media = Object.entries(declared?.content ?? {}).find(([type]) => /json/.test(type));
    const search = query.size ? `?${query}` : '';
    let response = await fetch(`${url}/base${filled}${search}`);
    let body = await response.text();
    // A client names records that exist: a path that names none is asked again with the key of a record of the type
    // in one of its parameters.
    const missing = response.status === 404 ? /^no (\S+) with key/.exec(JSON.parse(body).error?.message ?? '') : null;
    const record = missing ? world.list(missing[1], { limit: 1 }).records[0] : undefined;
    const key = record && Object.values(record).find((value) =>
      ['string', 'number'].includes(typeof value) && isDeepStrictEqual(world.get(missing[1], String(value)), record));
    const names = parameters.filter((parameter) => parameter.in === 'path').map((parameter) => parameter.name).reverse();
    for (const name of key === undefined ? [] : names) {
      const again = route.replace(/\{([^}]*)\}/g, (_, param) =>
        encodeURIComponent(param === name ? String(key) : fill(parameters.find((parameter) => parameter.name === param) ?? {})));
      response = await fetch(`${url}/base${again}${search}`);
      body = await response.text();
      if (response.status !== 404) break;
    }
    const result = { route, operationId: operation.operationId, status: response.status, expected, mock: response.headers.get('x-mock-id') ?? '' };
    if (response.status !== expected) result.problem = `status ${response.status}, declared ${expected}: ${body.slice(0, 160)}`;
    else if (media?.[1]?.schema && expected !== 204) {
      let value;
      try { value = JSON.parse(body); } catch { result.problem = `no JSON: ${body.slice(0, 160)}`; }
      if (!result.problem) {
        const validate = ajv.compile(strip(media[1].schema));
        if (!validate(value)) {
          const [error] = validate.errors;
          result.problem = `${error.instancePath || '/'} ${error.message} ${JSON.stringify(error.params)}`;
        }
      }
    }
    results.push(result);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return results;
}
