// Byte streams in DOS text mode, and the console messages written to them.
#pragma once

#include "textio/cp866.h"
#include "textio/block_sizes.h"
#include "textio/control_scan.h"
#include "textio/failure_line.h"
#include "textio/print_message.h"
#include "textio/system.h"
#include "textio/terminal_charset.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
