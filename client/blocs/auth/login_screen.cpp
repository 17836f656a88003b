#include "blocs/auth/login_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/auth_texts.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "splash_page.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Selections are kept as text: sex "0" female, "1" male; person type "1"
// real, "2" legal.
const QString male = u"1"_s;
const QString realPerson = u"1"_s;
const QString legalPerson = u"2"_s;

QList<NameValue> sexItems() {
    return {{t(AuthTexts::female), 0}, {t(AuthTexts::male), 1}};
}
QList<NameValue> personTypeItems() {
    return {{t(AuthTexts::realPerson), 1}, {t(AuthTexts::legalPerson), 2}};
}

LabeledTextBox* textBox(const QString& label, QWidget* parent, bool numbersOnly = false) {
    auto* box =
        new LabeledTextBox(label, LabeledTextBox::Options{.numbersOnly = numbersOnly, .maxLines = 1}, parent);
    return box;
}

// User names and passwords read left to right; passwords hide their characters.
LabeledTextBox* leftToRight(LabeledTextBox* box, bool hidden = false) {
    box->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    box->lineEdit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (hidden) box->lineEdit()->setEchoMode(QLineEdit::Password);
    return box;
}

// Two boxes of two forms that hold one value.
void share(LabeledTextBox* a, LabeledTextBox* b) {
    QObject::connect(a, &LabeledTextBox::textEdited, b, [b](const QString& text) { b->setText(text); });
    QObject::connect(b, &LabeledTextBox::textEdited, a, [a](const QString& text) { a->setText(text); });
}

enum Page { progressPage, signInPage, signUpPage, tenantPage, forgetPage };

}  // namespace

LoginScreen::LoginScreen(std::shared_ptr<AuthBloc> authBloc, QWidget* parent)
    : QWidget(parent), authBloc_(std::move(authBloc)) {
    setObjectName(u"LoginScreen"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    title_ = new QLabel(this);
    title_->setObjectName(u"pageTitle"_s);
    title_->setFont(appFont(AppSizes::title, QFont::DemiBold));
    title_->setContentsMargins(16, 10, 16, 10);
    title_->setAutoFillBackground(true);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::Window, AppColors::primary);
    titlePalette.setColor(QPalette::WindowText, AppColors::onPrimary);
    title_->setPalette(titlePalette);
    outer->addWidget(title_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll_);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 24, 0, 24);

    card_ = new QFrame(page);
    card_->setObjectName(u"loginCard"_s);
    card_->setStyleSheet(u"#loginCard { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
        AppColors::surface.name(), AppColors::divider.name()));
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(24, 20, 24, 20);
    forms_ = new QStackedWidget(card_);
    forms_->addWidget(makeProgressIndicator(forms_));
    forms_->addWidget(buildSignIn());
    forms_->addWidget(buildSignUp());
    forms_->addWidget(buildTenant());
    forms_->addWidget(buildForgetCredentials());
    cardLayout->addWidget(forms_);

    pageLayout->addWidget(card_, 0, Qt::AlignHCenter | Qt::AlignTop);
    pageLayout->addStretch();
    scroll_->setWidget(page);
    outer->addWidget(scroll_, 1);

    redraw(authBloc_->state());
    authBloc_->subscribe(this, BlocView<AuthState>{
                                   .redrawWhen =
                                       [](const AuthState& previous, const AuthState& next) {
                                           return !(previous.is<AuthFailure>() && next.is<AuthFailure>());
                                       },
                                   .redraw = [this](const AuthState& state) { redraw(state); },
                                   .notifyWhen = {},
                                   .notify = {},
                               });
    loadSavedLogin();
}

QPushButton* LoginScreen::makeLink(const QString& text) {
    auto* link = new QPushButton(text);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        u"QPushButton { color: %1; border: none; text-align: right; padding: 2px; }"
        u"QPushButton:hover { text-decoration: underline; }"_s.arg(AppColors::link.name()));
    return link;
}

CustomButton* LoginScreen::makePrimaryButton(const QString& text) {
    return new CustomButton(text, QIcon(), AppColors::onPrimary, AppColors::primary);
}

CustomButton* LoginScreen::makeBackButton() {
    auto* back =
        new CustomButton(t(AuthTexts::backToLogin), QIcon(), AppColors::primary, AppColors::primaryPale);
    connect(back, &CustomButton::clicked, this, [this] { authBloc_->add(AppStarted{}); });
    return back;
}

