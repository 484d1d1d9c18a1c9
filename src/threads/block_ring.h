// Blocks of bytes handed from one thread to another through a ring: the
// producer fills a free block and hands it over whole, the consumer takes
// it, uses it and gives it back. Each block belongs to one side at a time,
// so only the two counters are shared. A side that moves its counter takes
// no lock and wakes no one unless the other side sleeps, and a side that
// sleeps may ask to be woken only once several blocks wait for it, so
// that a thread beside the filter works through them in one go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "system/system.h"
#include "system/owned_memory.h"

// A ring of equal blocks between one producing and one consuming thread.
struct block_ring {
  static constexpr std::size_t slots = ring_slots;  // how many blocks the ring holds

  std::size_t block_size = 0;                // bytes each block holds
  std::size_t stride = 0;                    // from one block to the next, padding included
  byte_block memory;                         // the blocks, one after the other
  std::ptrdiff_t sizes[slots] = {};          // what each handed block holds: bytes, 0 for the end, -1 after a failure
  std::atomic<int> failure{0};               // the first error either side met, for the other to read
  // Blocks handed over and given back so far, counted from 0 and modulo
  // 2^32; a side that must wait for the other sleeps on `moved`.
  std::atomic<std::uint32_t> handed{0};
  std::atomic<std::uint32_t> returned{0};
  std::uint32_t producer_batch = 1;          // free blocks that a sleeping producer waits for, at most `slots`
  std::uint32_t consumer_batch = 1;          // handed blocks that a sleeping consumer waits for, at most `slots`
  // The block each side waits for while it sleeps, set before its flag.
  std::atomic<std::uint32_t> producer_wants{0};
  std::atomic<std::uint32_t> consumer_wants{0};
  std::atomic<bool> producer_sleeps{false};  // the producer sleeps, or is about to, on `moved`
  std::atomic<bool> consumer_sleeps{false};  // the consumer sleeps, or is about to, on `moved`
  std::mutex lock;                           // held to sleep on `moved`, and to wake a sleeper
  std::condition_variable moved;             // one of the counters moved
};

// Returns true when `ring` is made a ring of blocks of `block_size`
// bytes, each followed by `padding` more bytes that a scan may read;
// false when there is no memory for them. A sleeping producer is woken
// once `producer_batch` blocks are free for it, a sleeping consumer once
// `consumer_batch` are handed to it (each from 1 to the ring's slots),
// or sooner when the other side has to wait itself or the stream ends.
bool make_ring(block_ring& ring, std::size_t block_size, std::size_t padding,
               std::uint32_t producer_batch = 1, std::uint32_t consumer_batch = 1);

// Returns block number `n` of the ring's endless sequence.
inline unsigned char* ring_block(block_ring& ring, std::uint32_t n) {
  return ring.memory.get() + (n % block_ring::slots) * ring.stride;
}

// Producer: returns block `n`, waiting until the consumer has given it
// back from its previous round; null once the consumer has released the
// ring, the one way a producer is told to stop.
unsigned char* wait_for_free_block(block_ring& ring, std::uint32_t n);

// Producer: hands block `n` over, holding `size` bytes; a size of 0 ends
// the stream, and -1 tells of the failure that fail_ring recorded. The
// end and a failure wake a sleeping consumer at once.
void hand_block(block_ring& ring, std::uint32_t n, std::ptrdiff_t size);

// Either side: records `error` as the ring's failure, unless one is
// recorded already; the ring's one channel for errors.
inline void fail_ring(block_ring& ring, int error) {
  int none = 0;
  ring.failure.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

// Either side: returns the error that fail_ring recorded, or 0.
inline int ring_failure(const block_ring& ring) {
  return ring.failure.load(std::memory_order_acquire);
}

// Consumer: waits until block `n` has been handed over; returns its size.
std::ptrdiff_t wait_for_handed_block(block_ring& ring, std::uint32_t n);

// Producer: returns true when the consumer sleeps until block `n` is
// handed over, so that it can neither release the ring nor want anything
// else before the producer hands `n`; false when it may still do either.
inline bool consumer_waits_for(const block_ring& ring, std::uint32_t n) {
  // The consumer stores the block it wants before its flag, and clears
  // its flag only once a later block than the one it wanted is handed.
  return ring.consumer_sleeps.load(std::memory_order_seq_cst) &&
         ring.consumer_wants.load(std::memory_order_relaxed) == n;
}

// Consumer: gives block `n` back to the producer.
void return_block(block_ring& ring, std::uint32_t n);

// Consumer: gives every block back at once and for good, so that a
// producer waiting for one goes on and is told to stop.
void release_ring(block_ring& ring);
