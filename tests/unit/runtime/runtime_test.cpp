/*
 * Starts runtimes, gives them coroutine tasks and blocking jobs, and observes through channels and
 * atomic flags where the work ran and when it ended. Most tests own a separate runtime; the last
 * two use the one shared by the process, which must be shut down again because other behaviour
 * depends on its absence. Timing bounds stand in for what cannot be seen directly, such as jobs
 * overlapping or a shutdown not waiting. Spawned lambdas take their data as parameters, since
 * these live in the coroutine while captures die with the lambda.
 */
#include "runtime/runtime.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include "runtime/block_on.h"
#include "runtime/blocking.h"
#include "runtime/channel.h"
#include "runtime/compute.h"
#include "runtime/timer.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

using namespace std::chrono_literals;

// Sets its flag when the task that holds it is destroyed.
struct Witness {
  // Shared with the test, so the flag can still be read after the task and its witness are gone.
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  Witness() = default;
  Witness(Witness&&) = default;
  ~Witness() {
    // A moved-from witness has a null pointer and must not report anything; only the one that
    // ended up in the task does.
    if (ended) *ended = true;
  }
};

// The caller must keep a sender alive. Otherwise `receive` could yield `nullopt`, which is
// dereferenced here without a check. If fewer than `count` values are sent, this waits forever.
template <typename T>
std::vector<T> receive_all(UnboundedReceiver<T>& receiver, std::size_t count) {
  return block_on([&]() -> Task<std::vector<T>> {
    std::vector<T> values;
    while (values.size() < count) values.push_back(*co_await receiver.receive());
    co_return values;
  }());
}

TEST(Runtime, DealsTasksToTheWorkersInTurn) {
  auto runtime = unwrap(Runtime::start(3));
  EXPECT_EQ(runtime->worker_count(), 3U);
  auto [sender, receiver] = unbounded_channel<std::pair<int, std::thread::id>>();
  for (int turn = 0; turn < 9; ++turn) {
    runtime->spawn([](int turn, UnboundedSender<std::pair<int, std::thread::id>> out) -> Task<> {
      out.send({turn, std::this_thread::get_id()});
      co_return;
    }(turn, sender));
  }
  std::map<int, std::thread::id> thread_of;
  for (const auto& [turn, thread] : receive_all(receiver, 9)) thread_of[turn] = thread;
  for (int turn = 0; turn < 9; ++turn) {
    // With three workers, turns 0, 3 and 6 share a thread and neighbouring turns do not.
    EXPECT_EQ(thread_of[turn], thread_of[turn % 3]) << turn;
    EXPECT_NE(thread_of[turn], thread_of[(turn + 1) % 3]) << turn;
    EXPECT_NE(thread_of[turn], std::this_thread::get_id());
  }
}

TEST(Runtime, AnExceptionEndsOnlyItsTask) {
  // A single worker, so the second task can only answer if that worker survived the exception of
  // the first.
  auto runtime = unwrap(Runtime::start(1));
  auto [sender, receiver] = unbounded_channel<int>();
  runtime->spawn([]() -> Task<> {
    throw std::runtime_error("escaped");
    // Never reached, but it makes the lambda a coroutine, so the exception is thrown inside the
    // task and not at the call.
    co_return;
  }());
  runtime->spawn([](UnboundedSender<int> out) -> Task<> {
    co_await sleep_for(1ms);
    out.send(7);
  }(sender));
  EXPECT_EQ(receive_all(receiver, 1), std::vector{7});
}

TEST(Runtime, ShutdownEndsWaitingTasksAndRefusesNewOnes) {
  auto runtime = unwrap(Runtime::start(2));
  auto [started, started_receiver] = unbounded_channel<int>();
  std::vector<std::shared_ptr<std::atomic<bool>>> ended;
  for (int task = 0; task < 4; ++task) {
    // The witness moves into the task, which sleeps for an hour. Its flag can therefore only be
    // set in time if shutdown destroys the waiting task.
    Witness witness;
    ended.push_back(witness.ended);
    runtime->spawn([](Witness, UnboundedSender<int> out) -> Task<> {
      out.send(1);
      co_await sleep_for(1h);
    }(std::move(witness), started));
  }
  // One task waits on a channel whose sender lives in another task, on another worker.
  auto [never, never_receiver] = unbounded_channel<int>();
  runtime->spawn(
      [](UnboundedReceiver<int> receiver) -> Task<> { co_await receiver.receive(); }(std::move(never_receiver)));
  runtime->spawn([](UnboundedSender<int>) -> Task<> { co_await sleep_for(1h); }(std::move(never)));
  // Makes sure all four tasks have begun before the shutdown.
  receive_all(started_receiver, 4);

  const auto start = std::chrono::steady_clock::now();
  runtime->shut_down(100ms);
  // No blocking job is running, so shutdown must return without using up its grace.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  for (const auto& flag : ended) EXPECT_TRUE(*flag);
  EXPECT_FALSE(runtime->spawn([]() -> Task<> { co_return; }()));
  EXPECT_FALSE(runtime->submit_blocking([] {}));
}

