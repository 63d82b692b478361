// The binding layer, through the probe module that the `addon_probe` target builds beside the real one.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { packageRoot, runScript } from './support.mjs';

const probePath = `${packageRoot}build/${process.env.TARNWHISK_BUILD ?? 'release'}/tarnwhisk_probe.node`;
const skip = existsSync(probePath) ? false : `${probePath} is not built (target addon_probe)`;
const probe = skip ? {} : createRequire(import.meta.url)(probePath);

function failure(code, message) {
  return (error) => {
    assert.ok(error instanceof Error);
    assert.equal(error.code, code);
    if (message instanceof RegExp) assert.match(error.message, message);
    else if (message !== undefined) assert.equal(error.message, message);
    return true;
  };
}

function nested(depth) {
  let value = 0;
  for (let level = 0; level < depth; ++level) value = [value];
  return value;
}

test('JavaScript values become JSON values by the JSON data model', { skip }, () => {
  const inherited = Object.create({ inheritedKey: 1 });
  inherited.own = 2;
  const cases = [
    [{ a: 1, b: 2.5, c: undefined }, '{"a":1,"b":2.5}'],
    [{ z: 1, a: 2 }, '{"z":1,"a":2}'],
    [inherited, '{"own":2,"inheritedKey":1}'],
    [[null, true, 'x', []], '[null,true,"x",[]]'],
    [0, '0'],
    [4294967296, '4294967296'],
    [1700000000000, '1700000000000'],
    [1e2, '100'],
    [-0, '0'],
    [-1, '-1'],
    [-2147483649, '-2147483649'],
    [Number.MAX_SAFE_INTEGER, '9007199254740991'],
    [Number.MIN_SAFE_INTEGER, '-9007199254740991'],
    [2 ** 53, '9007199254740992.0'],
    [-(2 ** 53), '-9007199254740992.0'],
    [1.5, '1.5'],
    [-5n, '-5'],
    [2n ** 64n - 1n, '18446744073709551615'],
    [2n ** 70n, '"1180591620717411303424"'],
    [new Date(0), '"1970-01-01T00:00:00.000Z"'],
    [{ at: new Date(0), invalid: new Date(NaN) }, '{"at":"1970-01-01T00:00:00.000Z","invalid":null}'],
    [
      { a: { toJSON: (key) => key }, b: [{ toJSON: (key) => key }], c: { toJSON: () => undefined } },
      '{"a":"a","b":["0"]}',
    ],
    [nested(128), `${'['.repeat(128)}0${']'.repeat(128)}`],
    [Array(999_999).fill(0), `[${Array(999_999).fill(0).join(',')}]`],
  ];
  for (const [value, text] of cases) assert.equal(probe.jsonText(value), text);

  const refused = [NaN, Infinity, undefined, [undefined], [, 1], () => 1, Symbol('s'), { f() {} }];
  for (const value of refused) assert.throws(() => probe.jsonText(value), failure('InvalidArg'), String(value));
  assert.throws(() => probe.jsonText(nested(129)), failure('InvalidArg', 'Exceeded maximum JSON nesting depth'));
  const sparse = [1];
  sparse.length = 2 ** 32 - 1;
  assert.throws(() => probe.jsonText(sparse), failure('InvalidArg', /received undefined/));
  const thrown = new Error('not today');
  assert.throws(() => probe.jsonText({ a: { toJSON() { throw thrown; } } }), (error) => error === thrown);
  assert.throws(
    () => probe.jsonText(Array(1_000_000).fill(0)),
    failure('InvalidArg', 'Exceeded maximum JSON value count'),
  );
});

test('JSON values come back as plain JavaScript values, member names kept', { skip }, () => {
  const value = { a: [1, 'x', null, { b: false }], n: -2.5 };
  assert.deepEqual(probe.echoJson(value), value);
  const proto = probe.echoJson(JSON.parse('{"__proto__": 1}'));
  assert.deepEqual(Object.keys(proto), ['__proto__']);
  assert.equal(Object.getPrototypeOf(proto), Object.prototype);
});

