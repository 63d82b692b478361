/*
 * Passes values through the unbounded and the oneshot channel and checks how each side learns that
 * the other is gone. A receiver gets what is already queued and then `nullopt` once no sender is
 * left; a sender gets false once the receiver is gone. Ends are dropped by moving them into a
 * variable of an inner block. `block_on` drives the receiving coroutines on the test's own thread.
 */
#include "runtime/channel.h"

#include <thread>
#include <vector>

#include "runtime/block_on.h"
#include "runtime/oneshot.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

TEST(UnboundedChannel, DeliversInOrderAndEndsWhenEverySenderIsGone) {
  auto [sender, receiver] = unbounded_channel<int>();
  // Held in an optional so that `reset` can drop this sender at a chosen moment.
  std::optional<UnboundedSender<int>> copy(sender);
  EXPECT_TRUE(sender.send(1));
  EXPECT_TRUE(copy->send(2));
  {
    UnboundedSender<int> gone = std::move(sender);
  }
  EXPECT_TRUE(copy->send(3));
  const std::vector<int> first = block_on([&]() -> Task<std::vector<int>> {
    std::vector<int> values;
    for (int count = 0; count < 3; ++count) values.push_back(*co_await receiver.receive());
    co_return values;
  }());
  EXPECT_EQ(first, (std::vector{1, 2, 3}));
  // Here `nullopt` only means that nothing is queued: `copy` is still alive and sends again below.
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  copy->send(4);
  copy.reset();
  // What was sent before the last sender went is still delivered.
  EXPECT_EQ(block_on(receiver.receive()), 4);
  EXPECT_EQ(block_on(receiver.receive()), std::nullopt);
}

TEST(UnboundedChannel, SendingFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = unbounded_channel<std::shared_ptr<int>>();
  // The count is 2 while the copy is queued, so 1 afterwards shows that the queue was destroyed.
  auto value = std::make_shared<int>(1);
  sender.send(value);
  {
    auto gone = std::move(receiver);
  }
  EXPECT_EQ(value.use_count(), 1);  // the queued copy went with the receiver
  EXPECT_TRUE(sender.is_closed());
  EXPECT_FALSE(sender.send(value));
}

TEST(UnboundedChannel, WakesAReceiverWaitingOnAnotherThread) {
  auto [sender, receiver] = unbounded_channel<int>();
  // The thread owns the only sender. When it ends, the sender goes with it, and that is what stops
  // the summing loop.
  std::thread producer([out = std::move(sender)]() mutable {
    for (int value = 0; value < 10000; ++value) out.send(value);
  });
  const long sum = block_on([&]() -> Task<long> {
    long total = 0;
    while (std::optional<int> value = co_await receiver.receive()) total += *value;
    co_return total;
  }());
  producer.join();
  EXPECT_EQ(sum, 10000L * 9999 / 2);
}

TEST(Oneshot, DeliversTheValueOrNoneWhenTheSenderGoes) {
  {
    auto [sender, receiver] = oneshot<std::string>();
    EXPECT_FALSE(receiver.is_settled());
    // Sending consumes the sender, hence the call on an rvalue.
    EXPECT_TRUE(std::move(sender).send("reply"));
    EXPECT_TRUE(receiver.is_settled());
    EXPECT_EQ(block_on(receiver.receive()), "reply");
    // The value is handed out once; a second receive yields none instead of waiting.
    EXPECT_EQ(block_on(receiver.receive()), std::nullopt);
  }
  {
    auto [sender, receiver] = oneshot();
    // The pause gives the receiver time to be waiting already when the sender goes.
    std::thread dropper([out = std::move(sender)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto gone = std::move(out);
    });
    EXPECT_EQ(block_on(receiver.receive()), std::nullopt);
    dropper.join();
  }
  {
    auto [sender, receiver] = oneshot<int>();
    {
      auto gone = std::move(receiver);
    }
    EXPECT_TRUE(sender.is_closed());
    EXPECT_FALSE(std::move(sender).send(1));
  }
}

}  // namespace
}  // namespace tarnwhisk::runtime
