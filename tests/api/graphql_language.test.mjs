// The GraphQL language library, through the probe module, judged by the reference implementation in the `graphql`
// package: the same verdict on requests, the same data from the same root value, and an introspection result
// that it accepts.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import * as reference from 'graphql';

import { packageRoot } from './support.mjs';

const probePath = `${packageRoot}build/${process.env.TARNWHISK_BUILD ?? 'release'}/tarnwhisk_probe.node`;
const skip = existsSync(probePath) ? false : `${probePath} is not built (target addon_probe)`;
const probe = skip ? {} : createRequire(import.meta.url)(probePath);

const sdl = `
"""The shop"""
schema { query: Query mutation: Mutation }
type Query {
  node(id: ID!): Node
  user(id: ID!): User
  users(first: Int, filter: Filter): [User!]!
  search(text: String!): [Result!]
  color(favourite: Color = RED): Color
  echo(value: Json, list: [Int!], float: Float, id: ID): String
  dog: Dog
}
type Mutation { rename(id: ID!, name: String!): User }
interface Node { id: ID! }
interface Pet { name: String! }
type User implements Node { id: ID! name: String! @deprecated(reason: "use label") label: String friends: [User] pet: Pet }
type Dog implements Pet & Node { id: ID! name: String! barks: Boolean nickname: String }
type Cat implements Pet { name: String! meows: Boolean nickname: Int }
union Result = User | Dog
enum Color { RED GREEN BLUE }
input Filter { color: Color, minAge: Int! = 0, name: String, inner: Filter }
scalar Json
directive @cached(seconds: Int!) repeatable on FIELD | QUERY
`;

// Each request is valid or not for both implementations alike.
const requests = [
  '{ users { id name } }',
  'query { user(id: "1") { ...U } } fragment U on User { id friends { id } }',
  'query Q($id: ID!) { user(id: $id) { id } }',
  'query Q($id: ID) { user(id: $id) { id } }',
  'query Q($id: ID = "x") { user(id: $id) { id } }',
  'query Q($n: Int) { users(first: $n) { id } }',
  'query Q($n: String) { users(first: $n) { id } }',
  'query Q($f: Filter) { users(filter: $f) { id } }',
  'query Q($c: Color) { users(filter: { color: $c, minAge: 3 }) { id } }',
  'query Q($c: Color!) { users(filter: { color: $c }) { id } }',
  'query Q($a: Int) { users { id } }',
  '{ users(first: $n) { id } }',
  'query A { users { id } } query A { users { id } }',
  '{ users { id } } query B { users { id } }',
  'query A { users { id } } query B { users { name } }',
  '{ users { nope } }',
  '{ users }',
  '{ users { id { x } } }',
  '{ search(text: "a") { __typename } }',
  '{ search(text: "a") { id } }',
  '{ search(text: "a") { ... on User { id } ... on Dog { name } } }',
  '{ search(text: "a") { ... on Cat { name } } }',
  '{ dog { ... on Pet { name } ... on Node { id } } }',
  '{ dog { ...C } } fragment C on Cat { meows }',
  '{ user(id: 1) { pet { ... on Dog { barks } ... on Cat { meows } } } }',
  '{ user(id: 1) { pet { ... on Dog { nickname } ... on Cat { nickname } } } }',
  '{ user(id: 1) { pet { ... on Dog { n: nickname } ... on Cat { n: meows } } } }',
  '{ user(id: 1) { id id } }',
  '{ user(id: 1) { x: id x: label } }',
  '{ user(id: 1) { friends { id } friends { label } } }',
  '{ a: user(id: 1) { id } a: user(id: 2) { id } }',
  '{ users(first: 1) { id } users(first: 1) { label } }',
  '{ user { id } }',
  '{ user(id: 1, id: 2) { id } }',
  '{ user(id: 1, nope: 2) { id } }',
  '{ users(first: 2147483648) { id } }',
  '{ users(first: 2147483647) { id } }',
  '{ users(first: 1.5) { id } }',
  '{ users(first: null) { id } }',
  '{ user(id: null) { id } }',
  '{ users(filter: { color: RED }) { id } }',
  '{ users(filter: { color: "RED" }) { id } }',
  '{ users(filter: { color: PINK }) { id } }',
  '{ users(filter: { nope: 1 }) { id } }',
  '{ users(filter: { name: "a", name: "b" }) { id } }',
  '{ users(filter: { inner: { inner: { minAge: 1 } } }) { id } }',
  '{ color(favourite: GREEN) }',
  '{ color(favourite: true) }',
  '{ echo(value: { any: [1, "x", { deep: null }] }) }',
  '{ echo(list: 1) }',
  '{ echo(list: [1, null]) }',
  '{ echo(float: 1) }',
  '{ echo(id: 7) }',
  '{ echo(id: 7.5) }',
  '{ users { ...F } }',
  '{ users { id } } fragment F on User { id }',
  '{ users { ...A } } fragment A on User { ...B } fragment B on User { ...A }',
  '{ users { ...A } } fragment A on Nope { id }',
  '{ users { ...A } } fragment A on Color { id }',
  '{ users { ...A } } fragment A on User { id } fragment A on User { id }',
  '{ users { ... on Dog { name } } }',
  '{ users { id @skip(if: true) name @include(if: false) } }',
  '{ users { id @skip(if: true) @skip(if: false) } }',
  '{ users @cached(seconds: 1) @cached(seconds: 2) { id } }',
  'query @cached(seconds: 1) { users { id } }',
  'query @skip(if: true) { users { id } }',
  '{ users { id @nope } }',
  '{ users { id @skip } }',
  'query Q($b: Boolean!) { users { id @include(if: $b) } }',
  'query Q($b: Boolean) { users { id @include(if: $b) } }',
  'query Q($id: ID!) { ...R } fragment R on Query { user(id: $id) { id } }',
  'query Q { ...R } fragment R on Query { user(id: $id) { id } }',
  'query Q($u: User) { users { id } }',
  'query Q($a: Int, $a: Int) { users(first: $a) { id } }',
  'query Q($n: [Int!]) { echo(list: $n) }',
  'query Q($n: Int!) { echo(list: $n) }',
  'query Q($n: [Int]) { echo(list: $n) }',
  'query Q($n: Int = "x") { users(first: $n) { id } }',
  'mutation { rename(id: 1, name: "x") { id } }',
  'subscription { users { id } }',
  '{ __schema { types { name } } __type(name: "User") { fields { name } } }',
  '{ users { __schema { types { name } } } }',
  '{ __typename users { __typename } }',
  '{ node(id: 1) { id ... on User { label } ... on Dog { barks } } }',
  '{ ...Q } fragment Q on Query { __typename }',
  '{ users { ... { id } ... @include(if: true) { name } } }',
];

