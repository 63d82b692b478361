#include "services/fake_pdf.h"

#include "fake_data/document/generator.h"
#include "support/base64.h"

namespace tarnwhisk::services::fake_pdf {

Result<std::string> generate(std::uint32_t pages, const std::optional<std::string>& text) {
  std::optional<std::string_view> given;
  if (text) given = *text;
  std::string base64 = TRY(fake_data::document::fake_pdf(given, pages));
  if (const Result<std::string> decoded = support::base64_decode(base64); !decoded) {
    return fail("Failed to decode PDF: {}", decoded.error().text());
  }
  return base64;
}

}  // namespace tarnwhisk::services::fake_pdf
