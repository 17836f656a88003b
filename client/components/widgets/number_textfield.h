#pragma once

#include "components/widgets/outlined_frame.h"

class QLineEdit;

// A money field: digits only, grouped by three with "," while the user types,
// the caret keeping its distance from the end. Neither a sign nor a decimal
// point can be typed; clearing it leaves it empty.
class CommaNumberTextField : public OutlinedFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)

public:
    explicit CommaNumberTextField(const QString& label, Qt::Alignment alignment = Qt::AlignRight,
                                  QWidget* parent = nullptr);

    // The grouped text, "1,234,567".
    QString text() const;
    // Formats what it is given: "1234567" shows "1,234,567".
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    QLineEdit* lineEdit() const { return m_edit; }

signals:
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    // Enter was pressed; carries the field's text.
    void submitted(const QString& text);

private:
    QLineEdit* m_edit;
};
