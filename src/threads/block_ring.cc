#include "threads/block_ring.h"

#include <cstring>

namespace {

// What the count of given-back blocks is set to once every block is
// given back for good; a count never reaches it while the ring works,
// as it would take 2^32 blocks.
constexpr std::uint32_t released = UINT32_MAX;

// Returns once `ready` is true, sleeping on the ring's condition while not.
template <typename condition>
void wait_until(block_ring& ring, condition ready) {
  if (ready()) return;
  std::unique_lock<std::mutex> held(ring.lock);
  ring.moved.wait(held, ready);
}

// Wakes the other side if it sleeps; taking the lock first means that it
// is either not yet looking or already asleep, so no wake is lost.
void wake(block_ring& ring) {
  { const std::lock_guard<std::mutex> held(ring.lock); }
  ring.moved.notify_all();
}

}  // namespace

bool make_ring(block_ring& ring, std::size_t block_size, std::size_t padding) {
  ring.block_size = block_size;
  ring.stride = block_size + padding;
  ring.memory = allocate_bytes(ring.stride * block_ring::slots);
  if (ring.memory == nullptr) return false;
  for (std::size_t slot = 0; slot < block_ring::slots; ++slot) {
    std::memset(ring_block(ring, slot) + block_size, 0, padding);
  }
  return true;
}

unsigned char* wait_for_free_block(block_ring& ring, std::uint32_t n) {
  // Block n is free once fewer than a ring's worth of the blocks before
  // it are still out; the counters wrap, so only differences count.
  wait_until(ring, [&ring, n] {
    const std::uint32_t seen = ring.returned.load(std::memory_order_acquire);
    return n - seen < block_ring::slots || seen == released;
  });
  if (ring.returned.load(std::memory_order_acquire) == released) return nullptr;
  return ring_block(ring, n);
}

void hand_block(block_ring& ring, std::uint32_t n, std::ptrdiff_t size) {
  ring.sizes[n % block_ring::slots] = size;
  ring.handed.store(n + 1, std::memory_order_release);
  wake(ring);
}

std::ptrdiff_t wait_for_handed_block(block_ring& ring, std::uint32_t n) {
  wait_until(ring, [&ring, n] { return ring.handed.load(std::memory_order_acquire) != n; });
  return ring.sizes[n % block_ring::slots];
}

void return_block(block_ring& ring, std::uint32_t n) {
  ring.returned.store(n + 1, std::memory_order_release);
  wake(ring);
}

void release_ring(block_ring& ring) {
  ring.returned.store(released, std::memory_order_release);
  wake(ring);
}
