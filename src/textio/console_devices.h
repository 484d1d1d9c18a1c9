// A console's devices whole, for the streams' own sources and their
// tests: the console's face (console.h) names them only.
#pragma once

#include "system/system.h"

// What a console holds of the system.
struct console_devices {
  console_device report;  // standard output, where the report goes (a device on no descriptor for a console in memory)
  console_device error;   // standard error, where failure lines go
  file_identity input;    // the input, once opened: failure lines never go into it
};
