#pragma once

#include <optional>

#include "components/widgets/outlined_frame.h"

class QLineEdit;
class QTextEdit;

// A text field with its label inside the outline. One line when maxLines is
// 1 (or with numbersOnly, which keeps digits only); otherwise a multi-line
// field that grows from minLines up to maxLines, without limit when maxLines
// is not given.
class LabeledTextBox : public OutlinedFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)

public:
    struct Options {
        bool numbersOnly = false;
        std::optional<int> minLines = std::nullopt;
        std::optional<int> maxLines = std::nullopt;
        QMargins outerMargin = {};
    };

    explicit LabeledTextBox(const QString& label, QWidget* parent = nullptr);
    LabeledTextBox(const QString& label, const Options& options, QWidget* parent = nullptr);

    QString text() const;
    // A change made by code: emits textChanged, not textEdited.
    void setText(const QString& text);
    void setReadOnly(bool readOnly);

    // The editor in use; the other is null. Screens use it for what only
    // they know (a password's echo mode, a user name laid out left to right).
    QLineEdit* lineEdit() const { return m_line; }
    QTextEdit* textEdit() const { return m_multi; }

signals:
    void textChanged(const QString& text);
    // Only for changes the user made.
    void textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();

    Options m_options;
    QLineEdit* m_line = nullptr;
    QTextEdit* m_multi = nullptr;
    bool m_settingText = false;
};
