// LOADER.COM, a test program: runs another program in a memory block of
// a given size that lies just below a block holding a known pattern, the
// way a shell or a resident program can leave DOS's memory, and then
// tells whether the program kept to its block.
//
//   LOADER PARAGRAPHS OUT ERR PROGRAM [ARGUMENTS...]
//
// The program runs with its standard output in the file OUT and its
// standard error in ERR. Afterwards one line goes to the loader's own
// standard output:
//
//   status S pattern OK|BAD mark OK|BAD size OK|BAD chain OK|BAD
//
// S is the program's exit code; pattern, the 4 KiB pattern block's
// bytes; mark and size, that block's memory control block ('M', as a
// block follows it, and 100h paragraphs); chain, every control block
// from the first to the last marked 'M' or 'Z'. "refused" with DOS's
// error code takes the place of the line where DOS could not run it.
#include <cstdint>

#include "dos_calls.h"

// The loader's stack while the program runs, named by the code of EXEC.
extern "C" [[gnu::used]] std::uint32_t saved_esp = 0;

namespace {

constexpr std::uint16_t own_paragraphs = 0x1000;    // the loader keeps its one segment
constexpr std::uint16_t hole_paragraphs = 0x80;     // room below, for the program's environment
constexpr std::uint16_t pattern_paragraphs = 0x100; // the neighbour: 4 KiB of pattern
constexpr std::uint16_t pattern_size = pattern_paragraphs * 16;

unsigned char pattern[pattern_size];  // what the neighbour holds
unsigned char seen[pattern_size];     // what it holds afterwards

// The parameter block of EXEC (4B00h).
struct [[gnu::packed]] exec_block {
  std::uint16_t environment = 0;  // 0: a copy of the loader's
  std::uint16_t tail_offset = 0;  // the command tail, far
  std::uint16_t tail_segment = 0;
  std::uint16_t fcb1_offset = 0x5C;  // the loader's own FCBs, far
  std::uint16_t fcb1_segment = 0;
  std::uint16_t fcb2_offset = 0x6C;
  std::uint16_t fcb2_segment = 0;
};

exec_block parameters;
char tail[128];  // length byte, text, CR

// Returns the number that the decimal `text` gives.
unsigned number_of(const char* text) {
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<unsigned>(*text - '0');
  return value;
}

// Returns the segment of a new block of `paragraphs`, or 0.
std::uint16_t allocate(std::uint16_t paragraphs) {
  const dos_answer got = dos(0x4800, paragraphs);
  return got.failed ? 0 : got.ax;
}

// Gives back the block at `segment` (ES holds it for DOS).
void release(std::uint16_t segment) {
  asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovb $0x49, %%ah\n\tint $0x21\n\tpopw %%es"
               : "+a"(segment)
               :
               : "memory", "cc");
}

// Returns 0 when DOS ran `program` with the parameter block, or DOS's
// error code. EXEC may change every register but CS and IP, so the
// stack is put back from a variable addressed through CS.
std::uint16_t execute(const char* program) {
  std::uint16_t ax = 0x4B00;
  std::uint16_t dx = offset(program);
  std::uint16_t bx = offset(&parameters);
  std::uint8_t carry = 0;
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tpushl %%ebp\n\t"
      "movl %%esp, %%cs:saved_esp\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs, %%bp\n\tmovw %%bp, %%ss\n\t"
      "movl %%cs:saved_esp, %%esp\n\t"
      "sti\n\t"
      "popl %%ebp\n\tpopw %%es\n\tpopw %%ds\n\t"
      "setc %1"
      : "+a"(ax), "=qm"(carry), "+d"(dx), "+b"(bx)
      :
      : "memory", "cc", "ecx", "esi", "edi");
  return carry != 0 ? ax : 0;
}

// Returns true when every memory control block from the first to the one
// marked 'Z' is marked 'M' or 'Z'.
bool chain_intact() {
  std::uint16_t list_segment = 0, list_offset = 0;
  asm volatile("pushw %%es\n\tmovb $0x52, %%ah\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(list_segment), "=b"(list_offset)
               :
               : "ax", "memory", "cc");
  std::uint16_t first = 0;
  copy_from_far(&first, list_segment, static_cast<std::uint16_t>(list_offset - 2), 2);
  std::uint16_t segment = first;
  for (int step = 0; step < 4096; ++step) {
    unsigned char block[5];
    copy_from_far(block, segment, 0, sizeof block);
    if (block[0] == 'Z') return true;
    if (block[0] != 'M') return false;
    const auto size = static_cast<std::uint16_t>(block[3] | (block[4] << 8));
    segment = static_cast<std::uint16_t>(segment + size + 1);
  }
  return false;
}

