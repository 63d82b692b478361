// Companies and jobs.

#pragma once

#include <string>

namespace tarnwhisk::fake_data::company {

// "{last} {suffix}" or "{last} and {last} {suffix}"; both last names are drawn whichever form is picked.
std::string fake_company();

// One of "Inc", "and Sons", "LLC", "Group".
std::string fake_company_suffix();

// One of 64 professions in lower case; writer and pilot stand twice.
std::string fake_job_title();
std::string fake_job_field();
std::string fake_job_position();
std::string fake_job_seniority();
std::string fake_industry();

}  // namespace tarnwhisk::fake_data::company
