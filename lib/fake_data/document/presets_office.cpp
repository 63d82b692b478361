// The office and legal presets: services agreement, non-disclosure agreement, letter, memorandum, application form,
// certificate and resume.

#include <array>

#include <fmt/format.h>

#include "fake_data/document/composition.h"
#include "fake_data/document/filler.h"
#include "fake_data/document/values.h"
#include "support/text.h"

namespace tarnwhisk::fake_data::document {

namespace {

using enum Align;
constexpr FontFamily kSans = FontFamily::Helvetica;
constexpr FontFamily kSerif = FontFamily::Times;

constexpr std::array<std::string_view, 7> kClauses = {
    "Confidential Information", "Permitted Use", "Exclusions",   "Term and Survival",
    "Return and Destruction",   "Remedies",      "Governing Law"};
constexpr std::array<std::string_view, 4> kFormSections = {"Applicant", "Address", "Employment", "Declaration"};
std::string profession() { return filler::profession(); }

Composition contract() {
  const std::string supplier = filler::company();
  const std::string customer = filler::company();
  Composition c;
  c.blocks.emplace_back(heading("Master Services Agreement", 1));
  c.blocks.emplace_back(
      Paragraph{fmt::format("This agreement is made on {} between {} (the Supplier) and {} (the Customer).",
                            long_date(), supplier, customer)});
  for (int i = 1; i <= 8; ++i) {
    const std::string label = filler::label();
    std::string body = filler::prose(4);
    c.blocks.emplace_back(heading(fmt::format("{}. {}", i, label), 3));
    c.blocks.emplace_back(Paragraph{std::move(body)});
  }
  c.blocks.emplace_back(
      Signatures{{fmt::format("For and on behalf of {}", supplier), fmt::format("For and on behalf of {}", customer)}});
  c.footer = "Master Services Agreement - confidential";
  c.meta.title = "Master Services Agreement";
  c.font = kSerif;
  return c;
}

Composition nda() {
  const std::string first = filler::company();
  const std::string second = filler::company();
  std::vector<std::string> recitals;
  for (int i = 0; i < 3; ++i) recitals.push_back(filler::prose(2));
  Composition c;
  c.blocks.emplace_back(heading("Mutual Non-Disclosure Agreement", 1));
  c.blocks.emplace_back(Paragraph{
      fmt::format("Dated {}, between {} and {}, each of whom may disclose confidential information to the other.",
                  long_date(), first, second)});
  c.blocks.emplace_back(heading("Recitals", 2));
  c.blocks.emplace_back(List{.items = std::move(recitals), .ordered = true});
  for (std::size_t i = 0; i < kClauses.size(); ++i) {
    std::string body = filler::prose(4);
    c.blocks.emplace_back(heading(fmt::format("{}. {}", i + 1, kClauses[i]), 3));
    c.blocks.emplace_back(Paragraph{std::move(body)});
  }
  c.blocks.emplace_back(Signatures{{fmt::format("For {}", first), fmt::format("For {}", second)}});
  c.footer = "Confidential";
  c.meta.title = "Mutual Non-Disclosure Agreement";
  c.meta.keywords = "nda, confidentiality";
  c.font = kSerif;
  return c;
}

Composition letter() {
  const std::string sender = filler::company();
  const std::string sender_street = filler::street_address();
  const std::string city = filler::city();
  const std::string zip = filler::zip();
  const std::string recipient = filler::name();
  const std::string recipient_street = filler::street_address();
  const std::string salutation = filler::last_name();
  std::string first = filler::prose(5);
  std::string second = filler::prose(4);
  std::string third = filler::prose(3);
  const std::string signatory = filler::name();
  const std::string role = profession();

  Composition c;
  c.blocks.emplace_back(styled(sender, 13, 0.1, true, false, kSans, Left));
  c.blocks.emplace_back(TextLine{sender_street});
  c.blocks.emplace_back(TextLine{fmt::format("{}, {}", city, zip)});
  c.blocks.emplace_back(Spacer{18});
  c.blocks.emplace_back(TextLine{long_date()});
  c.blocks.emplace_back(Spacer{14});
  c.blocks.emplace_back(TextLine{recipient});
  c.blocks.emplace_back(TextLine{recipient_street});
  c.blocks.emplace_back(Spacer{14});
  c.blocks.emplace_back(TextLine{fmt::format("Dear {},", salutation)});
  c.blocks.emplace_back(Spacer{6});
  c.blocks.emplace_back(Paragraph{std::move(first)});
  c.blocks.emplace_back(Paragraph{std::move(second)});
  c.blocks.emplace_back(Paragraph{std::move(third)});
  c.blocks.emplace_back(Spacer{16});
  c.blocks.emplace_back(TextLine{"Yours sincerely,"});
  c.blocks.emplace_back(Spacer{26});
  c.blocks.emplace_back(TextLine{signatory});
  c.blocks.emplace_back(styled(role, 9.5, 0.42, false, true, kSans, Left));
  c.meta.title = fmt::format("Letter from {}", sender);
  c.page_numbers = false;
  c.font = kSerif;
  return c;
}

Composition memo() {
  const std::string to_name = filler::name();
  const std::string to_role = profession();
  const std::string from_name = filler::name();
  const std::string from_role = profession();
  const std::string subject = filler::headline();
  std::string first = filler::prose(5);
  std::string second = filler::prose(4);
  std::vector<std::string> actions;
  for (int i = 0; i < 4; ++i) actions.push_back(filler::prose_sentence());

  Composition c;
  c.blocks.emplace_back(styled("MEMORANDUM", 16, 0.1, true, false, kSans, Left));
  c.blocks.emplace_back(Rule{});
  c.blocks.emplace_back(KeyValues{{{"To", fmt::format("{}, {}", to_name, to_role)},
                                   {"From", fmt::format("{}, {}", from_name, from_role)},
                                   {"Date", long_date()},
                                   {"Subject", subject}}});
  c.blocks.emplace_back(Rule{});
  c.blocks.emplace_back(Paragraph{std::move(first)});
  c.blocks.emplace_back(Paragraph{std::move(second)});
  c.blocks.emplace_back(heading("Actions", 2));
  c.blocks.emplace_back(List{.items = std::move(actions), .ordered = true});
  c.footer = "Internal - not for circulation";
  c.meta.title = "Memorandum";
  return c;
}

Composition form() {
  const std::string name = filler::label();
  std::array<std::array<std::string, 3>, 4> fields;
  for (auto& section : fields) {
    for (std::string& field : section) field = filler::label();
  }
  const std::string code = hex_code();

  Composition c;
  c.blocks.emplace_back(heading(fmt::format("{} application", name), 1));
  c.blocks.emplace_back(styled("Complete every field in black ink and capitals.", 9.5, 0.42, false, true, kSans, Left));
  for (std::size_t s = 0; s < kFormSections.size(); ++s) {
    c.blocks.emplace_back(heading(std::string(kFormSections[s]), 2));
    for (std::string& field : fields[s]) {
      c.blocks.emplace_back(TextLine{std::move(field)});
      c.blocks.emplace_back(Rule{});
    }
  }
  c.blocks.emplace_back(Signatures{{"Signature of applicant", "Date"}});
  c.footer = fmt::format("Form {} rev 3", code);
  c.meta.title = "Application form";
  return c;
}

Composition certificate() {
  const std::string recipient = filler::name();
  const std::string issuer = filler::company();
  const std::string programme = filler::label();

  Composition c;
  c.blocks.emplace_back(Spacer{60});
  c.blocks.emplace_back(styled("Certificate of Achievement", 30, 0.1, true, false, kSerif, Center));
  c.blocks.emplace_back(Spacer{24});
  c.blocks.emplace_back(styled("This is to certify that", 12, 0.42, false, true, kSerif, Center));
  c.blocks.emplace_back(Spacer{10});
  c.blocks.emplace_back(styled(recipient, 24, 0.1, true, false, kSerif, Center));
  c.blocks.emplace_back(Spacer{10});
  c.blocks.emplace_back(
      styled(fmt::format("has completed the {} programme to the standard required by {}.", programme, issuer), 12, 0.1,
             false, false, kSerif, Center));
  c.blocks.emplace_back(Spacer{40});
  c.blocks.emplace_back(styled(fmt::format("Awarded {}", long_date()), 10, 0.42, false, false, kSans, Center));
  c.blocks.emplace_back(Signatures{{fmt::format("For {}", issuer)}});
  c.meta.title = fmt::format("Certificate - {}", recipient);
  c.landscape = true;
  c.page_numbers = false;
  c.font = kSerif;
  return c;
}

Composition resume() {
  const std::string name = filler::name();
  const std::string email = filler::email();
  const std::string phone = filler::phone();
  const std::string city = filler::city();
  std::string summary = filler::prose(3);
  struct Job {
    std::string role;
    std::string employer;
    std::string from;
    std::string to;
    std::vector<std::string> duties;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < 3; ++i) {
    Job job;
    job.role = profession();
    job.employer = filler::company();
    job.from = past_date();
    job.to = past_date();
    for (int d = 0; d < 3; ++d) job.duties.push_back(filler::prose_sentence());
    jobs.push_back(std::move(job));
  }
  std::vector<std::string> skills;
  for (int i = 0; i < 15; ++i) skills.push_back(filler::label());

  Composition c;
  c.blocks.emplace_back(heading(name, 1));
  c.blocks.emplace_back(styled(fmt::format("{} - {} - {}", email, phone, city), 9.5, 0.42, false, false, kSans, Left));
  c.blocks.emplace_back(Paragraph{std::move(summary)});
  c.blocks.emplace_back(heading("Experience", 2));
  for (Job& job : jobs) {
    c.blocks.emplace_back(heading(fmt::format("{} - {}", job.role, job.employer), 3));
    c.blocks.emplace_back(styled(fmt::format("{} to {}", job.from, job.to), 9, 0.42, false, true, kSans, Left));
    c.blocks.emplace_back(List{.items = std::move(job.duties), .ordered = false});
  }
  c.blocks.emplace_back(heading("Skills", 2));
  c.blocks.emplace_back(Columns{.text = support::join(skills, "   "), .count = 3});
  c.meta.title = fmt::format("{} - CV", name);
  return c;
}

}  // namespace

Composition office_preset(Preset kind) {
  switch (kind) {
    case Preset::Contract: return contract();
    case Preset::Nda: return nda();
    case Preset::Letter: return letter();
    case Preset::Memo: return memo();
    case Preset::Form: return form();
    case Preset::Certificate: return certificate();
    default: return resume();
  }
}

}  // namespace tarnwhisk::fake_data::document