QWidget* LoginScreen::buildSignIn() {
    auto* form = new QWidget;
    signInForm_ = form;
    auto* layout = new QVBoxLayout(form);
    layout->setSpacing(12);
    signInUserName_ = leftToRight(textBox(t(AuthTexts::userName), form));
    signInPassword_ = leftToRight(textBox(t(AuthTexts::password), form), true);
    rememberPassword_ = new QCheckBox(t(AuthTexts::rememberPassword), form);
    signInButton_ = makePrimaryButton(t(AuthTexts::signIn));
    auto* row = new QHBoxLayout;
    row->addWidget(rememberPassword_);
    row->addStretch();
    row->addWidget(signInButton_);
    signUpLink_ = makeLink(t(AuthTexts::signUpLink));
    forgetLink_ = makeLink(t(AuthTexts::forgotLink));
    layout->addWidget(signInUserName_);
    layout->addWidget(signInPassword_);
    layout->addLayout(row);
    layout->addWidget(signUpLink_, 0, Qt::AlignLeading);
    layout->addWidget(forgetLink_, 0, Qt::AlignLeading);
    layout->addStretch();

    setTabOrder(signInUserName_->lineEdit(), signInPassword_->lineEdit());
    setTabOrder(signInPassword_->lineEdit(), rememberPassword_);
    setTabOrder(rememberPassword_, signInButton_);
    signInButton_->setFocusPolicy(Qt::StrongFocus);
    connect(signInUserName_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { signInPassword_->lineEdit()->setFocus(); });
    connect(signInPassword_->lineEdit(), &QLineEdit::returnPressed, this, &LoginScreen::signIn);
    connect(rememberPassword_, &QCheckBox::toggled, this, [this](bool on) { rememberFlag_ = on; });
    connect(signInButton_, &CustomButton::clicked, this, &LoginScreen::signIn);
    connect(signUpLink_, &QPushButton::clicked, this, [this] { authBloc_->add(OpenSignUpMode{}); });
    connect(forgetLink_, &QPushButton::clicked, this,
            [this] { authBloc_->add(OpenForgetCredentialsMode{}); });
    return form;
}

QWidget* LoginScreen::buildSignUp() {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setSpacing(12);
    signUpFirstName_ = textBox(t(AuthTexts::firstName), form);
    signUpLastName_ = textBox(t(AuthTexts::lastName), form);
    signUpSex_ = new LabeledDropdown(t(AuthTexts::sex), sexItems(), t(AuthTexts::chooseHint), form);
    signUpMobile_ = textBox(t(AuthTexts::mobile), form, true);
    signUpUserName_ = leftToRight(textBox(t(AuthTexts::userName), form));
    signUpPassword_ = leftToRight(textBox(t(AuthTexts::password), form), true);
    signUpPasswordRepeat_ = leftToRight(textBox(t(AuthTexts::passwordRepeat), form), true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{signUpFirstName_, signUpLastName_, signUpSex_, signUpMobile_,
                                         signUpUserName_, signUpPassword_, signUpPasswordRepeat_})
        layout->addWidget(w);
    signUpButton_ = makePrimaryButton(t(AuthTexts::signUp));
    auto* row = new QHBoxLayout;
    row->addWidget(signUpButton_);
    row->addWidget(makeBackButton());
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(signUpButton_, &CustomButton::clicked, this, &LoginScreen::signUp);
    connect(signUpPasswordRepeat_->lineEdit(), &QLineEdit::returnPressed, this, &LoginScreen::signUp);
    return form;
}

