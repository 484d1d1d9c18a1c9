#include "fault_plan.h"

#include <atomic>

namespace {

// The members of seam_call, the last of which is console_write.
constexpr int calls = static_cast<int>(seam_call::console_write) + 1;

std::atomic<int> planned_call{-1};             // the call that is to fail; -1 for none
std::atomic<unsigned> planned_first{0};        // the use that bit 0 of `planned_uses` stands for
std::atomic<std::uint32_t> planned_uses{0};    // which uses from there on fail
std::atomic<int> planned_error{0};             // with which system error
std::atomic<unsigned> counted[calls];          // the uses of each call since the plan

// The descriptors whose reads a test answers: each slot's number, set
// once its answerer is in place, and 0 while the slot is free. The
// numbers are far above any the system hands out.
constexpr int answered_slots = 16;
constexpr int first_answered = 0x40000000;
std::atomic<int> answered_fd[answered_slots];
test::read_answerer answerers[answered_slots];

// Plans the uses `uses` of `call` from its use `first` on.
void plan(seam_call call, unsigned first, std::uint32_t uses, int system_error) {
  planned_call.store(-1);
  for (std::atomic<unsigned>& count : counted) count.store(0);
  planned_first.store(first);
  planned_uses.store(uses);
  planned_error.store(system_error);
  planned_call.store(static_cast<int>(call));
}

}  // namespace

int injected_failure(seam_call call) {
  const int which = static_cast<int>(call);
  // One thread at a time makes each call (a stream's thread takes over
  // its descriptor and hands it back), so a count needs no atomic
  // increment; the 386 that the DOS program runs on has none that gives
  // the value back.
  const unsigned use = counted[which].load() + 1;
  counted[which].store(use);
  if (planned_call.load() != which) return 0;
  const unsigned first = planned_first.load();
  if (use < first || use - first >= 32) return 0;
  return (planned_uses.load() >> (use - first) & 1) != 0 ? planned_error.load() : 0;
}

bool injected_read(int fd, unsigned char* into, std::size_t size, std::size_t& got, int& error) {
  const int slot = fd - first_answered;
  if (slot < 0 || slot >= answered_slots || answered_fd[slot].load() != fd) return false;
  const test::read_answerer& answerer = answerers[slot];
  error = answerer.read(answerer.context, into, size, got);
  return true;
}

namespace test {

int answer_reads(read_answerer answerer) {
  for (int slot = 0; slot < answered_slots; ++slot) {
    if (answered_fd[slot].load() != 0) continue;
    answerers[slot] = answerer;
    answered_fd[slot].store(first_answered + slot);
    return first_answered + slot;
  }
  return -1;
}

void stop_answering(int fd) {
  const int slot = fd - first_answered;
  if (slot >= 0 && slot < answered_slots) answered_fd[slot].store(0);
}

void plan_failure(seam_call call, unsigned nth, int system_error) {
  plan(call, nth, 1, system_error);
}

void plan_failures(seam_call call, std::uint32_t uses, int system_error) {
  plan(call, 1, uses, system_error);
}

bool plan_named_failure(const char* call_name, unsigned nth, int system_error) {
  struct named_call {
    const char* name;  // as a test program is given it
    seam_call call;    // the call it names
  };
  static constexpr named_call named_calls[] = {
      {"open_input", seam_call::open_input},       {"open_output", seam_call::open_output},
      {"output_checks", seam_call::output_checks}, {"read", seam_call::read},
      {"write", seam_call::write},                 {"close", seam_call::close},
      {"thread_start", seam_call::thread_start},   {"console_write", seam_call::console_write},
  };
  static_assert(sizeof named_calls / sizeof named_calls[0] == calls, "a call without a name");
  for (const named_call& named : named_calls) {
    const char* a = named.name;
    const char* b = call_name;
    while (*a != '\0' && *a == *b) {
      ++a;
      ++b;
    }
    if (*a != *b) continue;
    plan_failure(named.call, nth, system_error);
    return true;
  }
  return false;
}

void clear_failures() {
  planned_call.store(-1);
  for (std::atomic<unsigned>& count : counted) count.store(0);
}

unsigned uses_of(seam_call call) { return counted[static_cast<int>(call)].load(); }

}  // namespace test
