#pragma once
// The window font. On its own, without the controls, so that the benchmarks'
// plain Qt window can show its labels in the same font.
#include <QFont>
#include <QString>

// The window font, "ＭＳ Ｐゴシック" where it exists, else a metric twin.
QFont UiFont(int pixelHeight);
// The family UiFont uses; empty when none of them is installed.
QString UiFontFamily();
