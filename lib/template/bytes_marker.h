// The comment that opens a template whose text is base64 of bytes: a recorded body that is not UTF-8 is kept so, and
// is answered with those bytes.

#pragma once

#include <string_view>

namespace tarnwhisk::templates {

inline constexpr std::string_view kBytesMarker = "{# base64 #}";

}  // namespace tarnwhisk::templates
