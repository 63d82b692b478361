// YAML text of a JSON value: one block-style document without markers, ending with a line break; an empty map or
// list is `{}` or `[]`. A text is plain unless it would read back as something else or cannot stand plain: then it is
// single-quoted, double-quoted when it holds a control character, and a literal block when it holds a line break.
// Floats keep a fraction (`1.0`), take an exponent without a plus sign outside 1e-5 to 1e16, and `.nan`, `.inf`.

#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace tarnwhisk::record {

std::string yaml_text(const json::Value& value);

// `text` as one YAML scalar on a line, quoted as above; a line break makes it double-quoted.
std::string yaml_inline_scalar(std::string_view text);

}  // namespace tarnwhisk::record
