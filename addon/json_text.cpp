#include "addon/json_text.h"

#include "addon/environment.h"
#include "json/writer.h"

namespace tarnwhisk::addon {

namespace {

// Given the native writer of the numbers that JavaScript prints otherwise and the native array test (which, unlike
// `Array.isArray`, takes a proxy for an object), returns two readers of one walk and `JSON.parse`: the first reader
// answers the compact text, the second `{ copy }`, the value as it reads back from that text (but for an integer that
// no number holds, kept as its BigInt), built as it goes without writing the text. Both answer [0, value] for a value
// that JSON cannot hold, [1] past the value count and [2] past the nesting depth. Everything they use is taken when
// they are made, so that user code replacing a built-in later changes nothing.
constexpr char functions_source[] = R"((numberText, isArray) => {
  const { apply, defineProperty } = Reflect;
  const { isSafeInteger } = Number;
  const { isWellFormed, toWellFormed } = String.prototype;
  const stringify = JSON.stringify;
  const { charCodeAt } = String.prototype;
  // A short well-formed text without anything that `JSON.stringify` escapes (a quote, a backslash, a control) is quoted
  // as it stands: a call to `JSON.stringify` costs more than the test, and the text is the same. A loop, where a
  // regular expression would set the legacy `RegExp` statics that user code can read.
  const plain = (text) => {
    if (text.length > 64) return false;
    for (let index = 0; index < text.length; ++index) {
      const unit = apply(charCodeAt, text, [index]);
      if (unit < 0x20 || unit === 0x22 || unit === 0x5c) return false;
    }
    return true;
  };
  const quote = (text) => (plain(text) ? '"' + text + '"' : stringify(text));
  // Member names repeat from one value to the next, so the short ones are quoted once: a lookup costs less than the
  // test of each unit. The cache starts afresh once full, so that names that do not repeat cannot grow it.
  const { get: quotedName, set: keepName, clear: forgetNames } = Map.prototype;
  const quotedNames = new Map();
  const maxQuotedNames = 1024;
  let namesKept = 0;
  const quoteName = (name) => {
    if (name.length > 64) return quote(name);
    let quoted = apply(quotedName, quotedNames, [name]);
    if (quoted === undefined) {
      quoted = quote(name);
      if (++namesKept > maxQuotedNames) {
        apply(forgetNames, quotedNames, []);
        namesKept = 1;
      }
      apply(keepName, quotedNames, [name, quoted]);
    }
    return quoted;
  };
  const Members = Map;
  const { set: setMember, forEach: eachMember } = Map.prototype;
  const maxDepth = 128;
  const maxValues = 1000000;
  const lowest = -(2n ** 63n);
  const beyond = 2n ** 64n;
  const safe = 2n ** 53n;
  let values = 0;
  let failure;
  // The value of the last leaf read, as it reads back, when copying.
  let leaf;
  const fail = (...reason) => {
    failure = reason;
    return undefined;
  };
  const wellFormed = (text) => (apply(isWellFormed, text, []) ? text : apply(toWellFormed, text, []));
  const standIn = (value, key) => {
    if ((typeof value === 'object' && value !== null) || typeof value === 'function') {
      const method = value.toJSON;
      if (typeof method === 'function') return apply(method, value, [key]);
    }
    return value;
  };
  const member = { __proto__: null, value: undefined, writable: true, enumerable: true, configurable: true };
  const arrayText = (array, depth, copying) => {
    const length = array.length;
    const copy = copying ? [] : undefined;
    let out = '[';
    for (let index = 0; index < length; ++index) {
      const item = text(standIn(array[index], '' + index), depth, copying);
      if (item === undefined) return undefined;
      if (copying) copy.push(leaf);
      else out += index === 0 ? item : ',' + item;
    }
    leaf = copy;
    return out + ']';
  };
  const objectText = (object, depth, copying) => {
    const entries = [];
    // A name with a lone surrogate reads with U+FFFD in its place, and so may read as an earlier name: its value then
    // takes the earlier member's place, as a repeated name's does in the general reader.
    let renamed = false;
    for (const name in object) {
      renamed = renamed || !apply(isWellFormed, name, []);
      entries.push(name, object[name]);
    }
    const members = renamed && !copying ? new Members() : undefined;
    const copy = copying ? {} : undefined;
    let out = '{';
    for (let index = 0; index < entries.length; index += 2) {
      const name = renamed ? wellFormed(entries[index]) : entries[index];
      const value = standIn(entries[index + 1], entries[index]);
      if (value === undefined) continue;
      const item = text(value, depth, copying);
      if (item === undefined) return undefined;
      if (copying) {
        if (name !== '__proto__') {
          copy[name] = leaf;
        } else {
          // Defined, so that it stays a member.
          member.value = leaf;
          defineProperty(copy, name, member);
          member.value = undefined;
        }
      } else if (members === undefined) {
        out += (out.length === 1 ? '' : ',') + quoteName(name) + ':' + item;
      } else {
        apply(setMember, members, [name, item]);
      }
    }
    leaf = copy;
    if (members !== undefined) {
      apply(eachMember, members, [(item, name) => {
        out += (out.length === 1 ? '' : ',') + quoteName(name) + ':' + item;
      }]);
    }
    return out + '}';
  };
  const text = (value, depth, copying) => {
    if (++values > maxValues) return fail(1);
    switch (typeof value) {
      case 'string': {
        const formed = wellFormed(value);
        leaf = formed;
        return copying ? '' : quote(formed);
      }
      case 'number': {
        // A safe integer reads back as itself, but -0 as 0.
        leaf = value === 0 ? 0 : value;
        if (isSafeInteger(value)) return '' + leaf;
        const magnitude = value < 0 ? -value : value;
        // Printed positionally, with the shortest digits that read back, by both.
        if (magnitude >= 1e-5 && magnitude < 9007199254740992) return '' + value;
        if (magnitude !== magnitude || magnitude === Infinity) return fail(0, value);
        return copying ? '' : numberText(value);
      }
      case 'boolean':
        leaf = value;
        return value ? 'true' : 'false';
      case 'bigint': {
        const fits = value >= lowest && value < beyond;
        // A number holds the integer only up to its safe bound; past it the copy keeps the BigInt, written whole.
        leaf = fits ? (value > -safe && value < safe ? Number(value) : value) : '' + value;
        return fits ? '' + value : quote(leaf);
      }
      case 'object':
        if (value === null) {
          leaf = null;
          return 'null';
        }
        break;
      default:
        return fail(0, value);
    }
    if (depth >= maxDepth) return fail(2);
    return isArray(value) ? arrayText(value, depth + 1, copying) : objectText(value, depth + 1, copying);
  };
  const reader = (copying) => (value) => {
    // A `toJSON` or a getter may read another value before this one is done.
    const outer = values;
    values = 0;
    try {
      const whole = standIn(value, '');
      if (whole === undefined) return [0, whole];
      const result = text(whole, 0, copying);
      if (result === undefined) return failure;
      if (!copying) return result;
      const copy = leaf;
      leaf = undefined;
      return { copy };
    } finally {
      values = outer;
    }
  };
  return [reader(false), reader(true), JSON.parse];
})";

