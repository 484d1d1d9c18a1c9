#include "threads/block_ring.h"

#include <cstring>

namespace {

// What the count of given-back blocks is set to once every block is
// given back for good; a count never reaches it while the ring works,
// as it would take 2^32 blocks.
constexpr std::uint32_t released = UINT32_MAX;

// The counters and the sleepers' flags are read and written in one total
// order: a side that stores its counter and then finds the other awake
// knows that the other, which sets its flag before it looks at the
// counter, will see the new count before it sleeps.
constexpr std::memory_order in_order = std::memory_order_seq_cst;

// Returns true when the producer's block `n` is free, or the ring released.
bool block_free(const block_ring& ring, std::uint32_t n) {
  const std::uint32_t seen = ring.returned.load(in_order);
  // Fewer than a ring's worth of the blocks before n are still out; the
  // counters wrap, so only differences count.
  return n - seen < block_ring::slots || seen == released;
}

// Returns true when the producer sleeps and `batch` blocks from the one
// it waits for on are free (or the ring is released).
bool producer_may_wake(const block_ring& ring, std::uint32_t batch) {
  if (!ring.producer_sleeps.load(in_order)) return false;
  return block_free(ring, ring.producer_wants.load(std::memory_order_relaxed) + batch - 1);
}

// Returns true when the consumer sleeps and `batch` blocks from the one
// it waits for on are handed over.
bool consumer_may_wake(const block_ring& ring, std::uint32_t batch) {
  if (!ring.consumer_sleeps.load(in_order)) return false;
  const std::uint32_t wants = ring.consumer_wants.load(std::memory_order_relaxed);
  return ring.handed.load(in_order) - wants >= batch;
}

// Wakes whoever sleeps on the ring; taking the lock first means that a
// sleeper is either not yet looking or already asleep, so no wake is lost.
void wake(block_ring& ring) {
  { const std::lock_guard<std::mutex> held(ring.lock); }
  ring.moved.notify_all();
}

// Sleeps until `ready()` is true, with the side's flag `sleeps` set and
// the block it waits for in `wants`. Before it sleeps it wakes the other
// side if that sleeps with any work to do, since from now on it hands
// nothing more to it: whichever of the two goes to sleep last sees the
// other's flag, so both never sleep at once.
template <typename condition, typename other_has_work>
void sleep_until(block_ring& ring, std::atomic<bool>& sleeps, std::atomic<std::uint32_t>& wants,
                 std::uint32_t n, condition ready, other_has_work waiting_other) {
  std::unique_lock<std::mutex> held(ring.lock);
  wants.store(n, std::memory_order_relaxed);
  sleeps.store(true, in_order);
  while (!ready()) {
    if (waiting_other()) ring.moved.notify_all();
    ring.moved.wait(held);
  }
  sleeps.store(false, std::memory_order_relaxed);
}

}  // namespace

bool make_ring(block_ring& ring, std::size_t block_size, std::size_t padding,
               std::uint32_t producer_batch, std::uint32_t consumer_batch) {
  ring.block_size = block_size;
  ring.stride = block_size + padding;
  ring.producer_batch = producer_batch;
  ring.consumer_batch = consumer_batch;
  ring.memory = allocate_bytes(ring.stride * block_ring::slots);
  if (ring.memory == nullptr) return false;
  for (std::size_t slot = 0; slot < block_ring::slots; ++slot) {
    std::memset(ring_block(ring, slot) + block_size, 0, padding);
  }
  return true;
}

unsigned char* wait_for_free_block(block_ring& ring, std::uint32_t n) {
  if (!block_free(ring, n)) {
    sleep_until(
        ring, ring.producer_sleeps, ring.producer_wants, n, [&ring, n] { return block_free(ring, n); },
        [&ring] { return consumer_may_wake(ring, 1); });
  }
  if (ring.returned.load(std::memory_order_acquire) == released) return nullptr;
  return ring_block(ring, n);
}

void hand_block(block_ring& ring, std::uint32_t n, std::ptrdiff_t size) {
  ring.sizes[n % block_ring::slots] = size;
  ring.handed.store(n + 1, in_order);
  if (consumer_may_wake(ring, size > 0 ? ring.consumer_batch : 1)) wake(ring);
}

std::ptrdiff_t wait_for_handed_block(block_ring& ring, std::uint32_t n) {
  if (ring.handed.load(in_order) == n) {
    sleep_until(
        ring, ring.consumer_sleeps, ring.consumer_wants, n,
        [&ring, n] { return ring.handed.load(in_order) != n; },
        [&ring] { return producer_may_wake(ring, 1); });
  }
  return ring.sizes[n % block_ring::slots];
}

void return_block(block_ring& ring, std::uint32_t n) {
  ring.returned.store(n + 1, in_order);
  if (producer_may_wake(ring, ring.producer_batch)) wake(ring);
}

void release_ring(block_ring& ring) {
  ring.returned.store(released, in_order);
  if (ring.producer_sleeps.load(in_order)) wake(ring);
}
