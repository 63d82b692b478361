// Writing and reading the event-stream format.

#include "streaming/sse_frame.h"

#include <string>
#include <vector>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::streaming {
namespace {

TEST(SseFrame, EncodesHandlerMessagesWithoutSpaces) {
  struct Case {
    SseMessage message;
    std::string_view wire;
  };
  // Fields come out as id, event, retry, data, and each line of the data gets its own field,
  // whether it ended in CR LF, LF or CR. A final break is kept as an empty data line. Empty data
  // is still written, except when retry stands alone.
  const Case cases[] = {
      {{.data = "hello"}, "data:hello\n\n"},
      {{.data = "a\r\nb", .id = "1", .event = "tick", .retry = 3000},
       "id:1\nevent:tick\nretry:3000\ndata:a\ndata:b\n\n"},
      {{.data = "a\n\nb"}, "data:a\ndata:\ndata:b\n\n"},
      {{.data = "a\rb\n"}, "data:a\ndata:b\ndata:\n\n"},
      {{.data = "", .retry = 5000}, "retry:5000\n\n"},
      {{.data = ""}, "data:\n\n"},
      {{.data = "", .id = "7"}, "id:7\ndata:\n\n"},
      // A value's own leading space survives the one that readers strip.
      {{.data = " x", .id = " 1"}, "id:  1\ndata:  x\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_frame(c.message), c.wire) << c.wire;
}

// Scripted events put the event before the id. Empty data is left out even when nothing else is
// set, which leaves a bare line break where encode_frame writes "data:".
TEST(SseFrame, EncodesScriptedEventsWithSpaces) {
  EXPECT_EQ(encode_scripted_event("tick", "7", std::nullopt, "x"), "event: tick\nid: 7\ndata: x\n\n");
  EXPECT_EQ(encode_scripted_event(std::nullopt, std::nullopt, 0, ""), "retry: 0\n\n");
  EXPECT_EQ(encode_scripted_event(std::nullopt, std::nullopt, std::nullopt, "a\r\nb\n"),
            "data: a\ndata: b\ndata: \n\n");
  EXPECT_EQ(encode_scripted_event(std::nullopt, std::nullopt, std::nullopt, ""), "\n");
}

// One parser takes all the pieces, so a line or character cut between two of them is carried over.
std::vector<SseMessage> parse_in(const std::vector<std::string_view>& chunks) {
  SseFrameParser parser;
  std::vector<SseMessage> all;
  for (const std::string_view chunk : chunks) {
    for (SseMessage& message : unwrap(parser.push(chunk))) all.push_back(std::move(message));
  }
  return all;
}

TEST(SseFrameParser, ReadsBlocksFieldsAndComments) {
  // The comment and the lone event report nothing, which leaves five messages. In the fourth, a
  // bare "data" adds an empty line, "Data" is ignored because of its capital, and the unreadable
  // retry clears the 12 before it.
  const auto messages =
      parse_in({"data: a\ndata: b\n\nid: 7\n\nretry: 500\n\n: ping\n\nevent: x\n\n"
                "data:  x\ndata\nData: no\nretry: +12\nretry: nope\n\nretry: +12\n\n"});
  ASSERT_EQ(messages.size(), 5U);
  EXPECT_EQ(messages[0].data, "a\nb");
  EXPECT_EQ(messages[1].id, "7");
  EXPECT_EQ(messages[2].retry, 500U);
  EXPECT_EQ(messages[3].data, " x\n");
  EXPECT_EQ(messages[3].retry, std::nullopt);
  EXPECT_EQ(messages[4].retry, 12U);
}

TEST(SseFrameParser, CarriesLineBreaksAndCharactersOverPieces) {
  // CR LF split between pieces is one break, not the blank line that ends a block.
  auto messages = parse_in({"data: a\r", "\ndata: b\r\n", "\r", "\n"});
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].data, "a\nb");
  // The first byte of the character waits for the second. The two carriage returns then end the
  // line and the block.
  messages = parse_in({"data: \xc3", "\xa9\r\r"});
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].data, "\xc3\xa9");
  messages = parse_in({"data: \xff\n\n"});
  EXPECT_EQ(messages[0].data, "\xef\xbf\xbd");
  // A byte order mark opening the stream, even split, is dropped; one further on is data.
  messages = parse_in({"\xef\xbb",
                       "\xbf"
                       "data: a\n\ndata: \xef\xbb\xbf"
                       "b\n\n"});
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages[0].data, "a");
  // The literal is split because a hex escape would take the following b as another digit.
  EXPECT_EQ(messages[1].data,
            "\xef\xbb\xbf"
            "b");
  // An unfinished block is kept, not reported.
  EXPECT_TRUE(parse_in({"data: open"}).empty());
}

TEST(SseFrameParser, RefusesAnEndlessBlock) {
  SseFrameParser parser;
  const std::string line = "data: " + std::string(1024 * 1024, 'x') + "\n";
  Result<std::vector<SseMessage>> pushed;
  // No blank line ever ends the block, so it grows by 1 MiB with each push and must be refused by
  // the seventeenth. The loop stops at the first refusal.
  for (int i = 0; i < 17 && pushed; ++i) pushed = parser.push(line);
  EXPECT_FALSE(pushed.has_value());
}

}  // namespace
}  // namespace tarnwhisk::streaming
