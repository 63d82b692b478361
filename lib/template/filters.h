// The filters of the system's own beside the language's: base64 in both alphabets, percent-decoding, embedded JSON,
// and a random element of an array.
//
// The text filters take only strings and never turn another value into text; a decoding that would give bytes that
// are not UTF-8 fails instead. The filters keep no state, and `random_choice` draws from `TarnRng`, so a render under a
// seed picks the same elements every time.

#pragma once

#include "jinja/environment.h"

namespace tarnwhisk::templates {

// `base64_encode`, `base64_decode`, `base64_encode_urlsafe`, `base64_decode_urlsafe`, `json_decode`, `urldecode`,
// `random_choice`.
void add_own_filters(jinja::Environment& environment);

}  // namespace tarnwhisk::templates