test('integers are whole numbers that fit, never truncated or wrapped', { skip }, () => {
  const refused = null;
  // [number, as an unsigned 32-bit integer, as a signed 64-bit one]
  const cases = [
    [0, 0, 0],
    [-0, 0, 0],
    [4294967295, 4294967295, 4294967295],
    [-1, refused, -1],
    [-(2 ** 63), refused, -(2 ** 63)],
    [NaN, refused, refused],
    [Infinity, refused, refused],
    [-Infinity, refused, refused],
    [1.5, refused, refused],
    [-1.5, refused, refused],
    [2 ** 32, refused, 2 ** 32],
    [2 ** 53, refused, 2 ** 53],
    [2 ** 63, refused, refused],
    [2 ** 64, refused, refused],
  ];
  for (const [number, u32, i64] of cases) {
    for (const [echo, expected, what] of [
      [probe.echoU32, u32, 'an unsigned 32-bit integer'],
      [probe.echoI64, i64, 'a signed 64-bit integer'],
    ]) {
      if (expected === refused) {
        assert.throws(() => echo(number), failure('InvalidArg', `Expected ${what}, received a number (${number})`));
      } else {
        assert.equal(echo(number), expected, `${what} ${number}`);
      }
    }
  }
  assert.throws(() => probe.echoU32('1'), failure('NumberExpected', 'Expected a number, received a string ("1")'));
  assert.throws(() => probe.echoI64(1n), failure('NumberExpected', 'Expected a number, received a bigint (1)'));
});

test('arguments are read one per parameter, converted left to right', { skip }, () => {
  assert.equal(probe.describeArguments('a', undefined, true), 'a|none|true');
  assert.equal(probe.describeArguments('a', null, false, 'ignored'), 'a|none|false');
  assert.equal(probe.describeArguments('a', 'b', true), 'a|b|true');
  assert.throws(() => probe.describeArguments('a', 'b'), failure('BooleanExpected', /received undefined/));
  assert.throws(() => probe.describeArguments(1, 2, 3), failure('StringExpected', /received a number \(1\)/));
});

test('records read their fields in order and write the present ones', { skip }, () => {
  const cases = [
    [{ status: 200, statusText: 'OK', extra: 1 }, { status: 200, statusText: 'OK' }],
    [{ status: undefined, bodyJson: null }, { bodyJson: null }],
    [{ tags: ['a', 'b'], bodyJson: { x: [1] } }, { bodyJson: { x: [1] }, tags: ['a', 'b'] }],
    [Object.create({ statusText: 'inherited' }), { statusText: 'inherited' }],
    [{}, {}],
    ['a string', {}],
    [42, {}],
  ];
  for (const [value, written] of cases) {
    const echoed = probe.echoRecord(value);
    assert.deepEqual(echoed, written);
    assert.deepEqual(Object.keys(echoed), Object.keys(written));
  }
  const refused = [
    [{ status: '200' }, 'NumberExpected', /^Expected a number, received a string \("200"\) on ProbeRecord\.status$/],
    [{ status: null }, 'NumberExpected', /received null on ProbeRecord\.status$/],
    [{ status: 200.9 }, 'InvalidArg', /^Expected an unsigned 32-bit integer, received a number \(200\.9\) on ProbeRecord\.status$/],
    [{ status: -1 }, 'InvalidArg', /received a number \(-1\) on ProbeRecord\.status$/],
    [{ statusText: 1, status: 'x' }, 'NumberExpected', /on ProbeRecord\.status$/],
    [{ tags: ['a', 2] }, 'StringExpected', /on ProbeRecord\.tags$/],
    [{ bodyJson: NaN }, 'InvalidArg', /on ProbeRecord\.bodyJson$/],
  ];
  for (const [value, code, message] of refused) {
    assert.throws(() => probe.echoRecord(value), failure(code, message), JSON.stringify(value));
  }
  const sparse = Object.assign(['a'], { length: 2 ** 32 - 1 });
  assert.throws(() => probe.echoRecord({ tags: sparse }), failure('StringExpected', /undefined on ProbeRecord\.tags$/));
});

