#include "datamodel/text_runs.h"

QString leftToRightRun(const QString& run) {
    return QChar(0x2066) + run + QChar(0x2069);  // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
}

int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= 0x06F0 && u <= 0x06F9) return u - 0x06F0;  // a Persian keyboard types these
    if (u >= 0x0660 && u <= 0x0669) return u - 0x0660;
    return -1;
}

QString withAsciiDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() == 0x066B) {  // ARABIC DECIMAL SEPARATOR
            c = u'.';
            continue;
        }
        const int digit = digitValue(c);
        if (digit >= 0) c = QChar(char16_t(u'0' + digit));
    }
    return out;
}
