#pragma once

#include <QString>
#include <QValidator>

// Keeps the digits of a text (Persian and Arabic-Indic digits read as their
// ASCII twins) and tells where a caret lands once the other characters are
// gone: after the digits that stood before it.
struct DigitsOnly {
    QString digits;
    int caret = 0;
};
DigitsOnly keepDigits(const QString& text, int caret);

// Line-edit validators that rewrite the text instead of refusing it, so that
// a typed or pasted "1,234abc" keeps its digits. QLineEdit applies them before
// it reports a change, typed or set by code.

// Digits only, at most maxDigits of them (0: no limit).
class DigitsValidator : public QValidator {
public:
    explicit DigitsValidator(int maxDigits = 0, QObject* parent = nullptr)
        : QValidator(parent), m_maxDigits(maxDigits) {}
    State validate(QString& input, int& pos) const override;

private:
    int m_maxDigits;
};

// Digits grouped by three with ","; the caret keeps its distance from the end
// of the digits.
class CommaNumberValidator : public QValidator {
public:
    // More digits than a double holds exactly would be rounded once the amount
    // is read back, so longer input is cut.
    static constexpr int kMaxDigits = 15;
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;

private:
    // QLineEdit validates its own fixed-up text once more; that pass must
    // leave the caret where the first one put it.
    mutable QString m_lastText;
    mutable int m_lastPos = -1;
};

// The mask "####/##/##": digits only, the "/" put in as the digits arrive.
class DateMaskValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
