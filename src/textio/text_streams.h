// Byte streams in DOS text mode, and the console messages written to them:
// the front door of the streams' folder, which hands on what the filter
// uses and no more.
#pragma once

#include "textio/print_message.h"
#include "textio/text_passage.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
