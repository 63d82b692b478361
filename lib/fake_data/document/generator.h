// The document generator: a request becomes a PDF file. It builds the content from a preset or the free text, puts
// the title and repetitions in place, appends the content options, resolves the page and metadata settings and
// composes the file. Draws follow one fixed order: the accent (only when absent), the composition, the content
// options, and the author last (only when absent).

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "fake_data/document/blocks.h"
#include "fake_data/document/request.h"

namespace tarnwhisk::fake_data::document {

// Fails only when the request asks for more than the limits of request.h, or when the file would exceed 256 MiB.
Result<Composed> fake_pdf_document(const PdfSpec& spec);

// The default request with `text` and `pages` (absent or 0: 1); the PDF as base64 text.
Result<std::string> fake_pdf(std::optional<std::string_view> text, std::optional<std::uint64_t> pages);

}  // namespace tarnwhisk::fake_data::document
