/*
 * Draws company names, suffixes, job words and industries from fixed tables. The public functions
 * hand a table to pick and return a copy of the entry; the company name alone is composed from
 * several draws. The tables never change, so what varies from call to call comes from pick and
 * pick_below.
 */
#include "fake_data/company.h"

#include <string_view>

#include <fmt/format.h>

#include "fake_data/pick.h"
#include "fake_data/word_lists.h"

namespace tarnwhisk::fake_data::company {
namespace {

// Used both inside company names and for the suffix on its own, so a change here shows in both.
// The entries carry no leading space, since the format strings of fake_company put it in.
constexpr std::string_view kSuffixes[] = {"Inc", "and Sons", "LLC", "Group"};

// The two repeated titles take two slots each, so the 64 entries hold 62 different titles. Taking
// a repeat out shortens the table and moves the later entries to other indexes.
constexpr std::string_view kJobTitles[] = {
    "teacher",
    "actor",
    "musician",
    "philosopher",
    "writer",
    "doctor",
    "accountant",
    "agriculturist",
    "architect",
    "economist",
    "engineer",
    "interpreter",
    "attorney at law",
    "advocate",
    "librarian",
    "statistician",
    "human resources",
    "firefighter",
    "judge",
    "police officer",
    "astronomer",
    "biologist",
    "chemist",
    "physicist",
    "programmer",
    "web developer",
    "designer",
    "nurse",
    "chef",
    "pilot",
    "driver",
    "gardener",
    "plumber",
    "carpenter",
    "electrician",
    "editor",
    "journalist",
    "analyst",
    "barista",
    "baker",
    "broker",
    "cashier",
    "coach",
    "counselor",
    "dentist",
    "farmer",
    "geologist",
    "jeweller",
    "lawyer",
    "model",
    "notary",
    "optician",
    "painter",
    "pharmacist",
    "scientist",
    "surgeon",
    "waiter",
    "welder",
    "writer",
    "software engineer",
    "zoologist",
    "vet",
    "pilot",
    "treasurer",
};
// Counts entries with the repeats, so adding or removing a title stops the build until this
// number, which the header also promises, is brought into line.
static_assert(std::size(kJobTitles) == 64);

// Names of two words are joined by a hyphen, as in "Real-Estate", so no entry contains a space.
constexpr std::string_view kJobFields[] = {
    "Marketing",          "IT",           "Accounting",  "Administration", "Advertising",   "Banking",
    "Community-Services", "Construction", "Consulting",  "Design",         "Education",     "Farming",
    "Government",         "Healthcare",   "Hospitality", "Legal",          "Manufacturing", "Mining",
    "Real-Estate",        "Retail",       "Sales",       "Technology",
};

// Some of these words, such as "Architect" and "Analyst", also stand in kJobTitles in lower case.
// The two tables are independent, so an edit to one does not reach the other.
constexpr std::string_view kJobPositions[] = {
    "Supervisor",  "Associate",    "Executive",      "Liaison",       "Officer",   "Manager",    "Engineer",
    "Specialist",  "Director",     "Coordinator",    "Administrator", "Architect", "Analyst",    "Designer",
    "Planner",     "Orchestrator", "Technician",     "Developer",     "Producer",  "Consultant", "Assistant",
    "Facilitator", "Agent",        "Representative", "Strategist",
};

constexpr std::string_view kJobSeniorities[] = {
    "Lead",     "Senior",  "Junior", "Corporate",     "National", "Regional",
    "District", "Central", "Global", "International", "Chief",    "Principal",
};

// Unlike the job fields, these entries may contain spaces and "&", and fake_industry returns them
// unescaped.
constexpr std::string_view kIndustries[] = {
    "Accounting",
    "Airlines & Aviation",
    "Apparel & Fashion",
    "Architecture & Planning",
    "Automotive",
    "Banking",
    "Biotechnology",
    "Broadcast Media",
    "Building Materials",
    "Chemicals",
    "Civil Engineering",
    "Computer Hardware",
    "Computer Networking",
    "Computer Software",
    "Construction",
    "Consumer Electronics",
    "Consumer Goods",
    "Defense & Space",
    "Design",
    "E-Learning",
    "Education Management",
    "Electrical Manufacturing",
    "Entertainment",
    "Environmental Services",
    "Events Services",
    "Farming",
    "Financial Services",
    "Food & Beverages",
    "Food Production",
    "Furniture",
    "Government Administration",
    "Graphic Design",
    "Higher Education",
    "Hospital & Health Care",
    "Hospitality",
    "Human Resources",
    "Information Technology and Services",
    "Insurance",
    "Internet",
    "Investment Banking",
    "Law Practice",
    "Legal Services",
    "Logistics and Supply Chain",
    "Machinery",
    "Management Consulting",
    "Maritime",
    "Marketing and Advertising",
    "Media Production",
    "Medical Devices",
    "Mining & Metals",
    "Music",
    "Nonprofit Organization Management",
    "Oil & Energy",
    "Online Media",
    "Pharmaceuticals",
    "Photography",
    "Printing",
    "Public Relations and Communications",
    "Publishing",
    "Real Estate",
    "Renewables & Environment",
    "Research",
    "Restaurants",
    "Retail",
    "Security and Investigations",
    "Semiconductors",
    "Sporting Goods",
    "Staffing and Recruiting",
    "Telecommunications",
    "Textiles",
    "Translation and Localization",
    "Transportation",
    "Utilities",
    "Venture Capital",
    "Veterinary",
    "Warehousing",
    "Wholesale",
    "Wine and Spirits",
    "Wireless",
    "Writing and Editing",
};

}  // namespace

std::string fake_company() {
  // The draws are separate statements, so they happen in this order, and they are all made before
  // the form is looked at. Moving `second` into the two-name branch would make the number of draws
  // depend on the form.
  const std::uint64_t form = pick_below(2);
  const std::string_view first = pick(word_lists::last_names);
  const std::string_view second = pick(word_lists::last_names);
  const std::string_view suffix = pick(kSuffixes);
  if (form == 0) return fmt::format("{} {}", first, suffix);
  // The two names are drawn independently and may be equal. With the suffix "and Sons" the result
  // reads "{first} and {second} and Sons".
  return fmt::format("{} and {} {}", first, second, suffix);
}

std::string fake_company_suffix() { return std::string(pick(kSuffixes)); }

std::string fake_job_title() { return std::string(pick(kJobTitles)); }

std::string fake_job_field() { return std::string(pick(kJobFields)); }

std::string fake_job_position() { return std::string(pick(kJobPositions)); }

std::string fake_job_seniority() { return std::string(pick(kJobSeniorities)); }

std::string fake_industry() { return std::string(pick(kIndustries)); }

}  // namespace tarnwhisk::fake_data::company