// Variables in nested positions, defaults, abstract types within each other, and merging through them.
const positionsSdl = `
type Query { node(id: ID!): Node user(id: ID!, opts: Opts): User users(ids: [ID!]!, first: Int = 3): [User] search: [Result] pet: Pet x(a: [[Int]], b: [Int!]!, c: Opts!, d: Boolean = true): Int }
interface Node { id: ID! }
interface Pet implements Node { id: ID! name: String }
type User implements Node { id: ID! name: String pet: Pet size(unit: Unit = CM): Float }
type Dog implements Pet & Node { id: ID! name: String bark(loud: Boolean): String }
type Cat implements Pet & Node { id: ID! name: String }
union Result = User | Dog
enum Unit { CM IN }
input Opts { deep: Opts, list: [Int!], unit: Unit! = CM, req: String! }
`;

const positions = [
 'query($a: [Int]) { x(a: [$a], b: [], c: {req: "x"}) }',
 'query($a: Int) { x(a: [[$a]], b: [1], c: {req: "x"}) }',
 'query($a: Int) { x(a: $a, b: 1, c: {req: "x"}) }',
 'query($b: Int) { x(b: [$b], c: {req: "x"}) }',
 'query($b: Int = 1) { x(b: [$b], c: {req: "x"}) }',
 'query($b: Int!) { x(b: $b, c: {req: "x"}) }',
 'query($b: [Int]) { x(b: $b, c: {req: "x"}) }',
 'query($r: String) { x(b: 1, c: {req: $r}) }',
 'query($u: Unit) { x(b: 1, c: {req: "x", unit: $u}) }',
 'query($d: Boolean) { x(b: 1, c: {req: "x"}, d: $d) }',
 '{ x(b: 1, c: {req: "x", deep: {req: "y", list: [1, 2]}}) }',
 '{ x(b: 1, c: {req: "x", deep: {list: [1]}}) }',
 '{ x(b: 1, c: {req: "x", unit: null}) }',
 '{ x(b: [null], c: {req: "x"}) }',
 '{ x(b: 1, c: {req: "x"}, d: null) }',
 '{ pet { ... on Node { id } ... on Result { __typename } } }',
 '{ search { ... on Pet { name } } }',
 '{ search { ... on Node { id } } }',
 '{ search { ... on Cat { name } } }',
 '{ node(id: 1) { ... on Result { __typename } } }',
 '{ pet { ... on Dog { bark(loud: true) } ... on Dog { bark(loud: false) } } }',
 '{ pet { ... on Dog { bark(loud: true) } ... on Cat { bark: name } } }',
 '{ pet { ... on Dog { n: name } ... on Pet { n: id } } }',
 'query($l: Boolean) { pet { ... on Dog { bark(loud: $l) } ... on Dog { bark(loud: $l) } } }',
 'query($l: Boolean, $m: Boolean) { pet { ... on Dog { bark(loud: $l) } ... on Dog { bark(loud: $m) } } }',
 '{ user(id: 1) { size size(unit: CM) } }',
 '{ user(id: 1) { size(unit: IN) size(unit: IN) } }',
 '{ user(id: 1) { pet { name } pet { id } } u: user(id: 1) { id } }',
 '{ user(id: 1) { pet { ... on Dog { x: name } } pet { ... on Cat { x: id } } } }',
 '{ user(id: 1) { pet { ... on Dog { x: name } } pet { ... on Dog { x: id } } } }',
 '{ users(ids: 1) { id } }',
 '{ users(ids: [1, "2"]) { id } }',
 '{ users(ids: []) { id } }',
 '{ users(ids: null) { id } }',
 'query Q($o: Opts) { user(id: 1, opts: $o) { id } }',
 'query Q($o: Opts = {req: "x"}) { user(id: 1, opts: $o) { id } }',
 'query Q($o: Opts = {}) { user(id: 1, opts: $o) { id } }',
 'query Q($o: Opts = {req: $x}) { user(id: 1, opts: $o) { id } }',
 'query Q($i: ID! = 1) { user(id: $i) { id } }',
 'query Q($i: ID = null) { user(id: $i) { id } }',
 'query Q($i: Node) { user(id: 1) { id } }',
 'query Q($i: [[ID!]!]) { users(ids: $i) { id } }',
 'query Q @skip(if: true) { pet { id } }',
 'query Q($i: ID @skip(if: true)) { user(id: $i) { id } }',
 '{ ...A ...A } fragment A on Query { pet { id } }',
 '{ pet { ...A } } fragment A on Dog { ...B } fragment B on Pet { ...A }',
 '{ pet { ...A } } fragment A on Dog { name } fragment A on Cat { name }',
 '{ pet { ... on Unit { x } } }',
 '{ pet { ... on Nope { x } } }',
 '{ __type { name } }',
 '{ __type(name: 1) { name } }',
 '{ __schema { types { name } queryType { name fields { name } } } }',
 '{ pet { __typename __schema { types { name } } } }',
 '{ x(b: 1, c: {req: "x"}) @include(if: $v) }',
 'query($v: Boolean) { ...F } fragment F on Query { x(b: 1, c: {req: "x"}) @include(if: $v) }',
 'query($v: Boolean!) { ...F } query B { ...F } fragment F on Query { x(b: 1, c: {req: "x"}) @include(if: $v) }',
];

