// What the DOS test programs call: int 21h, and copies between the
// program's own segment and any other, for the memory blocks and the
// screen that lie outside it.
#pragma once

#include <cstddef>
#include <cstdint>

// The registers that one call of DOS gives back.
struct dos_answer {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  bool failed = false;  // the carry flag: AX holds DOS's error code
};

// Returns what int 21h answers with these registers; DS and ES are the
// program's one segment, so DX holds a plain offset.
inline dos_answer dos(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                      std::uint16_t dx = 0) {
  std::uint8_t carry = 0;
  asm volatile("int $0x21\n\tsetc %1"
               : "+a"(ax), "=qm"(carry), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "memory", "cc");
  return {ax, bx, carry != 0};
}

// Returns the offset of `p` in the program's segment.
inline std::uint16_t offset(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Returns the program's own segment.
inline std::uint16_t own_segment() {
  std::uint16_t segment = 0;
  asm volatile("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// Copies `size` bytes from `segment`:`from` into `into`.
inline void copy_from_far(void* into, std::uint16_t segment, std::uint16_t from, std::uint16_t size) {
  std::uint16_t to = offset(into);
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\t"
      "pushw %%ds\n\tpopw %%es\n\t"
      "movw %w2, %%ds\n\t"
      "cld\n\trep movsb\n\t"
      "popw %%es\n\tpopw %%ds"
      : "+S"(from), "+D"(to), "+r"(segment), "+c"(size)
      :
      : "memory");
}

// Copies `size` bytes from `from` to `segment`:`into`.
inline void copy_to_far(std::uint16_t segment, std::uint16_t into, const void* from, std::uint16_t size) {
  std::uint16_t at = offset(from);
  asm volatile(
      "pushw %%es\n\t"
      "movw %w2, %%es\n\t"
      "cld\n\trep movsb\n\t"
      "popw %%es"
      : "+S"(at), "+D"(into), "+r"(segment), "+c"(size)
      :
      : "memory");
}

// Writes `text` to the DOS handle `handle`.
inline void write_text(std::uint16_t handle, const char* text) {
  std::uint16_t size = 0;
  while (text[size] != '\0') ++size;
  dos(0x4000, handle, size, offset(text));
}

// Returns `number` as decimal text in `into`, which holds 6 bytes or more.
inline const char* decimal(unsigned number, char* into) {
  char digits[6];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && count < 5);
  for (int i = 0; i < count; ++i) into[i] = digits[count - 1 - i];
  into[count] = '\0';
  return into;
}
