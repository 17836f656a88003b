#pragma once

// Text operations for numbers and left-to-right runs inside Persian text.

#include <QChar>
#include <QString>

// A left-to-right run (a version, a code, a path, an address) set inside
// right-to-left text: wrapped in a left-to-right isolate, so that the bidi
// algorithm keeps its characters in their order ("1.0.0+1", not "1+1.0.0").
QString leftToRightRun(const QString& run);
// The text with Persian (Extended Arabic-Indic) and Arabic-Indic digits, and
// the Arabic decimal separator, as their ASCII twins; the rest unchanged.
QString withAsciiDigits(const QString& text);
// The value (0-9) of an ASCII, Persian or Arabic-Indic digit; -1 otherwise.
int digitValue(QChar c);