const syntax = [
  '{ users { id }',
  '{ users(first: 01) { id } }',
  '{ users(first: 1.) { id } }',
  '{ users(first: 1a) { id } }',
  'type Query { a: Int }',
  '{ echo(value: "\\uD800") }',
  '{ echo(value: "bad \\q") }',
  'fragment on on User { id }',
  '',
  '{ }',
];

function ours(query, schemaText = sdl) {
  try {
    return { valid: probe.graphqlValidate(schemaText, query).length === 0, syntax: false };
  } catch {
    return { valid: false, syntax: true };
  }
}

function theirs(schema, query) {
  let document;
  try {
    document = reference.parse(query);
  } catch {
    return { valid: false, syntax: true };
  }
  const errors = reference.validate(schema, document);
  // The reference leaves an operation type that the schema lacks to execution; we refuse it in validation.
  const served = document.definitions.every((definition) => definition.kind !== 'OperationDefinition' || definition.operation !== 'subscription');
  return { valid: errors.length === 0 && served, syntax: false };
}

test('requests are valid or invalid as the reference judges them', { skip }, () => {
  const schema = reference.buildSchema(sdl);
  const disagreements = [];
  for (const query of [...requests, ...syntax]) {
    const [mine, judge] = [ours(query), theirs(schema, query)];
    // A type definition in a request is refused by our parser and by the reference's validation.
    if (mine.valid !== judge.valid) disagreements.push({ query, mine, judge });
    else if (mine.syntax !== judge.syntax && !query.startsWith('type ')) disagreements.push({ query, mine, judge });
  }
  const positionsSchema = reference.buildSchema(positionsSdl);
  for (const query of positions) {
    const [mine, judge] = [ours(query, positionsSdl), theirs(positionsSchema, query)];
    if (mine.valid !== judge.valid) disagreements.push({ query, mine, judge });
  }
  assert.deepEqual(disagreements, []);
  const verdicts = [...requests, ...positions].map((query) => ours(query, requests.includes(query) ? sdl : positionsSdl).valid);
  assert.ok(verdicts.includes(true) && verdicts.includes(false));
});

