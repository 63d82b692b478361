// JSON text to values. Records are read through the pull interface underneath, json/scanner.h.

#pragma once

#include <string_view>

#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::json {

// The one value that `text` holds, nested at most 127 deep. A repeated key keeps its first place and its last value;
// `-0` and integers beyond 64 bits are floats. Fails with a `Json` error, "{} at line {} column {}".
Result<Value> parse(std::string_view text);

}  // namespace tarnwhisk::json
