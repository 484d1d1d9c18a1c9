// LOADER.COM, a test program: runs another program in a memory block of
// a given size that lies just below a block holding a known pattern, the
// way a shell or a resident program can leave DOS's memory, and then
// tells whether the program kept to its block.
//
//   LOADER [/APPEND] [/SHRINK=P] [/TOP=W] [/STACK=B] PARAGRAPHS OUT ERR PROGRAM [ARGUMENTS...]
//
// The program runs with its standard output in the file OUT and its
// standard error in ERR; OUT is made anew, or with /APPEND written on at
// its end where it exists, as a shell's >> does. Without another option
// DOS loads and runs it in one call (EXEC, 4B00h), as a shell does. With
// any of the others the loader has DOS load it without running it
// (4B01h), as a debugger does, changes what the options say, and then
// starts it itself:
//
//   /SHRINK=P  cuts the program's block to P paragraphs, leaving the
//              PSP's word at offset 2 as it was; the pattern block then
//              lies just above the cut block;
//   /TOP=W     sets the PSP's word at offset 2 to the segment W, or to
//              the program's own segment plus or minus W where W starts
//              with + or -;
//   /STACK=B   fills the B bytes below the top of the program's stack
//              (the smallest of the stack pointer that DOS gives, the end
//              of its block and the word at offset 2) with a pattern of
//              their own, and afterwards tells how many bytes below the
//              top the lowest one that changed lies.
//
// Afterwards one line goes to the loader's own standard output:
//
//   status S pattern OK|BAD mark OK|BAD size OK|BAD chain OK|BAD [stack U]
//
// S is the program's exit code; pattern, the 4 KiB pattern block's
// bytes, laid again after DOS loaded a program without running it, so
// that what DOS itself writes there in loading it does not count; mark
// and size, that block's memory control block ('M', as a
// block follows it, and 100h paragraphs); chain, every control block
// from the first to the last marked 'M' or 'Z'; U, the stack's use in
// bytes. "refused" with DOS's error code takes the place of the line
// where DOS could not load it.
#include <cstdint>

#include "dos_calls.h"

// The loader's stack while the program runs, named by the code of EXEC.
extern "C" [[gnu::used]] std::uint32_t saved_esp = 0;

// Where the loader starts a program that DOS loaded without running it:
// its first instruction and its stack (offset, segment), and its AX.
extern "C" [[gnu::used]] std::uint16_t child_entry[2] = {0, 0};
extern "C" [[gnu::used]] std::uint16_t child_stack[2] = {0, 0};
extern "C" [[gnu::used]] std::uint16_t child_ax = 0;

// The stack that DOS takes as the loader's when that program ends: it
// reads the registers it saved there and writes its return frame above
// them, so this stack is one that nothing else uses.
extern "C" [[gnu::used]] std::uint16_t exit_frame[32] = {};

