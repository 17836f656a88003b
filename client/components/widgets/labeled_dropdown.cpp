#include "components/widgets/labeled_dropdown.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QSignalBlocker>

LabeledDropdown::LabeledDropdown(const QString& label, const QList<NameValue>& items, const QString& hint,
                                 QWidget* parent)
    : OutlinedFrame(label, Qt::Horizontal, parent), m_items(items), m_combo(new QComboBox(this)) {
    Q_ASSERT(!items.isEmpty());
    m_combo->setFrame(false);
    // The outline is the frame: the box inside it is drawn flat.
    m_combo->setStyleSheet(QStringLiteral(
        "QComboBox { border: none; background: transparent; padding: 2px 4px; }"
        "QComboBox::drop-down { border: none; width: 24px; }"
        "QComboBox::down-arrow { image: url(:/icons/arrow_drop_down.svg); width: 20px; height: 20px; }"));
    m_combo->setPlaceholderText(hint);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body()->addWidget(m_combo);
    setFocusProxy(m_combo);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fillCombo();

    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_items.size()) return;
        const int value = m_items[index].value;
        const QString text = QString::number(value);
        const bool changed = text != m_text;
        m_text = text;
        // With duplicated values the first item that carries the value is shown.
        showMatchingItem();
        if (changed) emit textChanged(m_text);
        emit valueChosen(value);
    });
}

void LabeledDropdown::fillCombo() {
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const NameValue& item : m_items) m_combo->addItem(item.name, item.value);
    showMatchingItem();
}

void LabeledDropdown::setItems(const QList<NameValue>& items) {
    Q_ASSERT(!items.isEmpty());
    m_items = items;
    fillCombo();
}

void LabeledDropdown::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    showMatchingItem();
    emit textChanged(m_text);
}

void LabeledDropdown::showMatchingItem() {
    int shown = m_items.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (QString::number(m_items[i].value) == m_text) {
            shown = int(i);
            break;
        }
    }
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(shown);
}

NameValue LabeledDropdown::currentItem() const {
    const int index = m_combo->currentIndex();
    return index >= 0 && index < m_items.size() ? m_items[index] : NameValue{};
}