test('engine failures are thrown as GenericFailure errors', { skip }, () => {
  assert.throws(() => probe.services.failWith('boom'), failure('GenericFailure', 'boom'));
});

test('async functions settle their promises from runtime work', { skip }, async () => {
  assert.deepEqual(await probe.later(5, { x: [1] }), { x: [1] });
  await assert.rejects(probe.laterFail('nope'), failure('GenericFailure', 'nope'));
  await assert.rejects(probe.laterThrow(), failure('GenericFailure', 'thrown in a task'));
  // A conversion failure is thrown at once: there is no promise.
  assert.throws(() => probe.later('soon', 1), failure('NumberExpected'));
  const values = await Promise.all(Array.from({ length: 2000 }, (_, index) => probe.later(index % 3, index)));
  assert.deepEqual(values, Array.from({ length: 2000 }, (_, index) => index));
  assert.deepEqual(await Promise.all([probe.blockFor(50), probe.blockFor(50)]), [50, 50]);
});

test('a pending promise keeps the process alive until it settles', { skip }, async () => {
  const result = await runScript(`require(${JSON.stringify(probePath)}).later(300, 'late').then((value) => console.log(value));`);
  assert.equal(result.code, 0, result.stderr);
  assert.equal(result.stdout.trim(), 'late');
});

test('environments that go with work pending end cleanly', { skip }, async () => {
  const result = await runScript(`
    const { Worker } = require('node:worker_threads');
    const source = 'const p = require(' + ${JSON.stringify(JSON.stringify(probePath))} + '); p.later(60000, 1); p.later(1, 2).then(() => require("node:worker_threads").parentPort.postMessage(0));';
    (async () => {
      for (let round = 0; round < 10; ++round) {
        const worker = new Worker(source, { eval: true });
        await new Promise((resolve) => worker.once('message', resolve));
        await worker.terminate();
      }
      // Work of a worker that has gone settles into nothing while another environment keeps the runtime up.
      const probe = require(${JSON.stringify(probePath)});
      for (let round = 0; round < 5; ++round) {
        const worker = new Worker(source.replace('60000', '100'), { eval: true });
        await new Promise((resolve) => worker.once('message', resolve));
        await worker.terminate();
      }
      await new Promise((resolve) => setTimeout(resolve, 300));
      // process.exit() while tasks wait on timers and the blocking pool is busy.
      for (let task = 0; task < 20; ++task) {
        probe.later(60000, 1);
        probe.blockFor(5000);
      }
      setTimeout(() => process.exit(0), 50);
    })();
  `);
  assert.equal(result.hung, false);
  assert.equal(result.signal, null, result.stderr);
  assert.equal(result.code, 0, result.stderr);
});

test('methods and getters check the class of `this` after the arguments', { skip }, async () => {
  const { TarnwhiskServer, RequestInfo } = probe;
  const server = new TarnwhiskServer();
  const info = probe.makeRequestInfo('first');
  assert.ok(info instanceof RequestInfo);
  assert.equal(info.label, 'first');
  assert.equal(server.greet('you'), 'hello you');
  assert.equal(await server.later('you'), 'later you');

  const greet = TarnwhiskServer.prototype.greet;
  const notServer = 'Value is not an instance of class `TarnwhiskServer`';
  assert.throws(() => greet.call(info, 'x'), failure('InvalidArg', notServer));
  assert.throws(() => TarnwhiskServer.prototype.later.call(info, 'x'), failure('InvalidArg', notServer));
  assert.throws(() => greet.call({}, 'x'), failure('InvalidArg', /holds no native `TarnwhiskServer`/));
  assert.throws(() => greet.call(info, 5), failure('StringExpected'));
  const label = Object.getOwnPropertyDescriptor(RequestInfo.prototype, 'label').get;
  assert.throws(() => label.call(server), failure('InvalidArg', 'Value is not an instance of class `RequestInfo`'));
  assert.throws(() => new RequestInfo(), /Class contains no `constructor`, can not new it!/);

  assert.deepEqual(Object.getOwnPropertyDescriptor(TarnwhiskServer.prototype, 'greet'), {
    value: greet,
    writable: true,
    enumerable: true,
    configurable: true,
  });
});