QWidget* LoginScreen::buildTenant() {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setSpacing(12);
    tenantIntroducer_ = new QLabel(form);
    tenantIntroducer_->setFont(appFont(AppSizes::body, QFont::DemiBold));
    tenantPersonType_ =
        new LabeledDropdown(t(AuthTexts::personType), personTypeItems(), t(AuthTexts::chooseHint), form);
    tenantOwner_ = new QCheckBox(t(AuthTexts::introducerIsOwner), form);
    tenantFirst_ = textBox(t(AuthTexts::legalTitle), form);
    tenantSecond_ = textBox(t(AuthTexts::personName), form);
    tenantSex_ = new LabeledDropdown(t(AuthTexts::sex), sexItems(), t(AuthTexts::chooseHint), form);
    tenantPhone_ = textBox(t(AuthTexts::phone), form, true);
    for (QWidget* w : std::initializer_list<QWidget*>{tenantIntroducer_, tenantPersonType_, tenantOwner_,
                                                      tenantFirst_, tenantSecond_, tenantSex_, tenantPhone_})
        layout->addWidget(w);
    tenantButton_ = makePrimaryButton(t(AuthTexts::registerTenant));
    auto* row = new QHBoxLayout;
    row->addWidget(tenantButton_);
    row->addWidget(makeBackButton());
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(tenantButton_, &CustomButton::clicked, this, &LoginScreen::registerTenant);
    connect(tenantPersonType_, &LabeledDropdown::valueChosen, this,
            [this](int value) { sendTenantMode(value == 2 ? PersonType::legal : PersonType::real, false); });
    connect(tenantOwner_, &QCheckBox::clicked, this,
            [this](bool checked) { sendTenantMode(PersonType::real, checked); });
    return form;
}

QWidget* LoginScreen::buildForgetCredentials() {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setSpacing(12);
    forgetEmail_ = leftToRight(textBox(t(AuthTexts::email), form));
    forgetMobile_ = textBox(t(AuthTexts::mobile), form, true);
    forgetUserName_ = leftToRight(textBox(t(AuthTexts::userName), form));
    layout->addWidget(forgetEmail_);
    layout->addWidget(forgetMobile_);
    layout->addWidget(forgetUserName_);
    // No recovery service exists: the button sends nothing.
    auto* recover = makePrimaryButton(t(AuthTexts::recover));
    auto* row = new QHBoxLayout;
    row->addWidget(recover);
    row->addWidget(makeBackButton());
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    share(signUpFirstName_, forgetEmail_);
    share(signUpMobile_, forgetMobile_);
    share(signUpUserName_, forgetUserName_);
    return form;
}

void LoginScreen::loadSavedLogin() {
    signInForm_->setEnabled(false);
    [](QPointer<LoginScreen> screen, std::shared_ptr<AuthBloc> bloc) -> QCoro::Task<> {
        StoredLogin login;
        try {
            login = co_await bloc->loadSavedLogin();
        } catch (...) {
            // Nothing remembered can be read: the boxes stay empty.
        }
        if (!screen) co_return;
        screen->signInUserName_->setText(login.username.value_or(QString()));
        screen->signInPassword_->setText(login.password.value_or(QString()));
        screen->rememberPassword_->setChecked(login.password.has_value());
        screen->rememberFlag_ = login.password.has_value();
        screen->savedLoginLoaded_ = true;
        screen->signInForm_->setEnabled(true);
        screen->focusForm();
        emit screen->savedLoginLoaded();
    }(QPointer<LoginScreen>(this), authBloc_);
}

LoginScreen::Form LoginScreen::form() const {
    return static_cast<Form>(forms_->currentIndex());
}

QString LoginScreen::title() const {
    return title_->isHidden() ? QString() : title_->text();
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    card_->setFixedWidth(width() > 800 ? 600 : width());
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusForm();
}