const root = {
  users: [
    { id: '1', name: 'Ada', label: 'a', friends: [{ id: '2', name: 'Bo' }, null], pet: { __typename: 'Dog', name: 'Rex', barks: true } },
    { id: '2', name: null, label: 'b', friends: null, pet: { __typename: 'Cat', name: 'Tom', meows: false } },
  ],
  user: { id: '1', name: 'Ada', label: 'a', friends: [{ id: '3', name: 'Cy' }] },
  search: [{ __typename: 'User', id: '1', name: 'Ada' }, { __typename: 'Dog', id: 'd', name: 'Rex', barks: false }],
  color: 'GREEN',
  dog: { id: 'd', name: 'Rex', barks: true },
  node: { __typename: 'Cat', name: 'x' },
};

// Data and error paths of one request on the same root value.
function compareExecution(schema, query, variables) {
  const mine = probe.graphqlExecute(sdl, query, variables ?? null, null, root);
  const judge = reference.graphqlSync({ schema, source: query, rootValue: root, variableValues: variables });
  const paths = (errors) => (errors ?? []).map((error) => JSON.stringify(error.path ?? null)).sort();
  assert.deepEqual(mine.data, JSON.parse(JSON.stringify(judge.data ?? null)), query);
  assert.deepEqual(paths(mine.errors), paths(JSON.parse(JSON.stringify(judge.errors ?? []))), query);
  return mine;
}

test('execution gives the data and error paths of the reference on the same values', { skip }, () => {
  const schema = reference.buildSchema(sdl);
  const cases = [
    ['{ users { id label } }'],
    ['{ b: users { label, a: id } a: dog { name } }'],
    ['{ users { id name } }'],
    ['{ users { friends { id name } } }'],
    ['{ user(id: 1) { friends { id } } }'],
    ['{ users { pet { __typename name ... on Dog { barks } ... on Cat { meows } } } }'],
    ['{ search(text: "a") { __typename ... on User { id } ...D } } fragment D on Dog { barks name }'],
    ['{ node(id: 1) { id } }'],
    ['{ dog { barks } color }'],
    ['query Q($s: Boolean!) { users { id @skip(if: $s) label @include(if: $s) } }', { s: true }],
    ['query Q($s: Boolean!) { users { id @skip(if: $s) label @include(if: $s) } }', { s: false }],
    ['{ users { ...A ...A id } } fragment A on User { label id }'],
    ['{ __typename dog { __typename } }'],
    ['{ __type(name: "Color") { kind name enumValues { name } } nope: __type(name: "Nope") { name } }'],
    ['query Q($id: ID!) { user(id: $id) { id } }', { id: 5 }],
  ];
  for (const [query, variables] of cases) compareExecution(schema, query, variables);
});

