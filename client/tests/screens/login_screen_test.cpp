// The login screen: the remembered login, the keyboard, the sign-up checks,
// the tenant form, messages and the card's width.
#include "blocs/auth/login_screen.h"

#include <QCheckBox>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include "await_task.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/auth_notices.h"
#include "blocs/auth/auth_texts.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "services/secure_store.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a null-terminated UTF-16 text such as an AuthTexts constant into a QString for comparison
// with screen text.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Keys for Latin text; Persian text is put in directly (the test keyboard
// has no such keys).
void typeInto(LabeledTextBox* box, const QString& text) {
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 127; })) {
        box->setText(text);
        return;
    }
    // Focus and select-all first, so the typed keys replace what the box held instead of adding to
    // it.
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

}  // namespace

// Each test gets a new ShellFixture from init; open builds a window holding a login screen on the
// fixture's AuthBloc, and cleanup tears both down.
class LoginScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rememberedPasswordFillsTheBoxAndTicksIt();
    void signInFromTheKeyboard();
    void twoFailedSignInsBothShowTheirMessage();
    void aRefusedSignInStaysUntilTheUserActs();
    void savedLoginIsInBeforeAnythingIsTyped();
    void refusedTenantKeepsWhatWasTyped();
    void signUpPasswordsCompareWithoutSurroundingBlanks_data();
    void signUpPasswordsCompareWithoutSurroundingBlanks();
    void tenantFormFollowsPersonTypeAndOwnerBox();
    void cardWidthFollowsTheWindow_data();
    void cardWidthFollowsTheWindow();

private:
    // The fixture holding the app, its stubbed server replies and its secure store.
    std::unique_ptr<ShellFixture> shell_;
    // Owns the window; the screen is its central widget and is deleted with it.
    std::unique_ptr<QMainWindow> window_;
    // The screen of the last open call, owned by the window.
    LoginScreen* screen_ = nullptr;

    // Opens a fresh window with a login screen; with waitForSavedLogin it returns only once the
    // saved login has been read, and null when the window or the saved login does not come in
    // time.
    LoginScreen* open(bool waitForSavedLogin = true);
};

namespace {

// A secure store whose reads take a while, as a platform store may.
class SlowStore : public InMemorySecureStore {
public:
    // Waits 1200 ms on a single-shot timer before reading, so a screen opened without waiting is
    // still loading its saved login for over a second.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1200);
        co_await timer;
        co_return co_await InMemorySecureStore::read(key);
    }
};

}  // namespace

// A failing QVERIFY in init fails the test function before its body runs.
void LoginScreenTest::init() {
    shell_ = std::make_unique<ShellFixture>();
    QVERIFY(shell_->start());
}

// The window, and with it the screen built on the fixture's AuthBloc, goes before the fixture.
void LoginScreenTest::cleanup() {
    window_.reset();
    shell_.reset();
}

// Assigning window_ deletes any earlier window and its screen, so a second open in one test reads
// the storage again on a new screen.
LoginScreen* LoginScreenTest::open(bool waitForSavedLogin) {
    window_ = std::make_unique<QMainWindow>();
    // Right to left, as the app lays out its screens.
    window_->setLayoutDirection(Qt::RightToLeft);
    screen_ = new LoginScreen(shell_->app().get<AuthBloc>());
    // The app shows the messages through one listener of the window.
    showAuthNotices(shell_->app().get<AuthBloc>(), window_.get());
    // The spy exists before the screen is shown, so a load that finishes during show is still
    // caught.
    QSignalSpy loaded(screen_, &LoginScreen::savedLoginLoaded);
    window_->setCentralWidget(screen_);
    window_->resize(1000, 700);
    window_->show();
    window_->activateWindow();
    // Null when the window never appears; callers QVERIFY the result.
    if (!QTest::qWaitForWindowExposed(window_.get())) return nullptr;
    // Waits only when the load has neither finished nor signalled yet, and at most five seconds;
    // open(false) skips this so the caller can act while the load runs.
    if (waitForSavedLogin && !screen_->savedLoginIsLoaded() && loaded.isEmpty() && !loaded.wait(5000))
        return nullptr;
    return screen_;
}

