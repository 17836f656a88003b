#pragma once

#include <QMargins>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;

// A grey label above a full-width drop-down of texts. Its text is the chosen
// position (from 0) in decimal; an empty text, or one that names no position,
// chooses nothing and shows the hint.
class CustomDropdown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)

public:
    CustomDropdown(const QString& label, const QStringList& items, const QString& hint,
                   const QMargins& outerMargin = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The chosen position, or -1.
    int currentIndex() const;
    QComboBox* comboBox() const { return m_combo; }

signals:
    void textChanged(const QString& text);
    void indexChosen(int index);

private:
    void showPosition();

    QString m_text;
    QComboBox* m_combo;
};