test('request errors answer null data and errors without a path', { skip }, () => {
  const cases = [
    ['{ users { id', /Syntax error/, undefined, true],
    ['query A { users { id } } query B { dog { name } }', /operation name/],
    ['query Q($id: ID!) { user(id: $id) { id } }', /\$id/],
    ['query Q($f: Filter!) { users(filter: $f) { id } }', /minAge|nope/, { f: { nope: 1 } }],
    ['query Q($c: Color!) { color(favourite: $c) }', /Color/, { c: 'PINK' }],
    ['{ nope }', /nope/, undefined, true],
  ];
  for (const [query, message, variables, located] of cases) {
    const answer = probe.graphqlExecute(sdl, query, variables ?? null, null, root);
    assert.equal(answer.data, null, query);
    assert.equal(answer.errors.length, 1, query);
    assert.match(answer.errors[0].message, message);
    assert.equal(answer.errors[0].path, undefined);
    if (located) assert.ok(answer.errors[0].locations[0].line >= 1);
  }
  // A variable that does not fit is placed at its definition.
  const badVariable = probe.graphqlExecute(sdl, 'query Q($n: Int) { users(first: $n) { id } }', { n: 'x' }, null, root);
  assert.deepEqual(badVariable.errors[0].locations, [{ line: 1, column: 9 }]);
  const named = probe.graphqlExecute(sdl, 'query A { dog { name } } query B { color }', null, 'B', root);
  assert.deepEqual(named, { data: { color: 'GREEN' } });
  assert.match(probe.graphqlExecute(sdl, '{ color }', null, 'C', root).errors[0].message, /Unknown operation named "C"/);
});

test('variables coerce by their declared types', { skip }, () => {
  const answer = (query, variables) => probe.graphqlExecute(sdl, query, variables, null, root);
  assert.deepEqual(answer('query Q($c: Color = BLUE) { color(favourite: $c) }', {}).data, { color: 'GREEN' });
  assert.deepEqual(answer('query Q($l: [Int!]) { echo(list: $l) }', { l: 3, extra: 1 }).errors, undefined);
  assert.match(answer('query Q($l: [Int!]) { echo(list: $l) }', { l: [1, null] }).errors[0].message, /null/);
  assert.match(answer('query Q($n: Int) { users(first: $n) { id } }', { n: 2 ** 31 }).errors[0].message, /32-bit/);
  assert.match(answer('query Q($n: Int) { users(first: $n) { id } }', { n: '1' }).errors[0].message, /Int/);
  assert.equal(answer('query Q($f: Float) { echo(float: $f) }', { f: 2 }).errors, undefined);
  assert.equal(answer('query Q($j: Json) { echo(value: $j) }', { j: { any: [1] } }).errors, undefined);
});

test('null climbs to the nearest nullable ancestor and siblings go on', { skip }, () => {
  const broken = {
    ...root,
    user: { id: '1', name: null },
    dog: { name: null, barks: true },
    search: [{ __typename: 'Cat', name: 'x' }],
    color: 'PINK',
  };
  const answer = probe.graphqlExecute(sdl, '{ users { id } user(id: 1) { id name } dog { barks name } search(text: "x") { __typename } color }', null, null, broken);
  assert.deepEqual(answer.data, { users: [{ id: '1' }, { id: '2' }], user: null, dog: null, search: null, color: null });
  const messages = Object.fromEntries(answer.errors.map((error) => [error.path.join('.'), error]));
  assert.match(messages['user.name'].message, /non-nullable field User.name/);
  assert.deepEqual(messages['user.name'].locations, [{ line: 1, column: 33 }]);
  assert.match(messages['search.0'].message, /Cat/);
  assert.match(messages.color.message, /PINK/);
  assert.match(messages['dog.name'].message, /Dog.name/);
  const data = probe.graphqlExecute(sdl, '{ users { id name } }', null, null, { users: [{ id: '1', name: null }] });
  assert.equal(data.data, null);
  const notList = probe.graphqlExecute(sdl, '{ users { id } }', null, null, { users: { id: '1' } });
  assert.match(notList.errors[0].message, /expected a list/);
});

