// Requests that a client would make of a GraphQL schema it knows only by introspection: every query root field and
// the creating mutations (with `writes`, the updating and deleting ones too, deletes last), each with its required
// arguments, paging where it can, the scalars of every object it reaches, a few levels into connections and related
// objects, and the possible types of interfaces and unions.
//
// `checkAnswer` reads an answer back as a client does: every non-null position holds a value of its declared type.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const PAGING = ['edges', 'node', 'nodes', 'pageInfo'];

// Each request with whether it names a record by a required ID argument; `ids` maps a type name to the ids seen of
// it, so that those requests name records that exist.
export function requestsFor(graphql, schema, { ids = new Map(), depth = 2, mutations = 20, writes = false } = {}) {
  const { getNamedType, isAbstractType, isEnumType, isInputObjectType, isLeafType, isListType, isNonNullType } = graphql;

  const literal = (type, owner) => {
    if (isNonNullType(type)) return literal(type.ofType, owner);
    if (isListType(type)) return `[${literal(type.ofType, owner)}]`;
    if (isEnumType(type)) return type.getValues()[0].name;
    if (isInputObjectType(type)) {
      const required = Object.values(type.getFields()).filter((field) => isNonNullType(field.type) && field.defaultValue === undefined);
      return `{ ${required.map((field) => `${field.name}: ${literal(field.type)}`).join(', ')} }`;
    }
    if (type.name === 'ID') return JSON.stringify(idOf(owner));
    return { Int: '1', Float: '1.5', Boolean: 'true' }[type.name] ?? '"1"';
  };
  const idOf = (owner) => seenId(graphql, schema, ids, owner);
  const required = (field) => field.args.filter((argument) => isNonNullType(argument.type) && argument.defaultValue === undefined);
  const argumentsOf = (field) => {
    const owner = getNamedType(field.type).name;
    const given = required(field).map((argument) => `${argument.name}: ${literal(argument.type, owner)}`);
    if (field.args.some((argument) => argument.name === 'first' && !isNonNullType(argument.type))) given.push('first: 2');
    return given.length > 0 ? `(${given.join(', ')})` : '';
  };
  // Inside a fragment every field takes an alias of its type, so that two fragments never ask one name for two types.
  const selection = (type, levels, fragment) => {
    const named = getNamedType(type);
    if (isLeafType(named)) return '';
    if (isAbstractType(named)) {
      const fragments = schema
        .getPossibleTypes(named)
        .slice(0, 2)
        .map((possible) => `... on ${possible.name} ${selection(possible, levels - 1, possible.name)}`);
      return `{ __typename ${fragments.join(' ')} }`;
    }
    const fields = Object.values(named.getFields());
    const leaves = fields.filter((field) => isLeafType(getNamedType(field.type))).slice(0, 10);
    const objects = levels > 0
      ? fields
          .filter((field) => !isLeafType(getNamedType(field.type)))
          .sort((a, b) => PAGING.includes(b.name) - PAGING.includes(a.name))
          .slice(0, 3)
      : [];
    const parts = [...leaves, ...objects].map((field) => {
      const alias = fragment ? `${fragment}_${field.name}: ` : '';
      return `${alias}${field.name}${argumentsOf(field)} ${selection(field.type, levels - 1)}`;
    });
    return `{ __typename ${parts.join(' ')} }`;
  };
  const root = (keyword, field) => ({
    request: `${keyword} { ${field.name}${argumentsOf(field)} ${selection(field.type, depth)} }`,
    keyed: required(field).some((argument) => getNamedType(argument.type).name === 'ID'),
  });

  const queries = Object.values(schema.getQueryType().getFields()).map((field) => root('query', field));
  const mutationsNamed = (verbs) => Object.values(schema.getMutationType()?.getFields() ?? {})
    .filter((field) => verbs.test(field.name))
    .slice(0, mutations)
    .map((field) => root('mutation', field));
  const creates = mutationsNamed(/^(create|add|new|insert)/i);
  if (!writes) return [...queries, ...creates];
  return [...queries, ...creates, ...mutationsNamed(/^(update|edit|patch)/i), ...mutationsNamed(/^(delete|remove|destroy)/i)];
}

// An id seen of the type, or of one of the types an interface or a union stands for; "1" when none was.
export function seenId(graphql, schema, ids, owner) {
  const type = schema.getType(owner);
  const names = type && graphql.isAbstractType(type) ? schema.getPossibleTypes(type).map(String) : [owner];
  return names.map((name) => ids.get(name)?.[0]).find((id) => id !== undefined) ?? '1';
}

// The ids of the records an answer holds, by type.
export function collectIds(value, ids) {
  if (Array.isArray(value)) {
    for (const item of value) collectIds(item, ids);
  } else if (value && typeof value === 'object') {
    const type = value.__typename;
    const id = value.id ?? value[`${type}_id`];
    if (type && typeof id === 'string') ids.set(type, [...(ids.get(type) ?? []), id]);
    for (const member of Object.values(value)) collectIds(member, ids);
  }
  return ids;
}

// Runs the request on the client's own schema over the answer's data: the resolvers read the answer back, and the
// client's completion refuses a null in a non-null place, a value of another scalar or enum, or an object whose
// `__typename` the field's type does not stand for.
export function checkAnswer(graphql, schema, request, data) {
  const result = graphql.executeSync({
    schema,
    document: graphql.parse(request),
    rootValue: data,
    fieldResolver: (source, _arguments, _context, info) => source?.[info.path.key],
  });
  return (result.errors ?? []).map((error) => error.message);
}

