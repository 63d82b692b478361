// Converting a HAR recording into mocks: the time per entry must be the same at 20,000 entries as at 2,000. The
// recording mixes distinct reads, reads repeated with other answers, searches told apart by their bodies, form posts
// and sockets, as a browser session gives them.

#include <string>

#include "bench/native/measure.h"
#include "config/har_loader.h"

using namespace tarnwhisk;

namespace {

std::string entry(int index) {
  const int group = index / 40;  // Ten recordings of each repeated request, however long the recording.
  std::string request;
  switch (index % 4) {
    case 0: request = fmt::format(R"("method": "GET", "url": "https://api.example.com/items/{}?page=1")", index); break;
    case 1: request = fmt::format(R"("method": "GET", "url": "https://api.example.com/jobs/{}?token=s")", group); break;
    case 2:
      request = fmt::format(R"("method": "POST", "url": "https://api.example.com/search/{}",
          "postData": {{"mimeType": "application/json", "text": "{{\"q\": \"term {}\", \"page\": 1}}"}})",
                            group, index);
      break;
    default:
      request = fmt::format(R"("method": "POST", "url": "https://api.example.com/forms/{}",
          "postData": {{"text": "name=user{}&ok=1"}})",
                            group, index);
  }
  return fmt::format(R"({{"time": 12.5, "request": {{{}}}, "response": {{"status": 200, "headers": [
      {{"name": "Content-Type", "value": "application/json"}}, {{"name": "Date", "value": "today"}}],
      "content": {{"mimeType": "application/json", "text": "{{\"id\": {}, \"name\": \"Item {}\"}}"}}}}}})",
                     request, index, index);
}

std::string recording(int entries) {
  std::string text = R"({"log": {"version": "1.2", "creator": {"name": "bench"}, "entries": [)";
  for (int index = 0; index < entries; ++index) {
    if (index > 0) text += ",\n";
    text += entry(index);
    if (index % 100 == 0) {
      text += fmt::format(R"(, {{"request": {{"method": "GET", "url": "wss://api.example.com/live/{}"}},
          "response": {{"status": 101}}, "_webSocketMessages": [{{"type": "send", "time": 1, "opcode": 1, "data": "hi"}},
          {{"type": "receive", "time": 1.25, "opcode": 1, "data": "hello"}}]}})",
                          index);
    }
  }
  return text + "]}}";
}

// Seconds an entry, at best of a few conversions: reading, the HTTP pass and the socket pass.
double per_entry(int entries) {
  const std::string text = recording(entries);
  const config::HarLoader loader;
  const double seconds = bench::best_seconds(
      [&] {
        auto document = config::parse_har(text);
        if (!document) std::abort();
        auto mocks = loader.convert_har_to_mocks(*document);
        auto sockets = loader.convert_websocket_entries(text);
        if (!mocks || !sockets || mocks->size() != static_cast<std::size_t>(entries)) std::abort();
        bench::keep(*mocks);
      },
      3);
  return seconds / entries;
}

}  // namespace

int main() {
  const double small = per_entry(2'000);
  const double large = per_entry(20'000);
  bench::report("har import: 20000 entries against 2000, time per entry", large / small, bench::Bound::AtMost, 1.5);
}