test('nesting beyond 128 levels is refused, and repeated spreads cost no more than once each', { skip }, () => {
  // Selection sets nested `levels` deep.
  const deep = (levels) => `{ user(id: 1) { ${'friends { '.repeat(levels - 2)}id${' }'.repeat(levels - 2)} } }`;
  assert.deepEqual(probe.graphqlValidate(sdl, deep(128)), []);
  assert.throws(() => probe.graphqlValidate(sdl, deep(129)), /The request is nested too deeply/);
  assert.throws(() => probe.graphqlValidate(sdl, `{ echo(list: ${'['.repeat(200)}${']'.repeat(200)}) }`), /nested too deeply/);
  assert.throws(() => probe.graphqlValidate(sdl, `query Q($a: ${'['.repeat(200)}Int${']'.repeat(200)}) { color }`), /nested too deeply/);
  const chain = [];
  for (let index = 0; index < 140; ++index) chain.push(`fragment F${index} on User { friends { ...F${index + 1} } }`);
  chain.push('fragment F140 on User { id }');
  const spreadDeep = probe.graphqlExecute(sdl, `{ users { ...F0 } } ${chain.join(' ')}`, null, null, root);
  assert.deepEqual(spreadDeep.errors.map((error) => error.message), ['The request is nested too deeply']);
  // Each fragment spreads the next one twice: expanded, the request would hold 2^40 fields.
  const bomb = [];
  for (let index = 0; index < 40; ++index) bomb.push(`fragment B${index} on User { friends { ...B${index + 1} } friends { ...B${index + 1} } }`);
  bomb.push('fragment B40 on User { id }');
  assert.deepEqual(probe.graphqlValidate(sdl, `{ users { ...B0 } } ${bomb.join(' ')}`), []);
  // Fields of one response name are compared in pairs; past a bound the request is refused, not checked for minutes.
  const alike = Array.from({ length: 1000 }, (_, index) => `friends { a${index}: id }`).join(' ');
  assert.deepEqual(probe.graphqlValidate(sdl, `{ user(id: 1) { ${alike} } }`), ['The request is too complex to validate']);
  assert.deepEqual(probe.graphqlValidate(sdl, `{ user(id: 1) { ${'id '.repeat(20000)} } }`), []);
  // Errors stop at a bound, however many a request could make.
  const undefinedVariables = Array.from({ length: 300 }, (_, index) => `u${index}: users(first: $n) { id }`).join(' ');
  const errors = probe.graphqlValidate(sdl, `{ ${undefinedVariables} }`);
  assert.equal(errors.length, 101);
  assert.match(errors.at(-1), /Too many validation errors/);
  // A large fragment spread under many fields is gathered for each of them; past a bound the request is refused.
  const wide = `fragment W on User { ${Array.from({ length: 2001 }, (_, index) => `w${index}: id`).join(' ')} }`;
  const spreads = Array.from({ length: 2500 }, (_, index) => `f${index}: friends { ...W }`).join(' ');
  assert.deepEqual(probe.graphqlValidate(sdl, `{ user(id: 1) { ${spreads} } } ${wide}`), ['The request is too complex to validate']);
});

test('our introspection describes the schema to the reference', { skip }, () => {
  const query = reference.getIntrospectionQuery({
    descriptions: true,
    specifiedByUrl: true,
    directiveIsRepeatable: true,
    schemaDescription: true,
    inputValueDeprecation: true,
  });
  const answer = probe.graphqlExecute(sdl, query, null, null, null);
  assert.equal(answer.errors, undefined);
  const client = reference.buildClientSchema(answer.data);
  assert.equal(reference.printSchema(client), reference.printSchema(reference.buildSchema(sdl)));
  const type = probe.graphqlExecute(sdl, '{ t: __type(name: "User") { interfaces { name } fields(includeDeprecated: false) { name } } s: __schema { subscriptionType { name } } }', null, null, null);
  assert.deepEqual(type.data, { t: { interfaces: [{ name: 'Node' }], fields: [{ name: 'id' }, { name: 'label' }, { name: 'friends' }, { name: 'pet' }] }, s: { subscriptionType: null } });
});

