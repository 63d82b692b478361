#include "fake_data/document/filler.h"

#include "fake_data/company.h"
#include "fake_data/contact.h"
#include "fake_data/datetime.h"
#include "fake_data/finance.h"
#include "fake_data/identifiers.h"
#include "fake_data/identity.h"
#include "fake_data/location.h"
#include "fake_data/prose.h"
#include "fake_data/text.h"

namespace tarnwhisk::fake_data::document::filler {

std::string company() { return company::fake_company(); }
std::string name() { return identity::fake_name(); }
std::string last_name() { return identity::fake_last_name(); }
std::string email() { return contact::fake_email(); }
std::string phone() { return contact::fake_phone(); }
std::string street_address() { return location::fake_street_address(); }
std::string city() { return location::fake_city(); }
std::string zip() { return location::fake_zip(); }
std::string words(std::uint64_t count) { return text::fake_words(count); }
std::string word() { return text::fake_word(); }
std::string slug() { return text::fake_slug(); }
std::string label() { return prose::fake_label(); }
std::string headline() { return prose::fake_headline(); }
std::string prose(std::uint64_t sentences) { return prose::fake_prose(sentences); }
std::string prose_sentence() { return prose::fake_prose_sentence(); }
std::string token() { return identifiers::fake_token(); }
std::string job_field() { return company::fake_job_field(); }
std::string profession() { return company::fake_job_title(); }
std::string time() { return datetime::fake_time(); }
std::string currency_symbol() { return finance::fake_currency_symbol(); }
std::string currency_code() { return finance::fake_currency_code(); }

}  // namespace tarnwhisk::fake_data::document::filler
