#include "fake_data/contact.h"

#include <string_view>

#include "fake_data/identity.h"
#include "fake_data/pick.h"
#include "fake_data/word_lists.h"
#include "support/unicode.h"

namespace tarnwhisk::fake_data::contact {
namespace {

constexpr std::string_view kEmailEndings[] = {"com", "net", "org"};

constexpr std::string_view kPhoneForms[] = {
    "(^##) ###-#### x###", "(^##) ###-#### x####", "(^##) ###-#### x#####", "(^##) ###-####",
    "1-^##-###-#### x###", "1-^##-###-#### x####", "1-^##-###-#### x#####", "1-^##-###-####",
    "^##-###-#### x###",   "^##-###-#### x####",   "^##-###-#### x#####",   "^##-###-####",
    "^##.###.#### x###",   "^##.###.#### x####",   "^##.###.#### x#####",   "^##.###.####",
};
constexpr std::string_view kCellPhoneForms[] = {"^##-###-####", "(^##) ###-####", "1-^##-###-####", "^##.###.####"};

}  // namespace

std::string fake_email() {
  std::string email = support::to_lower(pick(word_lists::first_names));
  email += "@example.";
  email += pick(kEmailEndings);
  return email;
}

std::string fake_free_email() {
  std::string email = identity::fake_username();
  email += '@';
  email += pick(word_lists::free_email_domains);
  return email;
}

std::string fake_phone() { return numerify(pick(kPhoneForms)); }

std::string fake_cell_phone() { return numerify(pick(kCellPhoneForms)); }

}  // namespace tarnwhisk::fake_data::contact
