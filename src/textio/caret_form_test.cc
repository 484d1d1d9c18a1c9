/*
 * Checks caret forms at the edges of the control ranges and just outside them.
 */
#include "textio/caret_form.h"

#include <gtest/gtest.h>

namespace {

TEST(CaretForm, ShowsControlBytesAsCatDoes) {
  struct caret_case {
    unsigned char byte;
    const char* form;
  };
  for (const caret_case& c : {caret_case{0, "^@"}, caret_case{7, "^G"}, caret_case{9, "^I"},
                              caret_case{12, "^L"}, caret_case{27, "^["}, caret_case{28, "^\\"},
                              caret_case{30, "^^"}, caret_case{31, "^_"}, caret_case{127, "^?"},
                              caret_case{32, ""}, caret_case{'a', ""}, caret_case{0x80, ""}}) {
    // The cast to int makes a failure print the byte's number, not a raw control character.
    EXPECT_EQ(caret_form(c.byte), c.form) << int{c.byte};
  }
}

}  // namespace
