/*
 * Reads one value, then requires that only white space follows it in the text.
 */
#include "json/reader.h"

#include "json/scanner.h"

namespace tarnwhisk::json {

Result<Value> parse(std::string_view text) {
  Scanner scanner(text);
  Result<Value> value = scanner.read_value();
  if (value) TRY(scanner.finish());
  return value;
}

}  // namespace tarnwhisk::json
