// The regular expressions that the detection steps share. Each is compiled on first use, by whichever thread needs it
// first, and then only read.

#pragma once

#include "support/regex.h"

namespace tarnwhisk::type_detector {

// Only the beginning is anchored; the group `media` is the media type.
const support::Regex& data_uri_regex();
const support::Regex& email_regex();
const support::Regex& phone_regex();
const support::Regex& ip_regex();
const support::Regex& etag_regex();
const support::Regex& hex_regex();
const support::Regex& semver_regex();
const support::Regex& uuid_regex();
// Only the beginning is anchored.
const support::Regex& timestamp_regex();
const support::Regex& url_regex();
const support::Regex& iso_date_regex();

}  // namespace tarnwhisk::type_detector