// Opens `name` as a new file; returns its handle, or 0.
std::uint16_t create(const char* name) {
  const dos_answer made = dos(0x3C00, 0, 0, offset(name));
  return made.failed ? 0 : made.ax;
}

// Makes `handle` stand for `file` (46h), keeping a duplicate of what it
// stood for before; returns that duplicate.
std::uint16_t redirect(std::uint16_t handle, std::uint16_t file) {
  const dos_answer saved = dos(0x4500, handle);
  dos(0x4600, file, handle);
  return saved.ax;
}

// Puts `handle` back to `saved`, closing the duplicate.
void restore(std::uint16_t handle, std::uint16_t saved) {
  dos(0x4600, saved, handle);
  dos(0x3E00, saved);
}

void say(const char* text) { write_text(1, text); }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    say("usage: LOADER PARAGRAPHS OUT ERR PROGRAM [ARGUMENTS...]\r\n");
    return 2;
  }
  const auto paragraphs = static_cast<std::uint16_t>(number_of(argv[1]));
  const std::uint16_t self = own_segment();

  // The command tail: the arguments after the program, as DOS passes them.
  unsigned length = 0;
  for (int i = 5; i < argc; ++i) {
    for (const char* c = argv[i]; *c != '\0' && length < 125; ++c) tail[1 + length++] = *c;
    if (i + 1 < argc && length < 125) tail[1 + length++] = ' ';
  }
  if (argc > 5) {
    // DOS's own shell puts a blank before the first argument.
    for (unsigned i = length; i > 0; --i) tail[1 + i] = tail[i];
    tail[1] = ' ';
    ++length;
  }
  tail[0] = static_cast<char>(length);
  tail[1 + length] = '\r';
  parameters.tail_offset = offset(tail);
  parameters.tail_segment = self;
  parameters.fcb1_segment = self;
  parameters.fcb2_segment = self;

  // The loader keeps one segment; below the block go a hole for the
  // program's environment, which DOS places first, in the lowest free
  // block that holds it, and a paragraph kept taken, so that DOS cannot
  // join the hole to the block; then come the
  // block and the pattern, and everything above is taken, so that the
  // block is the largest free one and the program must run in it.
  asm volatile("movb $0x4A, %%ah\n\tint $0x21" : : "b"(own_paragraphs) : "ax", "memory", "cc");
  const std::uint16_t hole = allocate(hole_paragraphs);
  // A paragraph lands right after the hole once every lower gap is
  // filled; the gaps' pieces stay taken until the loader ends.
  std::uint16_t spacer = 0;
  do {
    spacer = allocate(1);
  } while (spacer != 0 && spacer != hole + hole_paragraphs + 1);
  const std::uint16_t block = allocate(paragraphs);
  const std::uint16_t neighbour = allocate(pattern_paragraphs);
  const dos_answer rest = dos(0x4800, 0xFFFF);
  const std::uint16_t filler = rest.bx > 0 ? allocate(rest.bx) : 0;
  if (hole == 0 || spacer == 0 || block == 0 || neighbour == 0) {
    say("could not lay out the memory\r\n");
    return 2;
  }
  for (unsigned i = 0; i < pattern_size; ++i) pattern[i] = static_cast<unsigned char>(i * 37 + 11);
  copy_to_far(neighbour, 0, pattern, pattern_size);
  release(block);
  release(hole);

  const std::uint16_t out = create(argv[2]);
  const std::uint16_t err = create(argv[3]);
  const std::uint16_t saved_out = redirect(1, out);
  const std::uint16_t saved_err = redirect(2, err);
  const std::uint16_t refused = execute(argv[4]);
  restore(2, saved_err);
  restore(1, saved_out);
  dos(0x3E00, out);
  dos(0x3E00, err);

  char number[8];
  if (refused != 0) {
    say("refused ");
    say(decimal(refused, number));
    say("\r\n");
  } else {
    const dos_answer ended = dos(0x4D00);
    copy_from_far(seen, neighbour, 0, pattern_size);
    bool same = true;
    for (unsigned i = 0; i < pattern_size; ++i) same = same && seen[i] == pattern[i];
    unsigned char control[16];
    copy_from_far(control, static_cast<std::uint16_t>(neighbour - 1), 0, sizeof control);
    const unsigned size = control[3] | (control[4] << 8);
    say("status ");
    say(decimal(ended.ax & 0xFF, number));
    say(same ? " pattern OK" : " pattern BAD");
    say(control[0] == 'M' ? " mark OK" : " mark BAD");
    say(size == pattern_paragraphs ? " size OK" : " size BAD");
    say(chain_intact() ? " chain OK\r\n" : " chain BAD\r\n");
  }
  if (filler != 0) release(filler);
  release(neighbour);
  release(spacer);
  return 0;
}
