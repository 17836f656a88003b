#include "components/widgets/text_filters.h"

#include "datamodel/text_runs.h"
#include "repository/extension_methods.h"

DigitsOnly keepDigits(const QString& text, int caret) {
    DigitsOnly out;
    out.digits.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A Persian keyboard types Extended Arabic-Indic digits: keep them as
        // the ASCII digits every number reader downstream expects.
        const int digit = digitValue(text[i]);
        if (digit >= 0) {
            out.digits += QChar(char16_t(u'0' + digit));
            if (i < caret) ++out.caret;
        }
    }
    return out;
}

namespace {

void cut(DigitsOnly& kept, int maxDigits) {
    if (maxDigits > 0 && kept.digits.size() > maxDigits) {
        kept.digits.truncate(maxDigits);
        kept.caret = qMin(kept.caret, maxDigits);
    }
}

}  // namespace

QValidator::State DigitsValidator::validate(QString& input, int& pos) const {
    DigitsOnly kept = keepDigits(input, pos);
    cut(kept, m_maxDigits);
    input = kept.digits;
    pos = kept.caret;
    return Acceptable;
}

QValidator::State CommaNumberValidator::validate(QString& input, int& pos) const {
    if (input == m_lastText && pos == m_lastPos) return Acceptable;
    DigitsOnly kept = keepDigits(input, pos);
    cut(kept, kMaxDigits);
    if (kept.digits.isEmpty()) {
        input.clear();
        pos = 0;
        return Acceptable;
    }
    bool ok = false;
    const qint64 value = kept.digits.toLongLong(&ok);
    if (!ok) {
        input = kept.digits;
        pos = kept.caret;
        return Acceptable;
    }
    const QString result = toCommaSeparated(value);
    // Same distance from the end as in the digits alone.
    pos = int(qBound<qsizetype>(0, result.size() + kept.caret - kept.digits.size(), result.size()));
    input = result;
    m_lastText = input;
    m_lastPos = pos;
    return Acceptable;
}

QValidator::State DateMaskValidator::validate(QString& input, int& pos) const {
    DigitsOnly kept = keepDigits(input, pos);
    cut(kept, 8);
    QString masked;
    int caret = 0;
    for (qsizetype i = 0; i < kept.digits.size(); ++i) {
        if (i == 4 || i == 6) masked += QLatin1Char('/');
        masked += kept.digits[i];
        if (i < kept.caret) caret = int(masked.size());
    }
    input = masked;
    pos = caret;
    return Acceptable;
}
