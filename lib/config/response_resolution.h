// A response section resolved into what every answer of the mock carries: a status, headers and one body source.

#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "config/response_config.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

struct ResolvedBody {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct File {
    std::string path;
    bool operator==(const File&) const = default;
  };
  struct Template {
    std::string text;
    bool operator==(const Template&) const = default;
  };
  struct TemplateFile {
    std::string path;
    bool operator==(const TemplateFile&) const = default;
  };
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  std::variant<Text, File, Template, TemplateFile, Empty> source;
  bool operator==(const ResolvedBody&) const = default;
};

struct ResolvedResponse {
  std::uint16_t status = 200;
  support::SortedMap<std::string> headers;
  ResolvedBody body;
  bool operator==(const ResolvedResponse&) const = default;
};

}  // namespace tarnwhisk::config
