#pragma once

#include <QList>

#include "components/widgets/outlined_frame.h"
#include "datamodel/name_value.h"

class QComboBox;

// A drop-down over name-value items inside an outlined frame with its label.
// Its text is the chosen value in decimal. A text that matches no item shows
// the first item and is left as it is: a form reading it back sees what it set.
class LabeledDropdown : public OutlinedFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)

public:
    // items must not be empty.
    LabeledDropdown(const QString& label, const QList<NameValue>& items, const QString& hint,
                    QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const QList<NameValue>& items() const { return m_items; }
    void setItems(const QList<NameValue>& items);
    // The item shown.
    NameValue currentItem() const;
    QComboBox* comboBox() const { return m_combo; }

signals:
    void textChanged(const QString& text);
    // The user chose an item (after text has taken its value).
    void valueChosen(int value);

private:
    void showMatchingItem();
    void fillCombo();

    QList<NameValue> m_items;
    QString m_text;
    QComboBox* m_combo;
};