Napi::Value number_text(const Napi::CallbackInfo& info) {
  const double number = info[0].As<Napi::Number>().DoubleValue();
  return Napi::String::New(info.Env(), json::to_string(json_of_number(number), json::ExponentSign::Bare));
}

Napi::Value is_array(const Napi::CallbackInfo& info) { return Napi::Boolean::New(info.Env(), info[0].IsArray()); }

EnvironmentData::JsonTextFunctions& functions(Napi::Env env) {
  EnvironmentData::JsonTextFunctions& made = environment_data(env).json_text;
  if (made.text.IsEmpty()) {
    napi_value factory = nullptr;
    NAPI_THROW_IF_FAILED(env, napi_run_script(env, Napi::String::New(env, functions_source), &factory), made);
    const Napi::Array three = Napi::Function(env, factory)
                                  .Call({Napi::Function::New(env, &number_text), Napi::Function::New(env, &is_array)})
                                  .As<Napi::Array>();
    made.text = Napi::Persistent(three.Get(0U).As<Napi::Function>());
    made.copy = Napi::Persistent(three.Get(1U).As<Napi::Function>());
    made.parse = Napi::Persistent(three.Get(2U).As<Napi::Function>());
  }
  return made;
}

}  // namespace

JsFail json_failure(Napi::Array failure) {
  switch (failure.Get(0U).As<Napi::Number>().Uint32Value()) {
    case 1: return js_fail("Exceeded maximum JSON value count", "InvalidArg");
    case 2: return js_fail("Exceeded maximum JSON nesting depth", "InvalidArg");
    default: return expected("a JSON-compatible value", failure.Get(1U), "InvalidArg");
  }
}

Napi::Function json_texter(Napi::Env env) { return functions(env).text.Value(); }
Napi::Function json_copier(Napi::Env env) { return functions(env).copy.Value(); }

JsResult<JsonText> Convert<JsonText>::from_js(Napi::Value value) {
  const Napi::Value read = functions(value.Env()).text.Call({value});
  if (!read.IsString()) return json_failure(read.As<Napi::Array>());
  return JsonText{read.As<Napi::String>().Utf8Value()};
}

Napi::Value Convert<JsonText>::to_js(Napi::Env env, const JsonText& json) {
  return functions(env).parse.Call({Napi::String::New(env, json.text.data(), json.text.size())});
}

JsResult<JsonCopy> Convert<JsonCopy>::from_js(Napi::Value value) {
  const Napi::Value read = functions(value.Env()).copy.Call({value});
  if (read.IsArray()) return json_failure(read.As<Napi::Array>());
  return JsonCopy{read.As<Napi::Object>().Get(property_key(value.Env(), "copy"))};
}

}  // namespace tarnwhisk::addon
