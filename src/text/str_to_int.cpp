#include "text/str_to_int.h"

#include <algorithm>
#include <charconv>

namespace {

// `digits` whole, in `base`, into `value`; false when anything is left over
// or the number does not fit.
template <class T>
bool ReadWhole(std::string_view digits, int base, T& value) {
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  return error == std::errc() && stop == end;
}

}  // namespace

bool TryStrToInt(std::string_view s, int32_t& value) {
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
  int32_t read = 0;
  bool ok = false;
  if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X') || s.starts_with("0x") || s.starts_with("0X")) {
    // Hexadecimal digits whose value fits in 32 bits, as a two's-complement
    // pattern; from_chars takes no sign for an unsigned number.
    uint32_t bits = 0;
    ok = ReadWhole(s.substr(s[0] == '0' ? 2 : 1), 16, bits);
    read = static_cast<int32_t>(bits);
  } else {
    // An optional sign; from_chars takes a minus sign but no plus sign.
    const bool plus = s.starts_with('+');
    if (plus) s.remove_prefix(1);
    ok = !(plus && s.starts_with('-')) && ReadWhole(s, 10, read);
  }
  if (ok) value = read;
  return ok;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t value = fallback;
  return TryStrToInt(text, value) ? value : fallback;
}
