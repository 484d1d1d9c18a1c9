// The 64-bit division and shifts that the compiler calls out for in
// 32-bit code: done here on two 32-bit halves, so that none of them calls
// back into another.
#include <cstdint>

namespace {

// A 64-bit number as its two halves, little end first as on x86.
union number {
  std::uint64_t value;
  struct {
    std::uint32_t low;
    std::uint32_t high;
  } half;
};

// Returns `n` shifted left by one bit, with `in` as its new lowest bit.
number shifted_in(number n, std::uint32_t in) {
  n.half.high = (n.half.high << 1) | (n.half.low >> 31);
  n.half.low = (n.half.low << 1) | in;
  return n;
}

// Returns true when a >= b.
bool at_least(number a, number b) {
  return a.half.high != b.half.high ? a.half.high > b.half.high : a.half.low >= b.half.low;
}

// Returns a - b, for a >= b.
number minus(number a, number b) {
  number out;
  out.half.low = a.half.low - b.half.low;
  out.half.high = a.half.high - b.half.high - (a.half.low < b.half.low ? 1u : 0u);
  return out;
}

// Divides `a` by `b` (not 0): the quotient in `quotient`, the remainder
// in `remainder`, one bit at a time.
void divide(std::uint64_t a, std::uint64_t b, number& quotient, number& remainder) {
  number n{a};
  const number d{b};
  quotient.value = 0;
  remainder.value = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const std::uint32_t word = bit >= 32 ? n.half.high : n.half.low;
    remainder = shifted_in(remainder, (word >> (bit & 31)) & 1);
    quotient = shifted_in(quotient, 0);
    if (at_least(remainder, d)) {
      remainder = minus(remainder, d);
      quotient.half.low |= 1;
    }
  }
}

// Returns the magnitude of `v` as an unsigned number.
std::uint64_t magnitude(std::int64_t v) {
  number n{static_cast<std::uint64_t>(v)};
  if (v < 0) {
    n.half.low = ~n.half.low;
    n.half.high = ~n.half.high;
    n.half.low += 1;
    if (n.half.low == 0) n.half.high += 1;
  }
  return n.value;
}

// Returns -v, in two's complement.
std::int64_t negated(std::uint64_t v) {
  number n{v};
  n.half.low = ~n.half.low;
  n.half.high = ~n.half.high;
  n.half.low += 1;
  if (n.half.low == 0) n.half.high += 1;
  return static_cast<std::int64_t>(n.value);
}

}  // namespace

extern "C" {

std::uint64_t __udivdi3(std::uint64_t a, std::uint64_t b) {
  number q, r;
  divide(a, b, q, r);
  return q.value;
}

std::uint64_t __umoddi3(std::uint64_t a, std::uint64_t b) {
  number q, r;
  divide(a, b, q, r);
  return r.value;
}

std::int64_t __divdi3(std::int64_t a, std::int64_t b) {
  number q, r;
  divide(magnitude(a), magnitude(b), q, r);
  return (a < 0) != (b < 0) ? negated(q.value) : static_cast<std::int64_t>(q.value);
}

std::int64_t __moddi3(std::int64_t a, std::int64_t b) {
  number q, r;
  divide(magnitude(a), magnitude(b), q, r);
  return a < 0 ? negated(r.value) : static_cast<std::int64_t>(r.value);
}

std::uint64_t __ashldi3(std::uint64_t a, int count) {
  number n{a};
  for (; count > 0; --count) n = shifted_in(n, 0);
  return n.value;
}

std::uint64_t __lshrdi3(std::uint64_t a, int count) {
  number n{a};
  for (; count > 0; --count) {
    n.half.low = (n.half.low >> 1) | (n.half.high << 31);
    n.half.high >>= 1;
  }
  return n.value;
}

std::int64_t __ashrdi3(std::int64_t a, int count) {
  number n{static_cast<std::uint64_t>(a)};
  for (; count > 0; --count) {
    n.half.low = (n.half.low >> 1) | (n.half.high << 31);
    n.half.high = static_cast<std::uint32_t>(static_cast<std::int32_t>(n.half.high) >> 1);
  }
  return static_cast<std::int64_t>(n.value);
}

}
