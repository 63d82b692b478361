// The registration of the language's own vocabulary, one function for each group.

#pragma once

#include "jinja/environment.h"

namespace tarnwhisk::jinja {

void add_standard_filters(Environment& environment);
void add_text_filters(Environment& environment);
void add_collection_filters(Environment& environment);
void add_date_filter(Environment& environment);
void add_standard_tests(Environment& environment);
void add_standard_functions(Environment& environment);

}  // namespace tarnwhisk::jinja
