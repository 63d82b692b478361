/*
 * Gathers the registration records in one process-wide store and hands them out by reference. Each
 * Registration constructor adds to the store while statics are initialised; the accessors at the
 * end read it when an environment is set up. Names are kept as bare pointers, so they must live as
 * long as the process, as string literals do.
 */
#include "addon/registry.h"

#include <array>

namespace tarnwhisk::addon {

namespace {

struct Records {
  std::vector<ExportRecord> exports;
  std::vector<MemberRecord> members;
  // Value-initialised to null, which is what marks a class without a constructor record.
  std::array<napi_callback, class_count> constructors{};
};

// Built on first use, since registrations run as other files' statics are initialised.
Records& records() {
  static Records instance;
  return instance;
}

}  // namespace

std::string_view namespace_name(Namespace place) {
  switch (place) {
    case Namespace::Root: return "";
    case Namespace::Http: return "http";
    case Namespace::Graphql: return "graphql";
    case Namespace::HttpResponse: return "HttpResponse";
    case Namespace::Ws: return "ws";
    case Namespace::World: return "world";
    case Namespace::Fake: return "fake";
    case Namespace::Services: return "services";
  }
  return "";
}

std::string_view class_name(ClassId id) {
  // Indexed by the enum's value, so the order must follow ClassId: RequestInfo is 2 and takes the
  // third name.
  static constexpr std::array<std::string_view, class_count> names = {
      "TarnwhiskServer",       "RequestHandler",        "RequestInfo",     "GraphQlRequestInfo",
      "WebSocketClientHandle", "WebSocketServerHandle", "SseClientHandle",
  };
  return names[static_cast<std::size_t>(id)];
}

Registration::Registration(ExportRecord record) { records().exports.push_back(record); }

Registration::Registration(MemberRecord record) { records().members.push_back(record); }

Registration::Registration(ConstructorRecord record) {
  records().constructors[static_cast<std::size_t>(record.owner)] = record.construct;
}

const std::vector<ExportRecord>& export_records() { return records().exports; }

const std::vector<MemberRecord>& member_records() { return records().members; }

napi_callback constructor_of_class(ClassId id) { return records().constructors[static_cast<std::size_t>(id)]; }

}  // namespace tarnwhisk::addon