TEST(Runtime, ShutdownFromAWorkerDoesNotWaitAndStillEndsTheTasks) {
  auto runtime = unwrap(Runtime::start(2));
  Witness witness;
  auto ended = witness.ended;
  runtime->spawn([](Witness) -> Task<> { co_await sleep_for(1h); }(std::move(witness)));
  auto [done, done_receiver] = unbounded_channel<bool>();
  runtime->spawn([](Runtime* own, UnboundedSender<bool> out) -> Task<> {
    // The default grace depends on the calling thread: none on a worker, which would otherwise
    // wait for itself, and 100ms elsewhere, as checked at the end.
    EXPECT_EQ(own->default_grace(), 0ms);
    own->shut_down(own->default_grace());
    // The calling task goes on after the shutdown and can still send.
    out.send(true);
    co_return;
  }(runtime.get(), done));
  EXPECT_EQ(receive_all(done_receiver, 1), std::vector{true});
  // Shutdown did not wait, so the sleeping task may end a little later. This allows up to 500
  // times 2ms, one second.
  for (int tries = 0; tries < 500 && !*ended; ++tries) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(*ended);
  EXPECT_EQ(runtime->default_grace(), 100ms);
}

TEST(Runtime, BlockingWorkRunsBesideTheWorkersAndReturnsItsResult) {
  auto runtime = unwrap(Runtime::start(1));
  auto [sender, receiver] = unbounded_channel<std::string>();
  // More jobs than workers, each blocking long: they must overlap for the total to stay short.
  const auto start = std::chrono::steady_clock::now();
  // One after another the six jobs would take 1.2 seconds and miss the one-second bound;
  // overlapping they need about 0.2.
  for (int job = 0; job < 6; ++job) {
    runtime->spawn([](int job, UnboundedSender<std::string> out) -> Task<> {
      const std::thread::id worker = std::this_thread::get_id();
      const std::thread::id blocker = co_await run_blocking([] {
        std::this_thread::sleep_for(200ms);
        return std::this_thread::get_id();
      });
      EXPECT_NE(blocker, worker);
      // After the await the task is back on its own worker, although the job ran on another
      // thread.
      EXPECT_EQ(std::this_thread::get_id(), worker);
      try {
        // An exception in the job is carried over and thrown again from the `co_await`.
        co_await run_blocking([job]() -> int { throw std::runtime_error(fmt::format("job {}", job)); });
      } catch (const std::runtime_error& error) {
        out.send(error.what());
      }
    }(job, sender));
  }
  std::vector<std::string> messages = receive_all(receiver, 6);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // The jobs finish in no fixed order.
  std::ranges::sort(messages);
  EXPECT_THAT(messages, testing::ElementsAre("job 0", "job 1", "job 2", "job 3", "job 4", "job 5"));
}

TEST(Runtime, BlockingWorkRunsInPlaceWithoutARuntime) {
  // The fallback applies only while there is no process runtime, so an earlier test must not have
  // left one behind.
  ASSERT_EQ(process_runtime(), nullptr);
  EXPECT_EQ(block_on(run_blocking([] { return std::this_thread::get_id(); })), std::this_thread::get_id());
}

