/*
 * Parses a byte value from an argument, in decimal or in hexadecimal after "0x", "0X" or "$", and
 * words the message when the value is refused.
 */
#include "cli/values.h"

#include "cli/shown_text.h"

namespace {

int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  }
  return d < base ? d : -1;
}

}  // namespace

bool ParseByteValue(std::string_view text, int& value) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("$")) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  int v = 0;
  for (char c : text) {
    int d = DigitValue(c, base);
    if (d < 0) {
      return false;
    }
    v = v * base + d;
    // Checked after every digit, so v never grows far past 255: "256" and "0x100" fail at their
    // last digit, while leading zeros as in "0255" pass.
    if (v > 255) {
      return false;
    }
  }
  value = v;
  return true;
}

std::string BadByteValueMessage(std::string_view text) {
  return "bad value \"" + ShownArgument(text) + "\": expected 0 to 255 in decimal, or hexadecimal after 0x or $";
}