void LoginScreenTest::rememberedPasswordFillsTheBoxAndTicksIt() {
    auto& storage = shell_->app().authRepository().loginStorage();
    // Surrounding blanks of the saved username are kept and shown as stored.
    storage.saveUsername(u" ali "_s);
    // awaitTask runs the coroutine to its end before going on.
    awaitTask(storage.savePassword(u"p w "_s, true));
    LoginScreen* screen = open();
    QVERIFY(screen);
    QCOMPARE(screen->signInUserName()->text(), u" ali "_s);
    QCOMPARE(screen->signInPassword()->text(), u"p w "_s);
    QVERIFY(screen->rememberPassword()->isChecked());
    // A filled password stays hidden.
    QCOMPARE(screen->signInPassword()->lineEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(screen->title(), t(AuthTexts::loginTitle));

    // Without a remembered password the box stays empty and clear.
    awaitTask(storage.savePassword(u"x"_s, false));
    screen = open();
    QVERIFY(screen);
    QCOMPARE(screen->signInPassword()->text(), QString());
    QVERIFY(!screen->rememberPassword()->isChecked());
}

void LoginScreenTest::signInFromTheKeyboard() {
    // The server refuses, so the sign-in ends in AuthFailure and the screen stays.
    shell_->setReply(u"POST /api/auth/login"_s, {200, R"({"success":false,"message":"نادرست"})"});
    LoginScreen* screen = open();
    QVERIFY(screen);
    // Focus starts in the username box.
    QTRY_VERIFY(screen->signInUserName()->lineEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), u" ali "_s);
    // Tab goes from the username to the password, then to the remember box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(screen->signInPassword()->lineEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), u"secret "_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(screen->rememberPassword()->hasFocus());
    // Space toggles the focused remember box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(screen->rememberPassword()->isChecked());
    screen->signInPassword()->lineEdit()->setFocus();
    // Return in the password box submits, as the sign-in button does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QTRY_COMPARE(shell_->count(u"POST /api/auth/login"_s), 1);
    QTRY_VERIFY(shell_->app().get<AuthBloc>()->state().is<AuthFailure>());
    const QJsonObject sent = QJsonDocument::fromJson(shell_->requests().last().second).object();
    // The request carries both values without surrounding blanks: " ali " is sent as "ali" and
    // "secret " as "secret".
    QCOMPARE(sent, (QJsonObject{{u"username"_s, u"ali"_s}, {u"password"_s, u"secret"_s}}));
    // Stored as typed, whatever the answer.
    const StoredLogin stored = awaitTask(shell_->app().authRepository().loginStorage().loadLogin());
    // Storage keeps the untrimmed values, the password too because the box was ticked.
    QCOMPARE(stored.username, std::optional<QString>(u" ali "_s));
    QCOMPARE(stored.password, std::optional<QString>(u"secret "_s));
}

void LoginScreenTest::twoFailedSignInsBothShowTheirMessage() {
    shell_->setReply(u"POST /api/auth/login"_s, {200, R"({"success":false,"message":"رمز نادرست"})"});
    LoginScreen* screen = open();
    QVERIFY(screen);
    // A second login screen alive at the same time (the guard's fallback)
    // must not show the same message again.
    auto* hidden = new LoginScreen(shell_->app().get<AuthBloc>(), window_.get());
    hidden->hide();
    SnackHost* host = SnackHost::of(screen);
    screen->signInButton()->click();
    QTRY_VERIFY(host->isShowing());
    QCOMPARE(host->currentText(), u"رمز نادرست"_s);
    // Refusals are shown in the error colour.
    QCOMPARE(host->currentColor(), AppSnack::colorOf(MessageType::error));
    // Nothing waits behind the first message.
    QCOMPARE(host->queuedCount(), 0);
    QTRY_VERIFY(shell_->app().get<AuthBloc>()->state().is<AuthFailure>());
    screen->signInButton()->click();
    QTRY_COMPARE(shell_->count(u"POST /api/auth/login"_s), 2);
    // The second refusal is queued while the first still shows.
    QTRY_COMPARE(host->queuedCount(), 1);  // the second waits its turn
    QTest::qWait(100);
    // It stays one after a pause: the hidden screen added no copy of its own.
    QCOMPARE(host->queuedCount(), 1);
}

