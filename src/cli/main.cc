/*
 * Hands the arguments to run_process and returns its result as the exit status.
 */
#include "cli/driver.h"

int main(int argc, char* argv[]) { return run_process(argc, argv); }
