#pragma once

#include <QWidget>
#include <memory>

#include "blocs/auth/auth_state.h"

class AuthBloc;
class CustomButton;
class LabeledDropdown;
class LabeledTextBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The screen of the signed-out user: sign-in, sign-up, tenant registration
// or recovery, as the authentication state says. It never navigates, and
// leaves the state's one-off messages to the app's notice listener
// (showAuthNotices).
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(std::shared_ptr<AuthBloc> authBloc, QWidget* parent = nullptr);

    enum class Form { progress, signIn, signUp, tenant, forgetCredentials };
    Form form() const;
    QString title() const;
    QWidget* card() const { return card_; }

    // The boxes, for what a user does with them.
    LabeledTextBox* signInUserName() const { return signInUserName_; }
    LabeledTextBox* signInPassword() const { return signInPassword_; }
    QCheckBox* rememberPassword() const { return rememberPassword_; }
    CustomButton* signInButton() const { return signInButton_; }
    QPushButton* signUpLink() const { return signUpLink_; }
    QPushButton* forgetLink() const { return forgetLink_; }

    LabeledTextBox* signUpFirstName() const { return signUpFirstName_; }
    LabeledTextBox* signUpLastName() const { return signUpLastName_; }
    LabeledDropdown* signUpSex() const { return signUpSex_; }
    LabeledTextBox* signUpMobile() const { return signUpMobile_; }
    LabeledTextBox* signUpUserName() const { return signUpUserName_; }
    LabeledTextBox* signUpPassword() const { return signUpPassword_; }
    LabeledTextBox* signUpPasswordRepeat() const { return signUpPasswordRepeat_; }
    CustomButton* signUpButton() const { return signUpButton_; }

    QLabel* tenantIntroducer() const { return tenantIntroducer_; }
    LabeledDropdown* tenantPersonType() const { return tenantPersonType_; }
    QCheckBox* tenantOwner() const { return tenantOwner_; }
    LabeledTextBox* tenantFirst() const { return tenantFirst_; }
    LabeledTextBox* tenantSecond() const { return tenantSecond_; }
    LabeledDropdown* tenantSex() const { return tenantSex_; }
    LabeledTextBox* tenantPhone() const { return tenantPhone_; }
    CustomButton* tenantButton() const { return tenantButton_; }

    LabeledTextBox* forgetEmail() const { return forgetEmail_; }
    LabeledTextBox* forgetMobile() const { return forgetMobile_; }
    LabeledTextBox* forgetUserName() const { return forgetUserName_; }

    // Loads the remembered login into the sign-in boxes. The sign-in form
    // takes no input until it is in, so that the late read neither
    // overwrites what was typed nor is lost by an early sign-in.
    void loadSavedLogin();
    bool savedLoginIsLoaded() const { return savedLoginLoaded_; }

signals:
    // The remembered login is in the boxes.
    void savedLoginLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSignIn();
    QWidget* buildSignUp();
    QWidget* buildTenant();
    QWidget* buildForgetCredentials();
    QPushButton* makeLink(const QString& text);
    CustomButton* makePrimaryButton(const QString& text);
    CustomButton* makeBackButton();

    void redraw(const AuthState& state);
    void fillTenant(const AuthTenant& state);
    void focusForm();

    void signIn();
    void signUp();
    void registerTenant();
    void sendTenantMode(PersonType personType, bool representorIsOwner);

    std::shared_ptr<AuthBloc> authBloc_;
    QWidget* signInForm_ = nullptr;
    bool rememberFlag_ = false;
    bool savedLoginLoaded_ = false;
    std::optional<AuthTenant> tenantState_;

    QLabel* title_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* card_ = nullptr;
    QStackedWidget* forms_ = nullptr;

    LabeledTextBox* signInUserName_ = nullptr;
    LabeledTextBox* signInPassword_ = nullptr;
    QCheckBox* rememberPassword_ = nullptr;
    CustomButton* signInButton_ = nullptr;
    QPushButton* signUpLink_ = nullptr;
    QPushButton* forgetLink_ = nullptr;

    LabeledTextBox* signUpFirstName_ = nullptr;
    LabeledTextBox* signUpLastName_ = nullptr;
    LabeledDropdown* signUpSex_ = nullptr;
    LabeledTextBox* signUpMobile_ = nullptr;
    LabeledTextBox* signUpUserName_ = nullptr;
    LabeledTextBox* signUpPassword_ = nullptr;
    LabeledTextBox* signUpPasswordRepeat_ = nullptr;
    CustomButton* signUpButton_ = nullptr;

    QLabel* tenantIntroducer_ = nullptr;
    LabeledDropdown* tenantPersonType_ = nullptr;
    QCheckBox* tenantOwner_ = nullptr;
    LabeledTextBox* tenantFirst_ = nullptr;
    LabeledTextBox* tenantSecond_ = nullptr;
    LabeledDropdown* tenantSex_ = nullptr;
    LabeledTextBox* tenantPhone_ = nullptr;
    CustomButton* tenantButton_ = nullptr;

    LabeledTextBox* forgetEmail_ = nullptr;
    LabeledTextBox* forgetMobile_ = nullptr;
    LabeledTextBox* forgetUserName_ = nullptr;
};