// `count` random requests of a schema, drawn from `seed`: each asks one root field (a query, or with `mutations` a
// mutation in one draw of three) and nests 2 to `depth` levels below it, picking some fields of each object, filling
// the required arguments and some of the others, and spreading fragments on the possible types of interfaces and
// unions. Each is valid to graphql-js, or this throws. An `ID` takes one of `ids` seen of its type when there is one.
export function randomRequests(graphql, schema, { seed = 1, count = 100, depth = 4, ids = new Map(), mutations = false } = {}) {
  const { getNamedType, isAbstractType, isEnumType, isInputObjectType, isLeafType, isListType, isNonNullType } = graphql;
  let state = seed >>> 0;
  const random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
  const below = (n) => Math.floor(random() * n);
  const pick = (items) => items[below(items.length)];
  const some = (items, most) => {
    const pool = [...items];
    const taken = [];
    for (let n = 1 + below(Math.min(most, pool.length)); n > 0; n--) taken.push(...pool.splice(below(pool.length), 1));
    return taken;
  };

  // A value named like a key (`id`, `issueId`, `ids`) is one seen of the type its name or its field names.
  const keyOf = (name, owner) => {
    const named = /^(.+?)Ids?$/.exec(name)?.[1];
    const type = named && Object.keys(schema.getTypeMap()).find((type) => type.toLowerCase() === named.toLowerCase());
    const id = type ? seenId(graphql, schema, ids, type) : '1';
    return id !== '1' ? id : seenId(graphql, schema, ids, owner);
  };
  const literal = (type, owner, name, levels = 3) => {
    if (isNonNullType(type)) return literal(type.ofType, owner, name, levels);
    if (isListType(type)) return `[${literal(type.ofType, owner, name, levels)}]`;
    if (isEnumType(type)) return pick(type.getValues()).name;
    if (isInputObjectType(type)) {
      const fields = Object.values(type.getFields());
      const given = fields.filter((field) => (isNonNullType(field.type) && field.defaultValue === undefined) ||
        (levels > 0 && random() < 0.2));
      return `{ ${given.map((field) => `${field.name}: ${literal(field.type, owner, field.name, levels - 1)}`).join(', ')} }`;
    }
    if (type.name === 'ID' || (/(^id|Ids?)$/.test(name) && !['Int', 'Float', 'Boolean'].includes(type.name))) {
      return JSON.stringify(keyOf(name, owner));
    }
    return { Int: String(1 + below(5)), Float: '1.5', Boolean: pick(['true', 'false']) }[type.name] ?? '"1"';
  };
  // Cursors name no record of a random request, so they are left out.
  const argumentsOf = (field) => {
    const owner = getNamedType(field.type).name;
    const given = field.args.filter((argument) => (isNonNullType(argument.type) && argument.defaultValue === undefined) ||
      (!['after', 'before'].includes(argument.name) && random() < 0.25));
    const written = given.map((argument) => `${argument.name}: ${literal(argument.type, owner, argument.name)}`);
    return written.length > 0 ? `(${written.join(', ')})` : '';
  };
  // Inside a fragment every field takes an alias of its type, so that two fragments never ask one name for two types.
  const selection = (type, levels, fragment = '') => {
    const named = getNamedType(type);
    if (isLeafType(named)) return '';
    if (isAbstractType(named)) {
      const possible = schema.getPossibleTypes(named);
      const spread = levels > 0 && possible.length > 0 ? some(possible, 2) : [];
      const fragments = spread.map((member) => `... on ${member.name} ${selection(member, levels - 1, member.name)}`);
      return `{ __typename ${fragments.join(' ')} }`;
    }
    const fields = Object.values(named.getFields());
    const objects = fields.filter((field) => !isLeafType(getNamedType(field.type)));
    const leaves = fields.filter((field) => isLeafType(getNamedType(field.type)));
    const chosen = [...(leaves.length > 0 ? some(leaves, 4) : []), ...(levels > 0 && objects.length > 0 ? some(objects, 3) : [])];
    const parts = chosen.map((field) => {
      const alias = fragment ? `${fragment}_${field.name}: ` : '';
      return `${alias}${field.name}${argumentsOf(field)} ${selection(field.type, levels - 1)}`;
    });
    return `{ __typename ${parts.join(' ')} }`;
  };

  const queries = Object.values(schema.getQueryType().getFields());
  const writes = mutations ? Object.values(schema.getMutationType()?.getFields() ?? {}) : [];
  const requests = [];
  while (requests.length < count) {
    const mutation = writes.length > 0 && below(3) === 0;
    const field = pick(mutation ? writes : queries);
    const request = `${mutation ? 'mutation' : 'query'} { ${field.name}${argumentsOf(field)} ${selection(field.type, 1 + below(depth - 1))} }`;
    const errors = graphql.validate(schema, graphql.parse(request));
    if (errors.length > 0) throw new Error(`${request}: ${errors.map(String).join('; ')}`);
    requests.push(request);
  }
  return requests;
}

// Serves `schema` with the `world` settings from a collection of its own, in this process (the world is the
// process's): `ask(query)` posts a request with a credential and reads its answer, `close()` stops serving.
export async function serveSchema(TarnwhiskServer, schema, world) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwhisk-graphql-client-'));
  fs.writeFileSync(path.join(dir, 'api.yaml'),
    `world: ${JSON.stringify({ ...world, schemas: [schema] })}\nmocks: [{ id: api, match: { url: /graphql }, serve: graphql }]\n`);
  const server = new TarnwhiskServer();
  await server.loadMockFile(path.join(dir, 'api.yaml'));
  const url = `${await server.listen()}/graphql`;
  const ask = async (query) => (await fetch(url, {
    method: 'POST', headers: { 'content-type': 'application/json', authorization: 'bearer t' },
    body: JSON.stringify({ query }),
  })).json();
  const close = async () => {
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { ask, close };
}
