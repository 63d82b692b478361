// What the module keeps for each Node environment (the main thread, and each worker thread that loads it), and the
// count of environments that decides when the runtime goes.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <napi.h>

#include "addon/js_thread.h"
#include "addon/registry.h"
#include "addon/resolver_call.h"
#include "runtime/oneshot.h"

namespace tarnwhisk::addon {

struct EnvironmentData {
  // The class constructors, so that native code can make instances.
  std::array<Napi::FunctionReference, class_count> constructors;
  std::shared_ptr<JsThread> js_thread;
  PendingResolvers pending_resolvers;
  // The repliers of requests whose resolver's promise was collected unsettled. Such a promise never settles, and the
  // request waits for it as for any other, until its client goes or the environment does.
  std::vector<std::shared_ptr<runtime::OneshotSender<ResolverOutcome>>> unsettled;
  // See `enumerable_entries`.
  Napi::FunctionReference entries_of;
  // Makes the results of `matchRequest`.
  Napi::FunctionReference matched_response_of;
  // See `Convert<JsonText>`.
  struct JsonTextFunctions {
    Napi::FunctionReference text;
    Napi::FunctionReference copy;
    Napi::FunctionReference parse;
  } json_text;
  // Makes the records of `HttpResponse.json` without an init record.
  Napi::FunctionReference json_record_of;
  // Make the `RequestInfo` of a resolver call, from arguments and from a list (see `define_request_info`).
  struct {
    Napi::FunctionReference spread;
    Napi::FunctionReference listed;
  } request_info_of;
  // See `read_answer`.
  Napi::FunctionReference answer_reader;
  // See `property_key`: the keys in the order they were first asked for, and the place of each by its literal.
  struct {
    Napi::ObjectReference strings;
    boost::unordered_flat_map<std::pair<const char*, std::size_t>, std::uint32_t> index;
  } property_keys;
  // A native object waiting for the constructor that native code is calling (see `new_instance`).
  struct {
    void* object = nullptr;
    napi_finalize finalize = nullptr;
  } constructing;
};

// The data of `env`, made on first use.
EnvironmentData& environment_data(Napi::Env env);

// Serialises module entries: a later environment waits until an earlier one has finished its entry.
std::mutex& entry_mutex();

// Counts `env` among the users of the process-wide runtime, starting it when there is none, and registers the
// cleanup hook that takes it down after the last environment. Under `entry_mutex`.
void join_runtime(Napi::Env env);

}  // namespace tarnwhisk::addon
