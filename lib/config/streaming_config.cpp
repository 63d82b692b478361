#include "config/streaming_config.h"

#include <iterator>

#include "record/node.h"
#include "record/source.h"

namespace tarnwhisk::config {
namespace {

constexpr WsActionWord::Word kWords[] = {WsActionWord::Word::Echo, WsActionWord::Word::Forward};

std::optional<WsActionWord> word_of(std::string_view text) {
  if (text == "echo") return WsActionWord{WsActionWord::Word::Echo};
  if (text == "forward") return WsActionWord{WsActionWord::Word::Forward};
  return std::nullopt;
}

std::optional<WsActionWord> word_of(const record::Node& node) {
  if (const auto* text = std::get_if<std::string>(&node.value)) return word_of(*text);
  const auto* entries = std::get_if<record::Mapping>(&node.value);
  if (entries == nullptr || entries->size() != 1) return std::nullopt;
  const auto& [key, value] = entries->front();
  if (!std::holds_alternative<std::nullptr_t>(value.value)) return std::nullopt;
  if (const auto* place = std::get_if<std::uint64_t>(&key.value)) {
    if (*place < std::size(kWords)) return WsActionWord{kWords[*place]};
    return std::nullopt;
  }
  if (const auto* text = std::get_if<std::string>(&key.value)) return word_of(*text);
  return std::nullopt;
}

}  // namespace
}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

Result<> Kind<config::WsActionWord>::read(Source& source, config::WsActionWord& word) {
  Node storage;
  const Node* buffered = TRY(source.buffer(storage));
  const std::optional<config::WsActionWord> read = config::word_of(*buffered);
  if (!read) return fail("not an action word");
  word = *read;
  return {};
}

json::Value Kind<config::WsActionWord>::write(const config::WsActionWord& word) {
  return json::Value(word.word == config::WsActionWord::Word::Echo ? "echo" : "forward");
}

}  // namespace tarnwhisk::record