void LoginScreenTest::aRefusedSignInStaysUntilTheUserActs() {
    shell_->setReply(u"POST /api/auth/login"_s, {200, R"({"success":false,"message":"رمز نادرست"})"});
    LoginScreen* screen = open();
    QVERIFY(screen);
    SnackHost* host = SnackHost::of(screen);
    screen->signInButton()->click();
    QTRY_COMPARE(host->currentText(), u"رمز نادرست"_s);
    // Waiting past the snack's display time plus 400 ms: a refusal does not time out.
    QTest::qWait(AppSnack::displayMilliseconds + 400);
    QCOMPARE(host->currentText(), u"رمز نادرست"_s);
    // Typing again is acting on it.
    QTest::keyClick(screen->signInPassword()->lineEdit(), Qt::Key_A);
    QTRY_VERIFY(!host->isShowing());
}

void LoginScreenTest::savedLoginIsInBeforeAnythingIsTyped() {
    // Tears down what init built and starts a fixture on the slow store instead.
    cleanup();
    shell_ = std::make_unique<ShellFixture>(std::make_shared<SlowStore>());
    QVERIFY(shell_->start());
    shell_->setReply(u"POST /api/auth/login"_s, {200, R"({"success":false,"message":"نادرست"})"});
    auto& storage = shell_->app().authRepository().loginStorage();
    // A saved login that the screen will read through the slow store.
    storage.saveUsername(u"ali"_s);
    awaitTask(storage.savePassword(u"remembered"_s, true));

    // The user types and signs in while the remembered login is still read.
    LoginScreen* screen = open(false);
    QVERIFY(screen);
    QVERIFY(!screen->savedLoginIsLoaded());
    screen->signInUserName()->lineEdit()->setFocus();
    // Text typed during the read is overwritten by the saved username when the read ends.
    QTest::keyClicks(screen->signInUserName()->lineEdit(), u"typed"_s);
    // A sign-in clicked during the read.
    screen->signInButton()->click();
    QTRY_VERIFY(screen->savedLoginIsLoaded());
    QTest::qWait(200);

    // Nothing typed was lost to the late read, and the remembered password
    // was not forgotten by an early sign-in.
    QCOMPARE(shell_->count(u"POST /api/auth/login"_s), 0);
    QCOMPARE(screen->signInUserName()->text(), u"ali"_s);
    QCOMPARE(screen->signInPassword()->text(), u"remembered"_s);
    QVERIFY(screen->rememberPassword()->isChecked());
    // The remembered password is still in the store under its key.
    QCOMPARE(shell_->store().entries().value(u"secured_password"_s), u"remembered"_s);

    // From now on input counts.
    QTest::keyClicks(screen->signInUserName()->lineEdit(), u"2"_s);
    screen->signInButton()->click();
    QTRY_COMPARE(shell_->count(u"POST /api/auth/login"_s), 1);
    QCOMPARE(QJsonDocument::fromJson(shell_->requests().last().second).object().value(u"username"_s),
             QJsonValue(u"ali2"_s));
    // The remember box stays ticked through this sign-in, so the stored password remains.
    QTRY_COMPARE(shell_->store().entries().value(u"secured_password"_s), u"remembered"_s);
}

void LoginScreenTest::refusedTenantKeepsWhatWasTyped() {
    shell_->setReply(u"POST /api/auth/signup"_s,
                     {200, R"({"success":true,"message":"","personCode":41,"registrationToken":"tok-1"})"});
    shell_->setReply(u"POST /api/auth/tenant"_s, {200, R"({"success":false,"message":"تکراری است"})"});
    LoginScreen* screen = open();
    QVERIFY(screen);
    screen->signUpLink()->click();
    QTRY_COMPARE(screen->form(), LoginScreen::Form::signUp);
    screen->signUpFirstName()->setText(u"سارا"_s);
    screen->signUpLastName()->setText(u"احمدی"_s);
    // With only the names filled, the sign-up is sent and, answered with success, moves the screen
    // to the tenant form.
    screen->signUpButton()->click();
    QTRY_COMPARE(screen->form(), LoginScreen::Form::tenant);

    screen->tenantFirst()->setText(u"آموزشگاه"_s);
    screen->tenantSecond()->setText(u"نمونه"_s);
    screen->tenantPhone()->setText(u"021"_s);
    screen->tenantButton()->click();
    QTRY_COMPARE(shell_->count(u"POST /api/auth/tenant"_s), 1);
    // After the refusal the bloc is still in the tenant state.
    QTRY_VERIFY(shell_->app().get<AuthBloc>()->state().is<AuthTenant>());
    QCOMPARE(screen->form(), LoginScreen::Form::tenant);
    QCOMPARE(screen->tenantFirst()->text(), u"آموزشگاه"_s);
    QCOMPARE(screen->tenantSecond()->text(), u"نمونه"_s);
    QCOMPARE(screen->tenantPhone()->text(), u"021"_s);

    // Trying again sends the sign-up's registration token again: a refusal
    // does not spend it.
    screen->tenantButton()->click();
    QTRY_COMPARE(shell_->count(u"POST /api/auth/tenant"_s), 2);
    QCOMPARE(QJsonDocument::fromJson(shell_->requests().last().second).object().value(u"registrationToken"_s),
             QJsonValue(u"tok-1"_s));
}

