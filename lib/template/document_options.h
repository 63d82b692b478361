// The keyword options of the template functions `fake_document` and `fake_document_data_uri`, read into a document
// request: preset, page size, orientation, font, accent, chart and the counts, texts and switches of the request.
// Only the enumerated and structured options can fail, with a template error naming the option; an option of another
// JSON kind counts as absent.

#pragma once

#include "error/error.h"
#include "fake_data/document/blocks.h"
#include "json/value.h"

namespace tarnwhisk::templates {

Result<fake_data::document::PdfSpec> document_request(const json::Object& arguments);

// The request composed; fails with the option's error or when the request is beyond the document limits.
Result<fake_data::document::Composed> document_from_args(const json::Object& arguments);

}  // namespace tarnwhisk::templates
