// Laying out generated documents: the largest table a request may ask for must be laid out, painted and written as
// quickly as 20 million pixels a second draw the largest image (2^26 pixels), so that no document holds a worker
// for more than a few seconds.

#include <cstdint>

#include "bench/native/measure.h"
#include "fake_data/document/generator.h"
#include "fake_data/document/request.h"
#include "fake_data/rng.h"

using namespace tarnwhisk;
using namespace tarnwhisk::fake_data::document;

int main() {
  fake_data::set_seed(42);
  PdfSpec spec;
  spec.text = "Generated table";
  constexpr std::uint64_t kRows = kMaxTableCells / kMaxColumns;
  spec.tables.push_back({.rows = kRows, .columns = kMaxColumns});
  const double seconds = bench::best_seconds([&] { bench::keep(fake_pdf_document(spec)); }, 3);
  constexpr double kLargestImageSeconds = static_cast<double>(std::uint64_t{1} << 26) / 20e6;
  bench::report(
      fmt::format("document table of {} x {}, the most cells: cells a second on one thread", kRows, kMaxColumns),
      static_cast<double>(kRows * kMaxColumns) / seconds, bench::Bound::AtLeast,
      static_cast<double>(kMaxTableCells) / kLargestImageSeconds);
}