void LoginScreen::focusForm() {
    // After the form is on screen, so that the focus lands in it.
    QTimer::singleShot(0, this, [this] {
        if (form() == Form::signIn)
            signInUserName_->lineEdit()->setFocus(Qt::OtherFocusReason);
        else if (form() == Form::signUp)
            signUpFirstName_->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
}

void LoginScreen::redraw(const AuthState& state) {
    Page page = signInPage;
    QString title = t(AuthTexts::loginTitle);
    if (state.is<AuthLoading>()) {
        page = progressPage;
        title.clear();
    } else if (state.is<AuthSignUp>()) {
        page = signUpPage;
        title = t(AuthTexts::signUpTitle);
    } else if (const auto* tenant = state.as<AuthTenant>()) {
        page = tenantPage;
        title = t(AuthTexts::tenantTitle);
        fillTenant(*tenant);
    } else if (state.is<AuthForgetCredentials>()) {
        page = forgetPage;
        title = t(AuthTexts::forgotTitle);
    }
    title_->setText(title);
    title_->setHidden(title.isEmpty());
    const bool changed = forms_->currentIndex() != page;
    forms_->setCurrentIndex(page);
    // The card takes the height of the form shown, not of the tallest one.
    for (int i = 0; i < forms_->count(); ++i) {
        const auto policy = i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        forms_->widget(i)->setSizePolicy(policy, policy);
    }
    forms_->adjustSize();
    if (changed) focusForm();
}

void LoginScreen::fillTenant(const AuthTenant& state) {
    tenantState_ = state;
    if (state.entered) {
        // Shown again after a refusal: what the user typed stays.
        tenantFirst_->setText(state.entered->title);
        tenantSecond_->setText(state.entered->name);
        tenantSex_->setText(state.entered->sexuality ? male : u"0"_s);
        tenantPhone_->setText(state.entered->phoneNumber);
    } else if (state.representorIsOwner) {
        tenantFirst_->setText(state.firstName);
        tenantSecond_->setText(state.lastName);
        tenantSex_->setText(state.sexuality ? male : u"0"_s);
        tenantPhone_->setText(state.phoneNumber);
    } else {
        tenantFirst_->setText(QString());
        tenantSecond_->setText(QString());
        tenantSex_->setText(male);
        tenantPhone_->setText(QString());
    }
    const bool legal = state.personType == PersonType::legal;
    tenantPersonType_->setText(legal ? legalPerson : realPerson);
    tenantIntroducer_->setText(t(AuthTexts::introducer) +
                               (state.sexuality ? t(AuthTexts::mister) : t(AuthTexts::madam)) + u" "_s +
                               state.firstName + u" "_s + state.lastName);
    tenantOwner_->setVisible(!legal);
    tenantOwner_->setChecked(state.representorIsOwner);
    tenantFirst_->setCaption(legal ? t(AuthTexts::legalTitle) : t(AuthTexts::firstName));
    tenantSecond_->setCaption(legal ? t(AuthTexts::personName) : t(AuthTexts::lastName));
    tenantSex_->setVisible(!legal);
}

void LoginScreen::signIn() {
    if (!savedLoginLoaded_) return;
    const QString userName = signInUserName_->text();
    const QString password = signInPassword_->text();
    authBloc_->add(LoginRequested{userName.trimmed(), password.trimmed()});
    authBloc_->rememberLogin(userName, password, rememberFlag_);
}

void LoginScreen::signUp() {
    if (signUpPassword_->text().trimmed() != signUpPasswordRepeat_->text().trimmed()) {
        AppSnack::warning(this, t(AuthTexts::passwordsDiffer));
        return;
    }
    authBloc_->add(SignUpRequested{.firstName = signUpFirstName_->text().trimmed(),
                                   .lastName = signUpLastName_->text().trimmed(),
                                   .phoneNumber = signUpMobile_->text().trimmed(),
                                   .sexuality = signUpSex_->text() == male,
                                   .username = signUpUserName_->text().trimmed(),
                                   .password = signUpPassword_->text().trimmed()});
}

void LoginScreen::registerTenant() {
    if (!tenantState_) return;
    authBloc_->add(TenantRequested{.title = tenantFirst_->text().trimmed(),
                                   .name = tenantSecond_->text().trimmed(),
                                   .representatorCode = tenantState_->personCode,
                                   .phoneNumber = tenantPhone_->text().trimmed(),
                                   .personType = tenantPersonType_->text() == legalPerson,
                                   .sexuality = tenantSex_->text() == male,
                                   .representorIsOwner = tenantState_->representorIsOwner,
                                   .representatorFirstName = tenantState_->firstName,
                                   .representatorLastName = tenantState_->lastName,
                                   .representatorPhoneNumber = tenantState_->phoneNumber,
                                   .representatorSexuality = tenantState_->sexuality});
}

void LoginScreen::sendTenantMode(PersonType personType, bool representorIsOwner) {
    if (!tenantState_) return;
    authBloc_->add(OpenTenantMode{.firstName = tenantState_->firstName,
                                  .lastName = tenantState_->lastName,
                                  .personCode = tenantState_->personCode,
                                  .phoneNumber = tenantState_->phoneNumber,
                                  .sexuality = tenantState_->sexuality,
                                  .representorIsOwner = representorIsOwner,
                                  .personType = personType});
}
