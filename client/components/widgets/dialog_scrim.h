#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

// Dims the window a dialog belongs to while the dialog shows, so that the
// screen underneath reads as out of reach. Made once per dialog; it follows
// the window's size and goes with the dialog.
class DialogScrim : public QWidget {
    Q_OBJECT
public:
    // Nothing happens for a dialog without a parent window.
    static DialogScrim* attach(QDialog* dialog);

    // Sizes `dialog` to `fraction` of its parent window (at least `minimum`)
    // and centres it over the window.
    static void centreOverWindow(QDialog* dialog, double fraction, QSize minimum);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogScrim(QDialog* dialog, QWidget* window);

    // Compared as a QObject: events still arrive while the dialog is being
    // destroyed, when it is no longer a QDialog.
    QPointer<QObject> dialog_;
};
