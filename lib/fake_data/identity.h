// People: names, user names, titles and passwords, drawn from the English lists.

#pragma once

#include <string>

namespace tarnwhisk::fake_data::identity {

std::string fake_first_name();
std::string fake_last_name();

// A first name, one space and a last name, drawn in that order.
std::string fake_name();

// Lower-case letters, digits, "." and "_" only: a form pick, then a first name and what the form adds.
std::string fake_username();

// One of "Mr.", "Mrs.", "Ms.", "Miss", "Dr.".
std::string fake_title();

// One of "Jr.", "Sr.", "I", "II", "III", "IV", "V", "MD", "DDS", "PhD", "DVM".
std::string fake_suffix();

// 8 to 15 letters and digits; the length is the first draw.
std::string fake_password();

}  // namespace tarnwhisk::fake_data::identity
