#include "components/widgets/number_textfield.h"

#include <QBoxLayout>
#include <QLineEdit>

#include "components/widgets/text_filters.h"

CommaNumberTextField::CommaNumberTextField(const QString& label, Qt::Alignment alignment, QWidget* parent)
    : OutlinedFrame(label, Qt::Horizontal, parent), m_edit(new QLineEdit(this)) {
    m_edit->setFrame(false);
    m_edit->setValidator(new CommaNumberValidator(m_edit));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Digits and "," read left to right whatever the layout.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    setAlignment(alignment);
    body()->addWidget(m_edit);
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_edit, &QLineEdit::textChanged, this, &CommaNumberTextField::textChanged);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { emit textEdited(m_edit->text()); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { emit submitted(m_edit->text()); });
}

QString CommaNumberTextField::text() const {
    return m_edit->text();
}

void CommaNumberTextField::setText(const QString& text) {
    m_edit->setText(text);
}

void CommaNumberTextField::setAlignment(Qt::Alignment alignment) {
    // Right means the right edge on screen, not the start of a right-to-left line.
    m_edit->setAlignment(alignment | Qt::AlignAbsolute);
}
