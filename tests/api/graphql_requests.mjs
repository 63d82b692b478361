// Requests that a client would make of a GraphQL schema it knows only by introspection: every query root field and
// the creating mutations (with `writes`, the updating and deleting ones too, deletes last), each with its required
// arguments, paging where it can, the scalars of every object it reaches, a few levels into connections and related
// objects, and the possible types of interfaces and unions.
//
// `checkAnswer` reads an answer back as a client does: every non-null position holds a value of its declared type.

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
