// The syntax of an offset line: the byte string's whole-number syntax.
#include "platform/str_to_int.h"
#include "project/loader.h"

bool ParseOffsetText(std::string_view line, int32_t& value) { return TryStrToInt(line, value); }
