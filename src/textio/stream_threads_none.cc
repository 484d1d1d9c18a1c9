// The reading and writing threads on a system without threads: none ever
// starts, so every read and write stays on the one thread.
#include "textio/stream_threads.h"

struct read_ahead {};
struct write_behind {};

void end_read_ahead::operator()(read_ahead*) const {}
void end_write_behind::operator()(write_behind*) const {}

bool start_read_ahead(text_reader&) { return false; }
bool refill_from_ahead(text_reader&) { return false; }
bool start_write_behind(text_writer&) { return false; }
void hand_over(text_writer&) {}
void wait_written(text_writer&) {}
