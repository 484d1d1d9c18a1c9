#include "threads/block_ring.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Sleeps now and then, for a few microseconds, as a thread's other work
// would: `state` steps a small random sequence.
void pause_now_and_then(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  if ((state >> 16) % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds((state >> 20) % 50));
}

// Each block holds its number, handed from a producer to a consumer that
// check every one; the side that sleeps for a batch, and now and then the
// producer waiting until every block is back (as a flush does), must
// never leave both sides asleep: a lost wake would hang the test.
TEST(BlockRing, HandsEveryBlockOverInOrderWithEitherSideSleepingForABatch) {
  struct batch_case {
    const char* label;
    std::uint32_t producer_batch;
    std::uint32_t consumer_batch;
  };
  for (const batch_case& c : {batch_case{"no batches", 1, 1},
                              batch_case{"the producer beside the filter", 3, 1},
                              batch_case{"the consumer beside the filter", 1, 3},
                              batch_case{"both, a whole ring each", 4, 4}}) {
    block_ring ring;
    ASSERT_TRUE(make_ring(ring, 64, 0, c.producer_batch, c.consumer_batch));
    constexpr std::uint32_t blocks = 3000;
    std::uint32_t seen = 0;
    bool in_order = true;
    std::thread consumer([&ring, &seen, &in_order] {
      std::uint32_t state = 7;
      for (std::uint32_t n = 0;; ++n) {
        const std::ptrdiff_t size = wait_for_handed_block(ring, n);
        if (size == 0) {
          return_block(ring, n);
          return;
        }
        std::uint32_t number = 0;
        std::memcpy(&number, ring_block(ring, n), sizeof number);
        in_order = in_order && size == 64 && number == n;
        ++seen;
        pause_now_and_then(state);
        return_block(ring, n);
      }
    });
    std::uint32_t state = 11;
    for (std::uint32_t n = 0; n < blocks; ++n) {
      unsigned char* block = wait_for_free_block(ring, n);
      ASSERT_NE(block, nullptr);
      std::memcpy(block, &n, sizeof n);
      hand_block(ring, n, 64);
      pause_now_and_then(state);
      // Now and then wait until every block handed is back.
      if (n % 97 == 0) {
        EXPECT_NE(wait_for_free_block(ring, n + block_ring::slots), nullptr);
      }
    }
    ASSERT_NE(wait_for_free_block(ring, blocks), nullptr);
    hand_block(ring, blocks, 0);
    consumer.join();
    EXPECT_EQ(seen, blocks) << c.label;
    EXPECT_TRUE(in_order) << c.label;
  }
}

// A consumer that lets the ring go stops a producer that sleeps for a
// batch of free blocks: it is told to stop rather than left waiting.
TEST(BlockRing, AReleasedRingStopsAProducerWaitingForABatch) {
  block_ring ring;
  ASSERT_TRUE(make_ring(ring, 16, 0, 3, 1));
  std::uint32_t made = 0;
  std::thread producer([&ring, &made] {
    for (std::uint32_t n = 0;; ++n) {
      if (wait_for_free_block(ring, n) == nullptr) return;
      hand_block(ring, n, 16);
      ++made;
    }
  });
  // Takes two blocks, gives one back (too few for the producer's batch),
  // then lets the ring go.
  EXPECT_EQ(wait_for_handed_block(ring, 0), 16);
  return_block(ring, 0);
  EXPECT_EQ(wait_for_handed_block(ring, 1), 16);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release_ring(ring);
  producer.join();
  EXPECT_GE(made, block_ring::slots);
  EXPECT_LE(made, block_ring::slots + 1);
}

}  // namespace
