// The content of a document as its source proposes it (a preset or the free text), before the request's settings
// are applied; and the two block builders that presets and content options share.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_data/document/blocks.h"

namespace tarnwhisk::fake_data::document {

struct Composition {
  std::vector<Block> blocks;
  std::optional<std::string> header;
  std::optional<std::string> footer;
  Meta meta;
  bool landscape = false;
  bool page_numbers = true;
  FontFamily font = FontFamily::Helvetica;
};

// A table of made-up line items: "Description", "Reference", then labelled money columns.
Table generated_table(std::uint64_t rows, std::uint64_t columns);

// A chart of `points` made-up monthly values from 12 to 100, labelled from "Jan".
Chart chart_block(ChartKind kind, std::uint64_t points, Rgb color, std::optional<std::string> title);

// The composition of a preset; only those with a chart or a tinted callout use the accent.
Composition preset(Preset kind, Rgb accent);

// The builders of `preset`, one file a family.
Composition commerce_preset(Preset kind);
Composition statement(Rgb accent);
Composition office_preset(Preset kind);
Composition reading_preset(Preset kind, Rgb accent);

// Shorthands for the presets' styled lines.
StyledText styled(std::string text, double size, double grey, bool bold, bool italic, FontFamily family, Align align);
Heading heading(std::string text, std::uint8_t level);

}  // namespace tarnwhisk::fake_data::document
