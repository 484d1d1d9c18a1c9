// The program with every read and write on its one thread: what the
// benchmarks set the threaded program against.
#include "cli/driver.h"

int main(int argc, char* argv[]) { return run_process(argc, argv, false); }
