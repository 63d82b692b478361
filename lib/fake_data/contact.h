// Contact details: e-mail addresses and telephone numbers.

#pragma once

#include <string>

namespace tarnwhisk::fake_data::contact {

// A lower-cased first name at example.com, example.net or example.org.
std::string fake_email();

// A user name at one of three free-mail providers under example.com.
std::string fake_free_email();

// One of 16 North American forms, some with an extension; each "^" a digit 1-9 and each "#" a digit.
std::string fake_phone();

// One of 4 forms, without extension.
std::string fake_cell_phone();

}  // namespace tarnwhisk::fake_data::contact
