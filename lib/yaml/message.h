// The wording of YAML failures: where a node stands ("mocks[0].priority") and where it begins ("line 3 column 7").
//
// A failure reads "path: message at line L column C". The path is left out, with its ": ", for the document's top node;
// the position is left out at line 1 column 1, where it would tell nothing.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error/error.h"
#include "yaml/event.h"

namespace tarnwhisk::yaml {

// " at line L column C", or nothing at line 1 column 1.
std::string position_suffix(Mark mark);

// A `Yaml` error of a node: "path: message at line L column C".
TarnwhiskError node_error(std::string_view path, std::string_view message, Mark mark);

// "invalid type: {found}, expected {expected}", for a value of the wrong kind; `found` as `describe` words it.
std::string invalid_type(std::string_view found, std::string_view expected);

// "invalid value: {found}, expected {expected}", for a value of the right kind that cannot be taken.
std::string invalid_value(std::string_view found, std::string_view expected);

// The path of a mapping's value under `key`, as written. A key that is no scalar, or an alias, is named "?".
std::string key_path(std::string_view path, std::string_view key);

// The path of a sequence's element, counted from 0.
std::string index_path(std::string_view path, std::size_t index);

}  // namespace tarnwhisk::yaml
