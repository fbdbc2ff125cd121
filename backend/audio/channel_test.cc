/*
 * Checks the channel's promises on order, closing and waking, using a second thread only where a
 * receive has to be woken from outside. Most tests close an end by moving it into a local of an
 * inner block, whose destructor runs at the closing brace. The last two tests send through
 * AudioState instead, to show that many threads can share one sending end and that a lost receiver
 * is reported through it.
 */
#include "audio/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_state.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;

TEST(ChannelTest, DeliversInOrder) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(i).ok());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rx.recv(), i);
}

TEST(ChannelTest, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = make_channel<std::string>();
  { auto gone = std::move(rx); }
  auto sent = tx.send("x");
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "sending on a closed channel");
}

TEST(ChannelTest, MovedFromSenderFailsWithTheSameText) {
  auto [tx, rx] = make_channel<int>();
  auto other = std::move(tx);
  // The move left tx without shared state, so send fails before it reaches a lock. The channel
  // itself stays open through the new owner.
  auto sent = tx.send(1);  // NOLINT(bugprone-use-after-move): that is the point
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "sending on a closed channel");
  EXPECT_TRUE(other.send(2).ok());
  EXPECT_EQ(rx.recv(), 2);
}

TEST(ChannelTest, ReceiverDrainsTheQueueAfterTheSenderIsGone) {
  auto [tx, rx] = make_channel<int>();
  ASSERT_TRUE(tx.send(1).ok());
  ASSERT_TRUE(tx.send(2).ok());
  { auto gone = std::move(tx); }
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  // Asked twice because the end is lasting: a further receive must return at once rather than
  // block.
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(ChannelTest, BlockedReceiveWakesWhenTheSenderGoes) {
  auto [tx, rx] = make_channel<int>();
  std::thread dropper([tx = std::move(tx)]() mutable {
    // Gives recv time to block first. If it has not, the test still passes, because the wait
    // checks its condition before sleeping.
    std::this_thread::sleep_for(50ms);
    auto gone = std::move(tx);
  });
  EXPECT_EQ(rx.recv(), std::nullopt);
  dropper.join();
}

TEST(ChannelTest, BlockedReceiveWakesOnAMessageFromAnotherThread) {
  auto [tx, rx] = make_channel<int>();
  std::thread sender([&tx] {
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(tx.send(7).ok());
  });
  EXPECT_EQ(rx.recv(), 7);
  sender.join();
}

TEST(ChannelTest, TimedReceiveTellsTimeoutFromDisconnection) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(std::get<RecvTimeoutError>(rx.recv_for(10ms)), RecvTimeoutError::Timeout);
  ASSERT_TRUE(tx.send(3).ok());
  { auto gone = std::move(tx); }
  // A queued message still comes out after the sender is gone; only then is the channel over.
  EXPECT_EQ(std::get<int>(rx.recv_for(10ms)), 3);
  EXPECT_EQ(std::get<RecvTimeoutError>(rx.recv_for(10ms)), RecvTimeoutError::Disconnected);
}

TEST(ChannelTest, DroppingTheReceiverDestroysQueuedMessages) {
  auto [tx, rx] = make_channel<std::shared_ptr<int>>();
  auto payload = std::make_shared<int>(1);
  ASSERT_TRUE(tx.send(payload).ok());
  // One reference is held here and one by the queued message.
  EXPECT_EQ(payload.use_count(), 2);
  { auto gone = std::move(rx); }
  EXPECT_EQ(payload.use_count(), 1);
}

TEST(AudioStateTest, ManyThreadsKeepTheirOwnOrder) {
  constexpr int kThreads = 8;
  constexpr int kEach = 500;
  auto [tx, rx] = make_channel<AudioCommand>();
  AudioState state(std::move(tx));
  std::vector<std::thread> threads;
  // Nothing is promised about the order between threads, only that each thread's own messages keep
  // theirs.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&state, t] {
      for (int i = 0; i < kEach; ++i) {
        ASSERT_TRUE(state.send(Play{std::to_string(t) + ":" + std::to_string(i)}).ok());
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<int> next(kThreads, 0);
  for (int n = 0; n < kThreads * kEach; ++n) {
    auto command = rx.recv();
    ASSERT_TRUE(command.has_value());
    const auto& path = std::get<Play>(*command).path;
    // "3:17" is message 17 of thread 3.
    int t = std::stoi(path.substr(0, path.find(':')));
    int i = std::stoi(path.substr(path.find(':') + 1));
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
  // Timeout, not Disconnected: the queue is empty after 4000 messages, so none was duplicated, and
  // the state still holds the sending end.
  EXPECT_EQ(std::get<RecvTimeoutError>(rx.recv_for(0ms)), RecvTimeoutError::Timeout);
}

TEST(AudioStateTest, FailsWhenTheWorkerIsGone) {
  auto [tx, rx] = make_channel<AudioCommand>();
  AudioState state(std::move(tx));
  // Succeeds although nobody receives: a send needs only a living receiving end.
  ASSERT_TRUE(state.send(Stop{}).ok());
  { auto gone = std::move(rx); }
  auto sent = state.send(Play{"/a.mp3"});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "sending on a closed channel");
}

}  // namespace
}  // namespace hoonk