// A generated schema of more than a megabyte: many entity types, each with fields of every kind, connections, enums,
// inputs and unions between them.
function largeSchema() {
  const parts = ['type Query {'];
  const count = 2000;
  for (let index = 0; index < count; ++index) parts.push(`  entity${index}(id: ID!, filter: Filter${index}): Entity${index}`);
  parts.push('}');
  for (let index = 0; index < count; ++index) {
    const next = (index + 1) % count;
    parts.push(`"""Entity number ${index}, with a description long enough to count."""
type Entity${index} implements Node {
  id: ID!
  name: String!
  title: String @deprecated(reason: "use name")
  count(multiplier: Float = 1.5): Int
  status: Status${index}
  tags: [String!]!
  next: Entity${next}
  related(first: Int = 10, after: String): [Entity${next}!]
  either: Either${index}
}
enum Status${index} { ACTIVE INACTIVE PENDING_${index} }
input Filter${index} { name: String, status: [Status${index}!], nested: Filter${next} }
union Either${index} = Entity${index} | Entity${next}`);
  }
  parts.push('interface Node { id: ID! }');
  return parts.join('\n');
}

test('a schema of more than a megabyte loads and introspects', { skip }, () => {
  const large = largeSchema();
  assert.ok(large.length > 1_000_000);
  const answer = probe.graphqlExecute(large, reference.getIntrospectionQuery({ descriptions: true }), null, null, null);
  assert.equal(answer.errors, undefined);
  const client = reference.buildClientSchema(answer.data);
  assert.equal(reference.printSchema(client), reference.printSchema(reference.buildSchema(large)));
});

test('schemas are checked as they are built', { skip }, () => {
  const refused = [
    ['type Query { a: Nope }', /unknown type "Nope"/],
    ['type Query { a(x: Query): Int }', /input type/],
    ['type Query { a: In } input In { x: Int }', /output type/],
    ['input In { x: Query } type Query { a(i: In): Int }', /input type/],
    ['type Query { a: U } union U = Query | Color enum Color { RED }', /Color/],
    ['type Query implements Color { a: Int } enum Color { RED }', /interfaces/],
    ['schema { query: Color } enum Color { RED }', /object type/],
    ['type Query { a: I } interface I { x: Int } type O implements I { y: Int }', /lacks the field "x"/],
    ['type Query { a: I } interface I { x: Int! } type O implements I { x: Int }', /cannot stand for/],
    ['schema { query: Nope }', /not defined/],
    ['extend type Nope { a: Int } type Query { b: Int }', /Nope/],
    ['type Query { a: Int } extend enum Query { X }', /Cannot extend/],
    ['type Query { a: Int } type Query { b: Int }', /more than once/],
    ['type __Mine { a: Int } type Query { a: Int }', /reserved/],
    // What a client's check of the schema refuses besides.
    ['type Query { a: Int } type Mutation', /Type "Mutation" must define one or more fields/],
    ['type Query { a: E } enum E', /Enum "E" must define one or more values/],
    ['type Query { a: U } union U', /Union "U" must hold one or more object types/],
    ['type Query { a(i: In): Int } input In', /Input type "In" must define one or more fields/],
    ['type Query { __a: Int }', /Field Query.__a must not begin with "__"/],
    ['type Query { a(__i: Int): Int }', /Argument Query.a\(__i:\) must not begin with "__"/],
    ['type Query { a(x: Int! @deprecated): Int }', /Argument Query.a\(x:\) is required and cannot be deprecated/],
    ['type Query { a(x: Int, x: String): Int }', /Argument Query.a\(x:\) is defined more than once/],
    ['type Query { a: Int } extend type Query { a: String }', /Field Query.a is defined more than once/],
    ['type Query { a: Int @include(if: true) }', /Directive "@include" cannot stand on field Query.a/],
    ['type Query { a(i: A): Int } input A { b: B! } input B { a: A! }', /Input type "A" holds itself through the non-null fields "b.a"/],
    ['type Query { a(i: A): Int } input A { b: B } input B { a: A = {} b: B = {} }', /default of input field B.b leads back to itself/],
    ['type Query { a: I } interface I { f(x: Int): Int } type O implements I { f: Int }', /O.f lacks the argument "x" of its interface "I"/],
    ['type Query { a: I } interface I { f(x: Int): Int } type O implements I { f(x: ID): Int }', /Argument O.f\(x:\) of type "ID" differs/],
    ['type Query { a: I } interface I { f: Int } type O implements I { f(y: Int!): Int }', /Argument O.f\(y:\) is required/],
    ['type Query { a: J } interface I { f: Int } interface J implements I { f: Int } type O implements J { f: Int }', /Type "O" must implement "I" too/],
    ['type Query { a: I } interface I implements I { f: Int }', /Interface "I" cannot implement itself/],
    ['type Query { a: I } interface I implements J { f: Int } interface J implements I { f: Int }', /"I" cannot implement "J", which implements it in turn/],
    ['type Query { a: Int', /Syntax error/],
  ];
  for (const [schema, message] of refused) assert.throws(() => probe.graphqlExecute(schema, '{ __typename }', null, null, null), message, schema);
  // Extensions apply after the definitions, wherever they stand.
  const extended = `extend type Query { b: Int } type Query { a(x: Int): Int } extend type Query { c: Int }
    interface Lonely { x: Int } type Unused { y: Int } interface Shape { s: Shape, l: [Shape] }
    type Round implements Shape { s: Round!, l: [Round!]!, extra(arg: Int): Int }`;
  const answer = probe.graphqlExecute(extended, '{ __type(name: "Query") { fields { name type { name } args { type { name } } } } }', null, null, null);
  assert.deepEqual(answer.data.__type.fields, [
    { name: 'a', type: { name: 'Int' }, args: [{ type: { name: 'Int' } }] },
    { name: 'b', type: { name: 'Int' }, args: [] },
    { name: 'c', type: { name: 'Int' }, args: [] },
  ]);
});

