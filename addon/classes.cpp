#include "addon/classes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "addon/environment.h"

namespace tarnwhisk::addon {

namespace {

// Fixed per class, so that instances made by any environment or load of the module are told apart alike.
constexpr std::array<napi_type_tag, class_count> type_tags = {{
    {0x7a61'7277'6869'736bULL, 0x0001'5345'5256'4552ULL},
    {0x7a61'7277'6869'736bULL, 0x0002'4841'4e44'4c45ULL},
    {0x7a61'7277'6869'736bULL, 0x0003'5245'5149'4e46ULL},
    {0x7a61'7277'6869'736bULL, 0x0004'4751'4c49'4e46ULL},
    {0x7a61'7277'6869'736bULL, 0x0005'5753'434c'4e54ULL},
    {0x7a61'7277'6869'736bULL, 0x0006'5753'5352'5652ULL},
    {0x7a61'7277'6869'736bULL, 0x0007'5353'4543'4c54ULL},
}};

const napi_type_tag& type_tag(ClassId id) { return type_tags[static_cast<std::size_t>(id)]; }

// Every class's id, for its constructor's data to point at: N-API hands the pointer back and never writes through it.
constexpr std::array<ClassId, class_count> class_ids = [] {
  std::array<ClassId, class_count> ids{};
  for (std::size_t index = 0; index < class_count; ++index) ids[index] = static_cast<ClassId>(index);
  return ids;
}();

// The constructor of a class that JavaScript may not construct: only native code, through `new_instance`, gets past.
napi_value refuse_construction(napi_env env, napi_callback_info info) noexcept {
  return guarded(env, [&]() -> napi_value {
    const Napi::CallbackInfo call(env, info);
    const ClassId id = *static_cast<const ClassId*>(call.Data());
    Napi::Object self = call.This().As<Napi::Object>();
    if (call.IsConstructCall() && detail::attach_constructing(call.Env(), self, id)) return self;
    throw make_error(call.Env(), {"Class contains no `constructor`, can not new it!"});
  });
}

std::vector<napi_property_descriptor> members_of(ClassId id) {
  std::vector<napi_property_descriptor> members;
  for (const MemberRecord& record : member_records()) {
    if (record.owner != id) continue;
    napi_property_descriptor member{};
    member.utf8name = record.name;
    member.method = record.method;
    member.getter = record.getter;
    member.setter = record.setter;
    // Methods are writable; accessors cannot be.
    const auto writable = record.method ? napi_writable : napi_default;
    member.attributes = static_cast<napi_property_attributes>(writable | napi_enumerable | napi_configurable);
    members.push_back(member);
  }
  // The members of one class come from several files; they are defined in the order of their names, whatever the
  // order in which those files registered them.
  std::ranges::sort(members, {},
                    [](const napi_property_descriptor& member) { return std::string_view(member.utf8name); });
  return members;
}

}  // namespace

void define_classes(Napi::Env env, Napi::Object exports) {
  EnvironmentData& data = environment_data(env);
  for (std::size_t index = 0; index < class_count; ++index) {
    const auto id = static_cast<ClassId>(index);
    const std::string_view name = class_name(id);
    const napi_callback own = constructor_of_class(id);
    const std::vector<napi_property_descriptor> members = members_of(id);
    napi_value constructor = nullptr;
    NAPI_THROW_IF_FAILED_VOID(env,
                              napi_define_class(env, name.data(), name.size(), own ? own : &refuse_construction,
                                                const_cast<ClassId*>(&class_ids[index]), 0, nullptr, &constructor));
    // Members defined with the class would let the engine refuse a foreign `this` in its own words; set on the
    // prototype they reach the member, which names the class it expected.
    const Napi::Value prototype = Napi::Function(env, constructor).Get("prototype");
    NAPI_THROW_IF_FAILED_VOID(env, napi_define_properties(env, prototype, members.size(), members.data()));
    exports.Set(Napi::String::New(env, name.data(), name.size()), constructor);
    data.constructors[index] = Napi::Persistent(Napi::Function(env, constructor));
    // The environment frees its references as it goes; this one must not be freed after it.
    data.constructors[index].SuppressDestruct();
  }
}

Napi::Function class_constructor(Napi::Env env, ClassId id) {
  return environment_data(env).constructors[static_cast<std::size_t>(id)].Value();
}

void attach(Napi::Env env, Napi::Object object, ClassId id, void* native, napi_finalize finalize) {
  if (napi_wrap(env, object, native, finalize, nullptr, nullptr) != napi_ok) {
    finalize(env, native, nullptr);
    throw make_error(env, {"Failed to initialize class `constructor`"});
  }
  if (napi_type_tag_object(env, object, &type_tag(id)) != napi_ok) {
    throw make_error(env, {"Failed to tag object with class identity"});
  }
}

JsResult<void*> native_of(Napi::Value value, ClassId id) {
  const napi_env env = value.Env();
  bool tagged = false;
  void* native = nullptr;
  const bool is_object = value.IsObject();
  if (is_object && napi_check_object_type_tag(env, value, &type_tag(id), &tagged) == napi_ok && tagged &&
      napi_unwrap(env, value, &native) == napi_ok) {
    return native;
  }
  if (is_object && napi_unwrap(env, value, &native) == napi_ok) {
    return js_fail(fmt::format("Value is not an instance of class `{}`", class_name(id)), "InvalidArg");
  }
  return js_fail(fmt::format("The object holds no native `{}`", class_name(id)), "InvalidArg");
}

Napi::Object new_instance(Napi::Env env, ClassId id, void* native, napi_finalize finalize) {
  auto& constructing = environment_data(env).constructing;
  constructing = {native, finalize};
  Napi::Object instance;
  try {
    instance = class_constructor(env, id).New({});
  } catch (...) {
    if (constructing.object) finalize(env, native, nullptr);
    constructing = {};
    throw;
  }
  return instance;
}

bool detail::attach_constructing(Napi::Env env, Napi::Object object, ClassId id) {
  auto& constructing = environment_data(env).constructing;
  if (!constructing.object) return false;
  const auto taken = std::exchange(constructing, {});
  attach(env, object, id, taken.object, taken.finalize);
  return true;
}

}  // namespace tarnwhisk::addon
