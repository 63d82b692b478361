/*
 * Exposes the key/value store to templates. `over` binds each body to the store; the bodies read
 * their arguments with `TRY`, convert between template values and JSON, and make their store calls
 * with finished values. Calls with nothing to report return an empty text, so they print nothing
 * where they stand in a template.
 */
#include "template/store.h"

namespace tarnwhisk::templates {
namespace {

using jinja::Arguments;
using jinja::Outcome;
using jinja::Value;
using Store = std::shared_ptr<core::PersistenceStore>;

// Absent: no lifetime. Present: whole seconds, 0 included.
Outcome<std::optional<core::Lifetime>> ttl_from(const Arguments& arguments) {
  // An absent argument and a bad one part ways here: the first gives an empty optional, the second
  // an error from `expect_u64`.
  const Value* seconds = arguments.find("ttl_seconds");
  if (!seconds) return std::nullopt;
  return core::Lifetime(TRY(jinja::expect_u64(*seconds)));
}

Value from_stored(const std::optional<json::Value>& stored) { return stored ? jinja::from_json(*stored) : Value(); }

// A function of the store and the call's arguments.
template <typename Body>
jinja::Function over(const Store& store, Body body) {
  // Copies the shared pointer into the function, which keeps the store alive as long as the
  // function is registered.
  return [store, body](const Arguments& arguments) -> Outcome<Value> { return body(*store, arguments); };
}

Outcome<Value> store_get(core::PersistenceStore& store, const Arguments& arguments) {
  return from_stored(store.get(TRY(arguments.string("key"))));
}

Outcome<Value> store_set(core::PersistenceStore& store, const Arguments& arguments) {
  const std::string_view key = TRY(arguments.string("key"));
  json::Value value = jinja::to_json(*TRY(arguments.required("value")));
  // `TRY` returns out of the function while the call's arguments are still being built, so a bad
  // lifetime leaves the old value in place.
  store.set_with_ttl(key, std::move(value), TRY(ttl_from(arguments)));
  return Value("");
}

// One body serves both counters: the step is a template parameter, 1 for `store_incr` and -1 for
// `store_decr`.
template <std::int64_t kStep>
Outcome<Value> store_count(core::PersistenceStore& store, const Arguments& arguments) {
  return Value(store.increment_by(TRY(arguments.string("key")), kStep));
}

Outcome<Value> store_has(core::PersistenceStore& store, const Arguments& arguments) {
  return Value(store.has(TRY(arguments.string("key"))));
}

// The answer is the empty text whether or not the key was there; `store_has` is the way to find
// out.
Outcome<Value> store_del(core::PersistenceStore& store, const Arguments& arguments) {
  store.remove(TRY(arguments.string("key")));
  return Value("");
}

Outcome<Value> store_clear(core::PersistenceStore& store, const Arguments&) {
  store.clear();
  return Value("");
}

Outcome<Value> store_keys(core::PersistenceStore& store, const Arguments&) {
  std::vector<Value> keys;
  // The strings are moved out of the list the store returned, which nobody else uses.
  for (std::string& key : store.keys()) keys.emplace_back(std::move(key));
  return Value::array(std::move(keys));
}

// Reads `ttl_seconds` even when the key already has a value, so a bad lifetime fails the call here
// where `store_get_or_set` would not notice it on a hit.
Outcome<Value> store_set_nx(core::PersistenceStore& store, const Arguments& arguments) {
  const std::string_view key = TRY(arguments.string("key"));
  json::Value value = jinja::to_json(*TRY(arguments.required("value")));
  return Value(store.set_nx_with_ttl(key, std::move(value), TRY(ttl_from(arguments))));
}

// A live value is returned without reading `ttl_seconds`. On a miss the default is offered in one step with the
// look, so of callers racing on an absent key all but the one that stored get the value stored.
Outcome<Value> store_get_or_set(core::PersistenceStore& store, const Arguments& arguments) {
  const std::string_view key = TRY(arguments.string("key"));
  // Required even when the key is present: a call without `default` fails before the store is
  // looked at.
  const Value& fallback = *TRY(arguments.required("default"));
  if (auto live = store.get(key)) return jinja::from_json(*live);
  json::Value offered = jinja::to_json(fallback);
  const auto lifetime = TRY(ttl_from(arguments));
  // A value coming back means that another caller stored first, between the look above and this
  // step.
  if (auto stored = store.get_or_set(key, std::move(offered), lifetime)) return jinja::from_json(*stored);
  // This caller's value was stored. The original template value is returned, not one rebuilt from
  // its JSON form.
  return fallback;
}

Outcome<Value> store_ttl(core::PersistenceStore& store, const Arguments& arguments) {
  // When the store reports no remaining lifetime the template gets the empty value, not 0, so a
  // lifetime that has run down to 0 can be told from none.
  const auto left = store.remaining_ttl(TRY(arguments.string("key")));
  return left ? Value(left->count()) : Value();
}

}  // namespace

void add_store_functions(jinja::Environment& environment, const std::shared_ptr<core::PersistenceStore>& store) {
  environment.add_function("store_get", over(store, store_get));
  environment.add_function("store_set", over(store, store_set));
  environment.add_function("store_incr", over(store, store_count<1>));
  environment.add_function("store_decr", over(store, store_count<-1>));
  environment.add_function("store_has", over(store, store_has));
  environment.add_function("store_del", over(store, store_del));
  environment.add_function("store_clear", over(store, store_clear));
  environment.add_function("store_keys", over(store, store_keys));
  environment.add_function("store_set_nx", over(store, store_set_nx));
  environment.add_function("store_get_or_set", over(store, store_get_or_set));
  environment.add_function("store_ttl", over(store, store_ttl));
}

}  // namespace tarnwhisk::templates
