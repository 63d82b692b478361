/*
 * Makes e-mail addresses and telephone numbers by filling fixed shapes with random picks. An
 * address joins a drawn local part to a domain under a reserved example name, and a telephone
 * number is a drawn pattern whose placeholders numerify fills.
 */
#include "fake_data/contact.h"

#include <string_view>

#include "fake_data/identity.h"
#include "fake_data/pick.h"
#include "fake_data/word_lists.h"
#include "support/ascii.h"

namespace tarnwhisk::fake_data::contact {
namespace {

constexpr std::string_view kEmailEndings[] = {"com", "net", "org"};
// Free-mail providers of our own, under example.com, so that no fake address belongs to a real mailbox.
constexpr std::string_view kFreeEmailDomains[] = {"mail.example.com", "inbox.example.com", "webmail.example.com"};

// "^" keeps the area code from starting with 0: "^##" can give 305 but not 035.
constexpr std::string_view kPhoneForms[] = {
    "(^##) ###-#### x###", "(^##) ###-#### x####", "(^##) ###-#### x#####", "(^##) ###-####",
    "1-^##-###-#### x###", "1-^##-###-#### x####", "1-^##-###-#### x#####", "1-^##-###-####",
    "^##-###-#### x###",   "^##-###-#### x####",   "^##-###-#### x#####",   "^##-###-####",
    "^##.###.#### x###",   "^##.###.#### x####",   "^##.###.#### x#####",   "^##.###.####",
};
// The same four shapes that kPhoneForms holds without an extension.
constexpr std::string_view kCellPhoneForms[] = {"^##-###-####", "(^##) ###-####", "1-^##-###-####", "^##.###.####"};

}  // namespace

std::string fake_email() {
  // The names are ASCII.
  std::string email(pick(word_lists::first_names));
  // Changes the copy made above, so the shared list of names keeps its capitals.
  for (char& character : email) character = support::ascii_lower(character);
  email += "@example.";
  email += pick(kEmailEndings);
  return email;
}

std::string fake_free_email() {
  std::string email = identity::fake_username();
  email += '@';
  email += pick(kFreeEmailDomains);
  return email;
}

std::string fake_phone() { return numerify(pick(kPhoneForms)); }

std::string fake_cell_phone() { return numerify(pick(kCellPhoneForms)); }

}  // namespace tarnwhisk::fake_data::contact
