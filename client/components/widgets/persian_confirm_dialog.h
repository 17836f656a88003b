#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

// The yes/no question asked before every delete. Closing it without a choice
// (Escape, the window's close button) answers false.
QCoro::Task<bool> showPersianConfirmDialog(QWidget* context, QString message, QString confirmLabel,
                                           QString title);

class PersianConfirmDialog : public QDialog {
    Q_OBJECT
public:
    PersianConfirmDialog(QWidget* parent, const QString& message, const QString& confirmLabel,
                         const QString& title);
    ~PersianConfirmDialog() override;

    static inline const QString cancelLabel = QStringLiteral("انصراف");

signals:
    // Emitted exactly once: on the user's choice, or false when the dialog
    // goes away without one.
    void answered(bool confirmed);

private:
    void answer(bool confirmed);
    bool answered_ = false;
};
