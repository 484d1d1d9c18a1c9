// What the Windows back end offers beyond the seam, for its own tests: the
// table that a console on a terminal is given.
#pragma once

#include "system/system.h"

// Returns the table that shows CP866 as UTF-8, which a console write then
// shows as UTF-16; it lasts as long as the process.
const terminal_charset* utf8_charset();
