#include "config/streaming_config.h"

#include "record/messages.h"

namespace tarnwhisk::config {
namespace {

std::optional<WsActionWord> word_of(std::string_view text) {
  if (text == "echo") return WsActionWord{WsActionWord::Word::Echo};
  if (text == "forward") return WsActionWord{WsActionWord::Word::Forward};
  return std::nullopt;
}

}  // namespace
}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

Result<config::WsActionWord> Describe<config::WsActionWord>::from(json::Value&& value) {
  std::optional<config::WsActionWord> word;
  if (const auto* text = value.if_string()) {
    word = config::word_of(*text);
  } else if (const json::Object* object = value.if_object(); object && object->size() == 1) {
    if (object->begin()->value().is_null()) word = config::word_of(object->begin()->key());
  }
  if (!word) return fail("not an action word");
  return *word;
}

json::Value Describe<config::WsActionWord>::to(const config::WsActionWord& word) {
  return json::Value(word.word == config::WsActionWord::Word::Echo ? "echo" : "forward");
}

}  // namespace tarnwhisk::record
