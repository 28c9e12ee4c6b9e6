// The syntax of an offset line: the byte string's whole-number syntax.
#include "project/loader.h"
#include "text/str_to_int.h"

bool ParseOffsetText(std::string_view line, int32_t& value) { return TryStrToInt(line, value); }
