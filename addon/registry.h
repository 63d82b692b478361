// The registration records of everything the module shows to JavaScript, collected while the shared object loads.
//
// A source file declares what it adds once, beside the code, as a `Registration` in its unnamed namespace; the module
// entry reads the records and builds the namespaces and classes of each environment from them. Records are only
// added before the first entry runs, so reading them needs no lock.
//
//   const Registration parse_entry = js_function<&parse_config_string>(Namespace::Root, "parseConfigString");
//   const Registration port_entry = js_getter<&Server::port>("port");

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <napi.h>

namespace tarnwhisk::addon {

// Where a function goes: on the exports object itself, or on one of the namespace objects.
enum class Namespace : std::uint8_t { Root, Http, Graphql, HttpResponse, Ws, World, Fake, Services };

// The name of a namespace object on the exports; empty for the root.
std::string_view namespace_name(Namespace place);

inline constexpr Namespace namespaces[] = {Namespace::Http,  Namespace::Graphql, Namespace::HttpResponse, Namespace::Ws,
                                           Namespace::World, Namespace::Fake,    Namespace::Services};

// The classes of the module, in the order the entry defines them.
enum class ClassId : std::uint8_t {
  TarnwhiskServer,
  RequestHandler,
  RequestInfo,
  GraphQlRequestInfo,
  WebSocketClientHandle,
  WebSocketServerHandle,
  SseClientHandle,
};

inline constexpr std::size_t class_count = 7;

std::string_view class_name(ClassId id);

// A value set on a namespace, made in each environment by `create` (usually a function named `name`).
struct ExportRecord {
  Namespace place;
  const char* name;
  Napi::Value (*create)(Napi::Env env, const char* name);
};

// A method (`method` set) or an accessor (`getter`, optionally `setter`) on the prototype of a class.
struct MemberRecord {
  ClassId owner;
  const char* name;
  napi_callback method = nullptr;
  napi_callback getter = nullptr;
  napi_callback setter = nullptr;
};

// Makes a class constructible from JavaScript with this callback. A class without one refuses `new`.
struct ConstructorRecord {
  ClassId owner;
  napi_callback construct;
};

class Registration {
 public:
  Registration(ExportRecord record);       // NOLINT(google-explicit-constructor): declared as `= js_function<...>`
  Registration(MemberRecord record);       // NOLINT(google-explicit-constructor)
  Registration(ConstructorRecord record);  // NOLINT(google-explicit-constructor)
};

const std::vector<ExportRecord>& export_records();
const std::vector<MemberRecord>& member_records();
// The constructor of `id`, or null.
napi_callback constructor_of_class(ClassId id);

}  // namespace tarnwhisk::addon