void LoginScreenTest::signUpPasswordsCompareWithoutSurroundingBlanks_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<bool>("sent");
    // Passwords are compared after trimming, so "pass " matches "pass"; a letter differing in case
    // does not.
    QTest::newRow("trailing blank on the repeat") << u"pass"_s << u"pass "_s << true;
    QTest::newRow("different") << u"pass"_s << u"pasS"_s << false;
}

void LoginScreenTest::signUpPasswordsCompareWithoutSurroundingBlanks() {
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(bool, sent);
    shell_->setReply(u"POST /api/auth/signup"_s, {200, R"({"success":false,"message":"تکراری"})"});
    LoginScreen* screen = open();
    QVERIFY(screen);
    screen->signUpLink()->click();
    QTRY_COMPARE(screen->form(), LoginScreen::Form::signUp);
    QCOMPARE(screen->title(), t(AuthTexts::signUpTitle));
    typeInto(screen->signUpFirstName(), u" سارا"_s);  // trimmed when sent
    typeInto(screen->signUpLastName(), u"احمدی"_s);
    // Sex "1" goes out as sexuality true.
    screen->signUpSex()->setText(u"1"_s);
    typeInto(screen->signUpMobile(), u"09a12"_s);  // digits only
    // "sara " goes out as "sara".
    typeInto(screen->signUpUserName(), u"sara "_s);
    typeInto(screen->signUpPassword(), password);
    typeInto(screen->signUpPasswordRepeat(), repeat);
    screen->signUpButton()->click();
    SnackHost* host = SnackHost::of(screen);
    if (!sent) {
        // Different passwords are stopped on the screen with a warning-coloured snack, and no
        // request is made.
        QTRY_VERIFY(host->isShowing());
        QCOMPARE(host->currentText(), t(AuthTexts::passwordsDiffer));
        QCOMPARE(host->currentColor(), AppSnack::colorOf(MessageType::warning));
        QTest::qWait(200);
        QCOMPARE(shell_->count(u"POST /api/auth/signup"_s), 0);
        return;
    }
    QTRY_COMPARE(shell_->count(u"POST /api/auth/signup"_s), 1);
    // The body must hold exactly these keys: trimmed names and username, the mobile with its
    // letter dropped, and the trimmed password.
    QCOMPARE(QJsonDocument::fromJson(shell_->requests().last().second).object(),
             (QJsonObject{{u"firstName"_s, u"سارا"_s},
                          {u"lastName"_s, u"احمدی"_s},
                          {u"phoneNumber"_s, u"0912"_s},
                          {u"sexuality"_s, true},
                          {u"username"_s, u"sara"_s},
                          {u"password"_s, u"pass"_s}}));
    // The refusal shows on the form, which keeps what was typed.
    QTRY_COMPARE(host->currentText(), u"تکراری"_s);
    QCOMPARE(screen->form(), LoginScreen::Form::signUp);
    QCOMPARE(screen->signUpLastName()->text(), u"احمدی"_s);
}

