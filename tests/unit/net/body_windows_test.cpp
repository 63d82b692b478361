#include "net/body_windows.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::net {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{10} << 20;
constexpr std::size_t kWindow = 65535;
constexpr std::size_t kPiece = 16384;

// A client's stream that sends its body in pieces, as its window allows.
struct Sender {
  // What it sends in all, and whether it then ends its body or stops without ending it.
  std::uint64_t size = 0;
  bool ends = true;
  // It sends a piece once in this many rounds.
  int every = 1;
  std::optional<std::uint64_t> declared;

  std::uint64_t sent = 0;
  std::size_t window = kWindow;
  bool finished = false;
};

// One connection's streams and the window it gives them, which reaches a stream two rounds after it is given. A body
// that is whole is answered at once when `answers`, else held by its handler for good.
class Connection {
 public:
  explicit Connection(bool answers) : answers_(answers) {}

  void open(std::int32_t id, Sender sender) {
    windows.open(id, sender.declared);
    senders.emplace(id, sender);
  }

  // Rounds of a millisecond in which each stream sends a piece if it may, until none has for a second or `rounds`
  // have passed. A round in which none sends asks for window again, as the connection's timer does.
  void run(int rounds) {
    for (int round = 0, idle = 0; round < rounds && idle < 1000; ++round) {
      now_ += std::chrono::milliseconds(1);
      std::erase_if(coming_, [&](const auto& coming) {
        if (coming.first > now_) return false;
        senders.at(coming.second.stream).window += coming.second.size;
        return true;
      });
      bool sent = false;
      for (auto& [id, sender] : senders) sent = send(id, sender, round) || sent;
      idle = sent || !coming_.empty() ? 0 : idle + 1;
      if (!sent) take(windows.due(now_));
    }
  }

  int finished() const {
    int count = 0;
    for (const auto& [id, sender] : senders) count += sender.finished ? 1 : 0;
    return count;
  }

  BodyWindows windows{kLimit};
  std::map<std::int32_t, Sender> senders;

 private:
  bool send(std::int32_t id, Sender& sender, int round) {
    const std::uint64_t piece = std::min<std::uint64_t>({kPiece, sender.window, sender.size - sender.sent});
    if (sender.finished || piece == 0 || round % sender.every != 0) return false;
    sender.window -= piece;
    sender.sent += piece;
    windows.hold(id, piece, now_);
    if (sender.ends && sender.sent == sender.size) {
      sender.finished = true;
      windows.finish(id);
      if (answers_) windows.release(id);
    }
    take(windows.due(now_));
    return true;
  }

  void take(const std::vector<BodyWindows::Grant>& grants) {
    for (const BodyWindows::Grant& grant : grants) coming_.emplace_back(now_ + std::chrono::milliseconds(2), grant);
  }

  bool answers_;
  BodyWindows::Clock::time_point now_;
  std::vector<std::pair<BodyWindows::Clock::time_point, BodyWindows::Grant>> coming_;
};

// A client that sends many bodies side by side, and reads no answer while it still has much to send, needs the
// connection to take them all in before any is answered.
TEST(BodyWindows, TakesInBodiesSentSideBySideThatFitTheBoundBeforeAnyIsAnswered) {
  Connection connection(false);
  for (std::int32_t id = 1; id <= 39; id += 2) connection.open(id, {.size = kLimit * 9 / 10});
  connection.run(100'000);
  EXPECT_EQ(connection.finished(), 20);
}

TEST(BodyWindows, LetsBodiesThatPassTheBoundTogetherFinishOneAfterAnother) {
  Connection connection(true);
  for (std::int32_t id = 1; id <= 79; id += 2) connection.open(id, {.size = kLimit * 9 / 10});
  connection.run(100'000);
  EXPECT_EQ(connection.finished(), 40);
  EXPECT_EQ(connection.windows.held(), 0U);
}

// Past the bound, stalled bodies keep what they hold, a slow one opened first holds back none of the others, and each
// new body gets window to finish.
TEST(BodyWindows, LetsEveryBodyThatIsSentFinishBesideStalledAndSlowOnes) {
  for (const bool declared : {false, true}) {
    Connection connection(true);
    std::int32_t id = 1;
    for (int index = 0; index < 17; ++index, id += 2) connection.open(id, {.size = kLimit * 95 / 100, .ends = false});
    connection.run(10'000);
    const std::int32_t slow = id;
    connection.open(slow, {.size = 4 * kLimit, .every = 50});
    for (int index = 0; index < 5; ++index) {
      id += 2;
      const std::uint64_t size = kLimit * 9 / 10;
      connection.open(id, {.size = size, .declared = declared ? std::optional(size) : std::nullopt});
    }
    connection.run(2'000);
    EXPECT_EQ(connection.finished(), 5) << declared;
    EXPECT_FALSE(connection.senders.at(slow).finished) << declared;
    EXPECT_LT(connection.senders.at(slow).sent, kLimit) << declared;
  }
}

// Bodies past the bound that stall one after another, each once given window to finish, hold back no body sent after
// them.
TEST(BodyWindows, LetsBodiesFinishAfterOthersStalledNearTheirEnds) {
  struct Case {
    int stalled;
    std::uint64_t size;
    int uploads;
  };
  for (const Case& test : {Case{30, kLimit * 8 / 10, 1}, Case{20, kLimit * 99 / 100, 5}}) {
    Connection connection(true);
    std::int32_t id = 1;
    for (int index = 0; index < test.stalled; ++index, id += 2) connection.open(id, {.size = test.size, .ends = false});
    connection.run(100'000);
    for (int index = 0; index < test.uploads; ++index, id += 2) connection.open(id, {.size = kLimit * 9 / 10});
    connection.run(10'000);
    EXPECT_EQ(connection.finished(), test.uploads) << test.stalled;
  }
}

// A body sent while others past the bound are still being given window and stalling one after another waits for none
// of them: it is held back for a moment at most, whenever it comes. Held back, it has sent nothing of late, as they
// have not, yet it was sending last.
TEST(BodyWindows, LetsABodyFinishWhileOthersStallOneAfterAnother) {
  for (int opened = 1000; opened <= 4000; opened += 100) {
    Connection connection(true);
    std::int32_t id = 1;
    for (int index = 0; index < 30; ++index, id += 2) connection.open(id, {.size = kLimit * 8 / 10, .ends = false});
    connection.run(opened);
    connection.open(id, {.size = kLimit * 9 / 10});
    connection.run(1500);
    EXPECT_TRUE(connection.senders.at(id).finished) << opened;
  }
}

// Bodies that stop short of their end, on every stream a connection may open, are held within twice the bound and one
// body; and a small request sent after them is still taken in whole.
TEST(BodyWindows, BoundsBodiesThatNeverEnd) {
  Connection connection(true);
  std::int32_t id = 1;
  for (int index = 0; index < 255; ++index, id += 2) connection.open(id, {.size = kLimit * 8 / 10, .ends = false});
  connection.run(100'000);
  EXPECT_GT(connection.windows.held(), BodyWindows::kBodies * kLimit);
  EXPECT_LE(connection.windows.held(), (2 * BodyWindows::kBodies + 1) * kLimit + 255 * kWindow);
  connection.open(id, {.size = 200'000, .declared = 200'000});
  connection.run(1'000);
  EXPECT_TRUE(connection.senders.at(id).finished);
}

}  // namespace
}  // namespace tarnwhisk::net
