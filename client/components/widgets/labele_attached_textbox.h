#pragma once

#include "components/widgets/outlined_frame.h"

class QLabel;
class QLineEdit;

// The digits of a code beside the full code they make: at the end of the
// field a grey box shows caption + ": " + prefix + "/" + digits (only the
// digits when the prefix is blank).
class LabeleAttachedTextbox : public OutlinedFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix)

public:
    LabeleAttachedTextbox(const QString& prefix, const QString& caption, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix);

    QString composedCode() const;
    // What the grey box shows.
    QString attachedText() const;
    QLineEdit* lineEdit() const { return m_edit; }

signals:
    void textChanged(const QString& text);
    void textEdited(const QString& text);

private:
    void refresh();

    QString m_prefix;
    QString m_caption;
    QLineEdit* m_edit;
    QLabel* m_attached;
};
