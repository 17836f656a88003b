#include "components/widgets/custom_dropdown.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app_style.h"

CustomDropdown::CustomDropdown(const QString& label, const QStringList& items, const QString& hint,
                               const QMargins& outerMargin, QWidget* parent)
    : QWidget(parent), m_combo(new QComboBox(this)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(outerMargin);
    layout->setSpacing(4);

    auto* caption = new QLabel(label, this);
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, AppColors::secondaryText);
    caption->setPalette(pal);
    layout->addWidget(caption);

    m_combo->addItems(items);
    m_combo->setPlaceholderText(hint);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo->setCurrentIndex(-1);
    layout->addWidget(m_combo);
    setFocusProxy(m_combo);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        const QString text = QString::number(index);
        if (text != m_text) {
            m_text = text;
            emit textChanged(m_text);
        }
        emit indexChosen(index);
    });
}

void CustomDropdown::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    showPosition();
    emit textChanged(m_text);
}

int CustomDropdown::currentIndex() const {
    return m_combo->currentIndex();
}

void CustomDropdown::showPosition() {
    bool ok = false;
    const int position = m_text.trimmed().toInt(&ok);
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(ok && position >= 0 && position < m_combo->count() ? position : -1);
}
