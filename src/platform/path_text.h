#pragma once
// Paths are the system's bytes; fields and dialogs hold text. Valid UTF-8
// becomes the characters it encodes; each byte that is not part of valid
// UTF-8 becomes a lone low surrogate U+DC80..U+DCFF, which shows as a
// replacement mark and turns back into that same byte. So every path comes
// back byte for byte, whatever it holds.
#include <QString>
#include <string>
#include <string_view>

QString PathToText(std::string_view bytes);
std::string TextToPath(QStringView text);