void LoginScreenTest::tenantFormFollowsPersonTypeAndOwnerBox() {
    // No registration token in this reply.
    shell_->setReply(u"POST /api/auth/signup"_s, {200, R"({"success":true,"message":"","personCode":41})"});
    shell_->setReply(u"POST /api/auth/tenant"_s, {200, R"({"success":true,"message":""})"});
    LoginScreen* screen = open();
    QVERIFY(screen);
    screen->signUpLink()->click();
    QTRY_COMPARE(screen->form(), LoginScreen::Form::signUp);
    screen->signUpFirstName()->setText(u"سارا"_s);
    screen->signUpLastName()->setText(u"احمدی"_s);
    // Sex "0": the introducer line below uses the madam form.
    screen->signUpSex()->setText(u"0"_s);
    screen->signUpMobile()->setText(u"0912"_s);
    screen->signUpButton()->click();
    QTRY_COMPARE(screen->form(), LoginScreen::Form::tenant);
    QCOMPARE(screen->title(), t(AuthTexts::tenantTitle));
    QCOMPARE(SnackHost::of(screen)->currentText(), t(AuthTexts::signUpSuccess));
    // The introducer line joins the introducer text, the form of address for sex "0", and the
    // registering person's names.
    QCOMPARE(screen->tenantIntroducer()->text(),
             t(AuthTexts::introducer) + t(AuthTexts::madam) + u" سارا احمدی"_s);
    // Legal person, owner box hidden.
    QCOMPARE(screen->tenantPersonType()->text(), u"2"_s);
    QVERIFY(screen->tenantOwner()->isHidden());
    QVERIFY(screen->tenantSex()->isHidden());
    QCOMPARE(screen->tenantFirst()->caption(), t(AuthTexts::legalTitle));

    // Real person: the owner box and the sex drop-down show.
    screen->tenantPersonType()->setText(u"1"_s);
    // The test emits valueChosen itself after setting the text, so the form reacts as to a choice
    // from the drop-down.
    emit screen->tenantPersonType()->valueChosen(1);
    QTRY_VERIFY(!screen->tenantOwner()->isHidden());
    QVERIFY(!screen->tenantSex()->isHidden());
    QCOMPARE(screen->tenantFirst()->caption(), t(AuthTexts::firstName));
    // Switching to a real person empties the first box.
    QCOMPARE(screen->tenantFirst()->text(), QString());

    // Ticking the owner box fills the form with the registering person.
    screen->tenantOwner()->click();
    // Ticking copies the sign-up's first name, last name, sex and mobile into the tenant boxes.
    QTRY_COMPARE(screen->tenantFirst()->text(), u"سارا"_s);
    QCOMPARE(screen->tenantSecond()->text(), u"احمدی"_s);
    QCOMPARE(screen->tenantSex()->text(), u"0"_s);
    QCOMPARE(screen->tenantPhone()->text(), u"0912"_s);
    QVERIFY(screen->tenantOwner()->isChecked());

    screen->tenantButton()->click();
    QTRY_COMPARE(shell_->count(u"POST /api/auth/tenant"_s), 1);
    // representatorCode is the sign-up's personCode 41; person type "1" goes out as personType
    // false and sex "0" as sexuality false.
    QCOMPARE(QJsonDocument::fromJson(shell_->requests().last().second).object(),
             (QJsonObject{{u"representatorCode"_s, 41},
                          {u"representorIsOwner"_s, true},
                          {u"title"_s, u"سارا"_s},
                          {u"name"_s, u"احمدی"_s},
                          {u"phoneNumber"_s, u"0912"_s},
                          {u"personType"_s, false},
                          {u"sexuality"_s, false}}));
    // The sign-in form shows with the success message.
    QTRY_COMPARE(screen->form(), LoginScreen::Form::signIn);
    // One message waits in the snack queue.
    QTRY_COMPARE(SnackHost::of(screen)->queuedCount(), 1);
}

void LoginScreenTest::cardWidthFollowsTheWindow_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("cardWidth");
    // A 1000- or 801-wide screen gets a 600-wide card; a 700-wide one gets a card of its full
    // width.
    QTest::newRow("1000 wide") << 1000 << 600;
    QTest::newRow("801 wide") << 801 << 600;
    QTest::newRow("700 wide") << 700 << 700;
}

void LoginScreenTest::cardWidthFollowsTheWindow() {
    QFETCH(int, windowWidth);
    QFETCH(int, cardWidth);
    LoginScreen* screen = open();
    QVERIFY(screen);
    // Taken out of the window so it becomes a top-level widget sized to the row's width, its
    // minimum cleared so that 700 is allowed.
    screen->setParent(nullptr);
    screen->setMinimumSize(0, 0);
    screen->resize(windowWidth, 700);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    QTRY_COMPARE(screen->width(), windowWidth);
    QCOMPARE(screen->card()->width(), cardWidth);
    // No longer owned by the window, so it is deleted here.
    delete screen;
}

// Creates the application and runs every private slot, with init before and cleanup after each,
// and each data-driven slot once per row.
QTEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
