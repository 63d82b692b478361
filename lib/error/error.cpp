/*
 * Turns an error into the words users read: `display()` puts the prefix of the kind before the
 * text, and `from_errno` words a system error code.
 */
#include "error/error.h"

#include <string_view>
#include <system_error>

namespace tarnwhisk {
namespace {

std::string_view prefix_of(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Config: return "configuration error: ";
    case ErrorKind::Template: return "template error: ";
    case ErrorKind::InvalidPattern: return "invalid pattern: ";
    case ErrorKind::NotFound: return "not found: ";
    case ErrorKind::Conflict: return "conflict: ";
    case ErrorKind::Script: return "script error: ";
    // `Message`, `Io`, `Json` and `Yaml` land here and print their text alone.
    default: return "";
  }
}

}  // namespace

TarnwhiskError TarnwhiskError::from_errno(int code) {
  return {ErrorKind::Io, fmt::format("{} (os error {})", std::generic_category().message(code), code)};
}

std::string TarnwhiskError::display() const { return fmt::format("{}{}", prefix_of(kind_), text_); }

}  // namespace tarnwhisk