namespace {

constexpr std::uint16_t own_paragraphs = 0x1000;    // the loader keeps its one segment
constexpr std::uint16_t hole_paragraphs = 0x80;     // room below, for the program's environment
constexpr std::uint16_t pattern_paragraphs = 0x100; // the neighbour: 4 KiB of pattern
constexpr std::uint16_t pattern_size = pattern_paragraphs * 16;

unsigned char pattern[pattern_size];  // what the neighbour holds
unsigned char seen[pattern_size];     // what it holds afterwards

// The parameter block of EXEC (4B00h, 4B01h).
struct [[gnu::packed]] exec_block {
  std::uint16_t environment = 0;  // 0: a copy of the loader's
  std::uint16_t tail_offset = 0;  // the command tail, far
  std::uint16_t tail_segment = 0;
  std::uint16_t fcb1_offset = 0x5C;  // the loader's own FCBs, far
  std::uint16_t fcb1_segment = 0;
  std::uint16_t fcb2_offset = 0x6C;
  std::uint16_t fcb2_segment = 0;
  std::uint16_t stack_offset = 0;  // 4B01h gives back the program's stack
  std::uint16_t stack_segment = 0;
  std::uint16_t entry_offset = 0;  // and its first instruction
  std::uint16_t entry_segment = 0;
};

// What the options ask of a program loaded without running it.
struct load_options {
  bool append = false;          // OUT written on at its end
  bool load_only = false;       // any option but /APPEND given: 4B01h
  std::uint16_t shrink = 0;     // 0: the block as DOS made it
  bool set_top = false;
  char top_sign = 0;            // '+', '-' or 0 for a plain segment
  std::uint16_t top = 0;
  std::uint16_t stack_bytes = 0;  // 0: the stack is not measured
};

constexpr std::uint16_t stack_pattern(unsigned i) { return static_cast<std::uint16_t>((i * 73 + 29) & 0xFF); }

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

// Returns 0 when DOS ran `program` with the parameter block (`mode` 0)
// or loaded it (`mode` 1), or DOS's error code. EXEC may change every
// register but CS and IP, so the stack is put back from a variable
// addressed through CS.
std::uint16_t execute(const char* program, std::uint8_t mode) {
  std::uint16_t ax = static_cast<std::uint16_t>(0x4B00 | mode);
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

// Starts the program that DOS loaded, as its parent: the loader's
// process is put back as DOS's current one when the program ends
// (its PSP's terminate address, offset 0Ah), DS and ES are the
// program's PSP, SS:SP and AX what DOS gave, and the loader's own stack
// is put back from a variable addressed through CS.
void start_loaded() {
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tpushl %%ebp\n\t"
      "movl %%esp, %%cs:saved_esp\n\t"
      "movw $exit_frame, 0x2E\n\tmovw %%cs, 0x30\n\t"
      "movw %%cs:child_entry+2, %%es\n\t"
      "movw $1f, %%es:0x0A\n\tmovw %%cs, %%es:0x0C\n\t"
      "movw %%es, %%bx\n\tmovw %%bx, %%ds\n\t"
      "movw %%cs:child_ax, %%ax\n\t"
      "cli\n\t"
      "movw %%cs:child_stack+2, %%ss\n\tmovw %%cs:child_stack, %%sp\n\t"
      "sti\n\t"
      "ljmpw *%%cs:child_entry\n"
      "1:\n\t"
      "cli\n\t"
      "movw %%cs, %%bp\n\tmovw %%bp, %%ss\n\t"
      "movl %%cs:saved_esp, %%esp\n\t"
      "sti\n\t"
      "popl %%ebp\n\tpopw %%es\n\tpopw %%ds"
      :
      :
      : "memory", "cc", "eax", "ebx", "ecx", "edx", "esi", "edi");
}

// Returns the size in paragraphs of the memory block at `segment`, from
// its control block.
std::uint16_t block_paragraphs(std::uint16_t segment) {
  unsigned char control[5];
  copy_from_far(control, static_cast<std::uint16_t>(segment - 1), 0, sizeof control);
  return static_cast<std::uint16_t>(control[3] | (control[4] << 8));
}

// Returns the end of the memory that a block of `paragraphs` gives a
// program in one segment, or `top` where that lies lower.
std::uint16_t lower_top(std::uint16_t top, unsigned paragraphs) {
  return paragraphs < 0x1000 && paragraphs * 16 < top ? static_cast<std::uint16_t>(paragraphs * 16) : top;
}

// Reads the options in front of the other arguments into `options`;
// returns the index of the first other argument, or 0 for an option
// that it does not know.
int read_options(int argc, char* argv[], load_options& options) {
  int at = 1;
  for (; at < argc && argv[at][0] == '/'; ++at) {
    const char* word = argv[at];
    auto starts = [word](const char* prefix, const char*& rest) {
      unsigned i = 0;
      for (; prefix[i] != '\0'; ++i) {
        if (word[i] != prefix[i]) return false;
      }
      rest = word + i;
      return true;
    };
    const char* rest = nullptr;
    if (starts("/APPEND", rest) && *rest == '\0') {
      options.append = true;
      continue;
    }
    if (starts("/SHRINK=", rest)) {
      options.shrink = static_cast<std::uint16_t>(number_of(rest));
    } else if (starts("/TOP=", rest)) {
      options.set_top = true;
      if (*rest == '+' || *rest == '-') options.top_sign = *rest++;
      options.top = static_cast<std::uint16_t>(number_of(rest));
    } else if (starts("/STACK=", rest)) {
      options.stack_bytes = static_cast<std::uint16_t>(number_of(rest));
    } else {
      return 0;
    }
    options.load_only = true;
  }
  return at;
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

// Opens `name` for writing at its end, or as a new file where it does
// not exist; returns its handle, or 0.
std::uint16_t open_to_append(const char* name) {
  const dos_answer opened = dos(0x3D01, 0, 0, offset(name));
  if (opened.failed) return create(name);
  dos(0x4202, opened.ax, 0, 0);
  return opened.ax;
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
  load_options options;
  const int first = read_options(argc, argv, options);
  if (first == 0 || argc - first < 4) {
    say("usage: LOADER [/APPEND] [/SHRINK=P] [/TOP=W] [/STACK=B] PARAGRAPHS OUT ERR PROGRAM [ARGUMENTS...]\r\n");
    return 2;
  }
  char** const words = argv + first - 1;  // words[1] is PARAGRAPHS
  const int count = argc - first + 1;
  const auto paragraphs = static_cast<std::uint16_t>(number_of(words[1]));
  const std::uint16_t self = own_segment();

  // The command tail: the arguments after the program, as DOS passes them.
  unsigned length = 0;
  for (int i = 5; i < count; ++i) {
    for (const char* c = words[i]; *c != '\0' && length < 125; ++c) tail[1 + length++] = *c;
    if (i + 1 < count && length < 125) tail[1 + length++] = ' ';
  }
  if (count > 5) {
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

  const std::uint16_t out = options.append ? open_to_append(words[2]) : create(words[2]);
  const std::uint16_t err = create(words[3]);
  const std::uint16_t saved_out = redirect(1, out);
  const std::uint16_t saved_err = redirect(2, err);
  const std::uint16_t refused = execute(words[4], options.load_only ? 1 : 0);
  // The block that must stay as it is: the pattern above the program's
  // block, or above the block once cut.
  std::uint16_t watched = neighbour;
  std::uint16_t stack_top = 0;
  bool laid_out = true;
  if (refused == 0 && options.load_only) {
    // DOS made the loaded program its current process; the loader takes
    // that back for the calls below, so that what it takes stays its own.
    const std::uint16_t child = parameters.entry_segment;
    dos(0x5000, self);
    child_entry[0] = parameters.entry_offset;
    child_entry[1] = child;
    copy_from_far(&child_ax, parameters.stack_segment, parameters.stack_offset, 2);
    child_stack[0] = static_cast<std::uint16_t>(parameters.stack_offset + 2);
    child_stack[1] = parameters.stack_segment;
    // DOS put a .COM program's first stack words at FFFCh to FFFFh of its
    // segment, whatever its block; where the block ends below them, they
    // are in the pattern. That is DOS's loading, not the program, so the
    // pattern is laid anew and only the program's run is watched.
    copy_to_far(neighbour, 0, pattern, pattern_size);
    if (options.shrink != 0) {
      std::uint16_t segment = child;
      asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovb $0x4A, %%ah\n\tint $0x21\n\tpopw %%es"
                   : "+a"(segment)
                   : "b"(options.shrink)
                   : "memory", "cc");
      watched = allocate(pattern_paragraphs);
      laid_out = watched == child + options.shrink + 1;
      if (laid_out) copy_to_far(watched, 0, pattern, pattern_size);
    }
    if (options.set_top) {
      std::uint16_t top = options.top;
      if (options.top_sign == '+') top = static_cast<std::uint16_t>(child + options.top);
      if (options.top_sign == '-') top = static_cast<std::uint16_t>(child - options.top);
      copy_to_far(child, 2, &top, 2);
    }
    if (options.stack_bytes != 0) {
      // Where the program's start code puts its stack's top.
      std::uint16_t word = 0;
      copy_from_far(&word, child, 2, 2);
      stack_top = lower_top(child_stack[0], block_paragraphs(child));
      stack_top = word > child ? lower_top(stack_top, static_cast<std::uint16_t>(word - child)) : 0;
      if (stack_top < options.stack_bytes) stack_top = 0;  // no stack to measure
      for (unsigned i = 0; stack_top != 0 && i < options.stack_bytes; ++i) {
        const auto fill = static_cast<unsigned char>(stack_pattern(i));
        copy_to_far(child, static_cast<std::uint16_t>(stack_top - options.stack_bytes + i), &fill, 1);
      }
    }
    if (laid_out) {
      dos(0x5000, child);
      start_loaded();
    } else {
      // The program never runs, so it never ends and DOS never frees its
      // memory: the loader gives back its environment and its block, or
      // every later run in the session would find DOS's memory otherwise.
      std::uint16_t environment = 0;
      copy_from_far(&environment, child, 0x2C, 2);
      if (environment != 0) release(environment);
      release(child);
    }
  }
  unsigned stack_used = 0;
  if (refused == 0 && options.stack_bytes != 0 && stack_top != 0) {
    // What the program left below its stack's top: the lowest byte that
    // is no longer the pattern marks how deep its stack went.
    const std::uint16_t child = child_entry[1];
    for (unsigned i = 0; i < options.stack_bytes && stack_used == 0; ++i) {
      unsigned char now = 0;
      copy_from_far(&now, child, static_cast<std::uint16_t>(stack_top - options.stack_bytes + i), 1);
      if (now != stack_pattern(i)) stack_used = options.stack_bytes - i;
    }
  }
  restore(2, saved_err);
  restore(1, saved_out);
  dos(0x3E00, out);
  dos(0x3E00, err);

  char number[8];
  if (refused != 0) {
    say("refused ");
    say(decimal(refused, number));
    say("\r\n");
  } else if (!laid_out) {
    say("could not lay out the memory above the cut block\r\n");
  } else {
    const dos_answer ended = dos(0x4D00);
    copy_from_far(seen, watched, 0, pattern_size);
    bool same = true;
    for (unsigned i = 0; i < pattern_size; ++i) same = same && seen[i] == pattern[i];
    unsigned char control[16];
    copy_from_far(control, static_cast<std::uint16_t>(watched - 1), 0, sizeof control);
    const unsigned size = control[3] | (control[4] << 8);
    say("status ");
    say(decimal(ended.ax & 0xFF, number));
    say(same ? " pattern OK" : " pattern BAD");
    say(control[0] == 'M' ? " mark OK" : " mark BAD");
    say(size == pattern_paragraphs ? " size OK" : " size BAD");
    say(chain_intact() ? " chain OK" : " chain BAD");
    if (options.stack_bytes != 0) {
      say(" stack ");
      say(decimal(stack_used, number));
    }
    say("\r\n");
  }
  if (watched != neighbour && watched != 0) release(watched);
  if (filler != 0) release(filler);
  release(neighbour);
  release(spacer);
  return 0;
}
