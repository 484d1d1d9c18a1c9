// How a control byte shows on a terminal, where the byte itself would
// move the cursor or ring the bell instead of showing.
#pragma once

#include <string_view>

// Returns the caret form of a control byte, as cat -v shows it (^@ to ^_,
// and ^? for 127), or nothing for any other byte.
std::string_view caret_form(unsigned char byte);