test('constant values print as literals that read back the same', { skip }, () => {
  const cases = [
    ['[1, -2.5e3, "a\\"b\\u00e9\\n", RED, null, true, {x: {y: []}}]', '[1, -2.5e3, "a\\"bé\\n", RED, null, true, {x: {y: []}}]'],
    ['"""\n    block\n      indented \\""" \n  """', '"block\\n  indented \\"\\"\\" "'],
    ['"\\uD83D\\uDE00"', '"😀"'],
    ['"\\u{1F600}"', '"😀"'],
    ['"a\u0001\tb"', '"a\\u0001\\tb"'],
    ['"""a\u0001"""', '"a\\u0001"'],
  ];
  for (const [text, printed] of cases) {
    assert.equal(probe.graphqlPrintValue(text), printed);
    assert.equal(probe.graphqlPrintValue(printed), printed);
  }
  assert.throws(() => probe.graphqlPrintValue('$x'), /Syntax error/);
});

test('syntax errors are placed where the reference places them, in characters from 1', { skip }, () => {
  const sources = [
    '{ users { id } ',
    '{\r\n  users {\r\n    id ?\r\n  }\r\n}',
    '{\r  users {\r    id %\r  }\r}',
    '# a comment with { braces\n{ users(first: 01) { id } }',
    '{ users(filter: { name: "é and ü" }) { id } } }',
    '\uFEFF{ users\n  { id ) }',
    '{ echo(value: """\n  block "quoted"\n  """) ) }',
    '{\tusers { id }, , echo(value: "unterminated\n") }',
    '{ echo(value: 1.5e) }',
    '{ echo(value: 12a) }',
    '{ echo(value: "\\x") }',
  ];
  for (const source of sources) {
    let theirs;
    try {
      reference.parse(source);
    } catch (error) {
      theirs = error.locations[0];
    }
    const answer = probe.graphqlExecute(sdl, source, null, null, null);
    assert.match(answer.errors[0].message, /Syntax error/, source);
    assert.deepEqual(answer.errors[0].locations[0], theirs, source);
  }
});

test('every form of the schema language reads as the reference reads it', { skip }, () => {
  const forms = readFileSync(new URL('../fuzz/corpus/graphql_schema/full.graphql', import.meta.url), 'utf8');
  const answer = probe.graphqlExecute(forms, reference.getIntrospectionQuery({ descriptions: true, specifiedByUrl: true, directiveIsRepeatable: true, schemaDescription: true }), null, null, null);
  assert.equal(answer.errors, undefined);
  const client = reference.buildClientSchema(answer.data);
  assert.equal(reference.printSchema(client), reference.printSchema(reference.buildSchema(forms)));
  const extendFirst = readFileSync(new URL('../fuzz/corpus/graphql_schema/extend_first.graphql', import.meta.url), 'utf8');
  const fields = probe.graphqlExecute(extendFirst, '{ __type(name: "Query") { fields { name } } }', null, null, null);
  assert.deepEqual(fields.data.__type.fields, [{ name: 'a' }, { name: 'b' }]);
});
