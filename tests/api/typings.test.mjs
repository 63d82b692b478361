// index.d.ts must compile under --strict and describe exactly what the add-on exports: every value it declares
// exists with that kind, every member of a declared object or class exists, and nothing exported is left undeclared.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const require = createRequire(import.meta.url);
const declarations = fileURLToPath(new URL('../../index.d.ts', import.meta.url));
const runtime = require('../../index.js');

const program = ts.createProgram([declarations], { strict: true, noEmit: true, types: [] });
const checker = program.getTypeChecker();

const problemsOf = (compiled) =>
  ts.getPreEmitDiagnostics(compiled).map((d) => {
    const where = d.file ? `${d.file.fileName}:${d.file.getLineAndCharacterOfPosition(d.start).line + 1}: ` : '';
    return where + ts.flattenDiagnosticMessageText(d.messageText, '\n');
  });

test('index.d.ts compiles under --strict', () => {
  assert.deepEqual(problemsOf(program), []);
});

// Handlers, resolvers, helpers, stream handles, services, world and fake as users type them compile without a cast,
// and each value that fails at run time is refused where the fixture expects an error.
test('typical user code compiles under --strict, and what fails at run time does not', () => {
  const userCode = fileURLToPath(new URL('../fixtures/typings/user-code.ts', import.meta.url));
  const options = { strict: true, noEmit: true, target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler, types: [] };
  assert.deepEqual(problemsOf(ts.createProgram([userCode], options)), []);
});

// Resolved through the package's own `exports`, as an installed package is: an ES module gets the named exports and
// no default, which `index.mjs` does not have, and `require` gets the CommonJS entry.
test('both import forms compile under --strict as Node resolves them', () => {
  const fixture = (name) => fileURLToPath(new URL(`../fixtures/typings/${name}`, import.meta.url));
  const options = { strict: true, noEmit: true, target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.NodeNext,
    moduleResolution: ts.ModuleResolutionKind.NodeNext, types: [] };
  const compiled = ts.createProgram([fixture('imported.mts'), fixture('required.cts')], options);
  assert.deepEqual(problemsOf(compiled), []);
  const read = (name) => compiled.getSourceFile(name) !== undefined;
  assert.ok(read(fileURLToPath(new URL('../../index.d.mts', import.meta.url))), 'the ES module types are read');
  assert.ok(read(declarations), 'the CommonJS types are read');
});

function declaredValues() {
  const file = program.getSourceFile(declarations);
  const module = checker.getSymbolAtLocation(file);
  return checker.getExportsOfModule(module).filter((symbol) => symbol.flags & ts.SymbolFlags.Value);
}

const names = (symbols) => symbols.map((symbol) => symbol.getName()).sort();
const ownNames = (object) => Object.getOwnPropertyNames(object).filter((name) => name !== 'constructor').sort();

test('every declared value is exported, and every export is declared', () => {
  assert.deepEqual(names(declaredValues()), Object.keys(runtime).sort());
});

test('declared objects and classes have exactly the runtime members', () => {
  for (const symbol of declaredValues()) {
    const name = symbol.getName();
    const value = runtime[name];
    const declaration = symbol.valueDeclaration;
    if (symbol.flags & ts.SymbolFlags.Class) {
      assert.equal(typeof value, 'function', `${name} is a class`);
      const instance = checker.getDeclaredTypeOfSymbol(symbol);
      assert.deepEqual(names(instance.getProperties()), ownNames(value.prototype), `members of ${name}`);
      const statics = checker.getTypeOfSymbolAtLocation(symbol, declaration).getProperties();
      const declaredStatics = names(statics).filter((member) => member !== 'prototype');
      const runtimeStatics = ownNames(value).filter((member) => !['length', 'name', 'prototype', 'arguments', 'caller'].includes(member));
      assert.deepEqual(declaredStatics, runtimeStatics, `static members of ${name}`);
    } else if (symbol.flags & ts.SymbolFlags.Function) {
      assert.equal(typeof value, 'function', `${name} is a function`);
    } else {
      const type = checker.getTypeOfSymbolAtLocation(symbol, declaration);
      const callable = type.getCallSignatures().length > 0;
      assert.equal(typeof value, callable ? 'function' : 'object', `kind of ${name}`);
      if (!callable) assert.deepEqual(names(type.getProperties()), Object.keys(value).sort(), `members of ${name}`);
    }
  }
});
