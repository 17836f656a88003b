#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class CustomButton;
class SecurityDataBloc;
struct SecurityDataState;
class LabeledTextBox;
class QLabel;
class QTableWidget;

// Changes the password: user name, current password, new password twice.
// After a change the user signs in again. Below, the account's latest
// sign-ins, failed sign-ins and password changes, so that someone else's
// use of it shows.
class SecurityDataDialog : public QDialog {
    Q_OBJECT
public:
    SecurityDataDialog(std::shared_ptr<SecurityDataBloc> bloc, QWidget* parent = nullptr);

    LabeledTextBox* userName() const { return userName_; }
    LabeledTextBox* currentPassword() const { return currentPassword_; }
    LabeledTextBox* newPassword() const { return newPassword_; }
    LabeledTextBox* repeat() const { return repeat_; }
    CustomButton* saveButton() const { return save_; }
    // The user's own latest sign-ins and password changes.
    QTableWidget* eventsTable() const { return events_; }

    // The warning for the boxes as they are; empty when they may be sent.
    // Passwords count without surrounding blanks, as sign-in sends them.
    QString warning() const;
    void save();

signals:
    // The password was changed: the caller signs the user out.
    void changed();
    // A save ended without a change (for tests).
    void saveFinished();

private:
    void onState(const SecurityDataState& state);
    void showEvents(const SecurityDataState& state);

    std::shared_ptr<SecurityDataBloc> bloc_;
    LabeledTextBox* userName_;
    LabeledTextBox* currentPassword_;
    LabeledTextBox* newPassword_;
    LabeledTextBox* repeat_;
    CustomButton* save_;
    QLabel* eventsNote_;
    QTableWidget* events_;
};
