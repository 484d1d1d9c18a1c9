// The reading and writing threads on a system without threads: none ever
// starts, so every read and write stays on the one thread.
#include "threads/stream_threads.h"

struct read_ahead {};
struct write_behind {};

void end_read_ahead::operator()(read_ahead*) const {}
void end_write_behind::operator()(write_behind*) const {}

read_ahead_thread start_read_ahead(int, std::size_t, std::size_t, bool) { return nullptr; }
read_block next_read_block(read_ahead&) { return {}; }
write_behind_thread start_write_behind(const byte_sink&, int, std::size_t) { return nullptr; }
unsigned char* first_write_block(write_behind&) { return nullptr; }
unsigned char* hand_to_thread(write_behind&, std::size_t) { return nullptr; }
int write_behind_error(const write_behind&) { return 0; }
int wait_written(write_behind&) { return 0; }