// The computation cannot end until another task of its one worker has run: the worker must be free meanwhile.
TEST(Runtime, ComputationsLeaveTheirWorkerToItsOtherTasks) {
  auto runtime = unwrap(Runtime::start(1));
  auto [sender, receiver] = unbounded_channel<std::string>();
  auto released = std::make_shared<std::atomic<bool>>(false);
  runtime->spawn([](UnboundedSender<std::string> out, std::shared_ptr<std::atomic<bool>> released) -> Task<> {
    const std::thread::id worker = std::this_thread::get_id();
    // Spins until the second task sets the flag. If this held up the only worker, that task would
    // never run and the test would hang.
    const std::thread::id computer = co_await run_compute([released] {
      while (!*released) std::this_thread::sleep_for(1ms);
      return std::this_thread::get_id();
    });
    EXPECT_NE(computer, worker);
    EXPECT_EQ(std::this_thread::get_id(), worker);
    try {
      co_await run_compute([]() -> int { throw std::runtime_error("failed"); });
    } catch (const std::runtime_error& error) {
      out.send(fmt::format("computed, then {}", error.what()));
    }
  }(sender, released));
  runtime->spawn([](UnboundedSender<std::string> out, std::shared_ptr<std::atomic<bool>> released) -> Task<> {
    co_await sleep_for(20ms);
    out.send("served beside it");
    *released = true;
  }(sender, released));
  // The order is fixed: the first message is sent before the flag that lets the computation end.
  EXPECT_THAT(receive_all(receiver, 2), testing::ElementsAre("served beside it", "computed, then failed"));
  // This thread belongs to no runtime, so the computation runs in place even though `runtime` is
  // still alive.
  EXPECT_EQ(block_on(run_compute([] { return std::this_thread::get_id(); })), std::this_thread::get_id());
}

TEST(Runtime, ShutdownWaitsForRunningBlockingWorkOnlyForTheGrace) {
  auto runtime = unwrap(Runtime::start(1));
  std::atomic<bool> queued_ran = false;
  std::atomic<int> running = 0;
  // These jobs keep the blocking threads occupied, so that the one submitted after them is still
  // queued at shutdown.
  for (int job = 0; job < 64; ++job) {
    runtime->submit_blocking([&running] {
      ++running;
      std::this_thread::sleep_for(2s);
    });
  }
  runtime->submit_blocking([&queued_ran] { queued_ran = true; });
  while (running < 64) std::this_thread::sleep_for(1ms);
  const auto start = std::chrono::steady_clock::now();
  runtime->shut_down(100ms);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The jobs need two seconds, so shutdown must use its full grace and then give up on them.
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 1s);
  // Outlasts the running jobs. A queued job that had survived the shutdown would get its turn in
  // this time.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(queued_ran);
}

TEST(ProcessRuntime, IsBuiltOnDemandAndRebuiltAfterShutdown) {
  // Set before the first runtime is built, which takes its worker count from it.
  setenv("TARNWHISK_WORKER_THREADS", "3", 1);
  auto first = unwrap(ensure_process_runtime());
  EXPECT_EQ(first->worker_count(), 3U);
  EXPECT_EQ(unwrap(ensure_process_runtime()), first);
  auto [sender, receiver] = unbounded_channel<int>();
  EXPECT_TRUE(spawn([](UnboundedSender<int> out) -> Task<> {
    out.send(1);
    co_return;
  }(sender)));
  receive_all(receiver, 1);
  shut_down_process_runtime();
  EXPECT_EQ(process_runtime(), nullptr);
  // Spawning does not build a runtime by itself; it refuses when there is none.
  EXPECT_FALSE(spawn([]() -> Task<> { co_return; }()));
  auto second = unwrap(ensure_process_runtime());
  // `first` is still held, so its address cannot have been reused and the comparison is
  // meaningful.
  EXPECT_NE(second, first);
  shut_down_process_runtime();
}

// process.exit() runs exit handlers while the workers and blocking threads are busy; the process must still end
// with its own exit code.
TEST(RuntimeDeathTest, ExitWhileBusyEndsTheProcessCleanly) {
  // This style runs the test binary anew for the child process, instead of continuing from a fork
  // of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto runtime = unwrap(ensure_process_runtime());
        for (int task = 0; task < 32; ++task) {
          // Each task alternates between a timer and a blocking job, so both kinds of thread are
          // busy when `exit` is called. A crash or abort in the exit handlers would replace the
          // code 3.
          spawn([]() -> Task<> {
            for (;;) {
              co_await sleep_for(100us);
              co_await run_blocking([] { std::this_thread::sleep_for(1ms); });
            }
          }());
        }
        std::this_thread::sleep_for(50ms);
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace tarnwhisk::runtime
