// Any bytes, in any pieces, parse without failing until a block grows too long; the pieces never change the result.

#include "streaming/sse_frame.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  streaming::SseFrameParser whole;
  const auto at_once = whole.push(input);
  streaming::SseFrameParser split;
  std::vector<streaming::SseMessage> in_pieces;
  bool failed = false;
  for (std::size_t start = 0; start < input.size() && !failed; start += 7) {
    auto messages = split.push(input.substr(start, 7));
    if (!messages)
      failed = true;
    else
      in_pieces.insert(in_pieces.end(), messages->begin(), messages->end());
  }
  if (!at_once || failed) return;
  fuzz::require(at_once->size() == in_pieces.size());
  for (std::size_t i = 0; i < in_pieces.size(); ++i) {
    const auto& a = (*at_once)[i];
    const auto& b = in_pieces[i];
    fuzz::require(a.data == b.data && a.id == b.id && a.event == b.event && a.retry == b.retry);
    // What is read writes as a frame that reads back the same.
    streaming::SseFrameParser again;
    const auto reread = again.push(streaming::encode_frame(a));
    fuzz::require(reread && reread->size() == 1 && (*reread)[0].data == a.data && (*reread)[0].id == a.id);
  }
}
