// Notices and the confirmation dialog, as a form shows them.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "await_task.h"
#include "blocs/base_state.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/persian_confirm_dialog.h"

using namespace Qt::StringLiterals;

namespace {

// An empty record type, used only to build a BaseState in emptyMessageShowsNothing.
struct Record {};

// Starts the dialog and acts on it once it is on screen.
bool answerDialog(const std::function<void(PersianConfirmDialog&)>& act, QWidget* context) {
    // A zero-delay timer runs only once control returns to an event loop, here while awaitTask
    // waits on the dialog. By then the dialog is among the top-level widgets.
    QTimer::singleShot(0, [act] {
        PersianConfirmDialog* dialog = nullptr;
        // Takes the first PersianConfirmDialog among the top-level widgets. If none is found, act
        // is never called.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!dialog) dialog = qobject_cast<PersianConfirmDialog*>(top);
        if (dialog) act(*dialog);
    });
    // The arguments are the context, the message, the confirm label and the title, the order
    // confirmDialogLooksAsAsked checks. The result is the dialog's answer.
    return awaitTask(showPersianConfirmDialog(context, u"این سند حذف شود؟"_s, u"حذف"_s, u"حذف سند"_s));
}

}  // namespace

class FormFeedbackTest : public QObject {
    Q_OBJECT

private slots:
    void noticesQueueBehindEachOther();
    void noticeColourFollowsItsKind_data();
    void noticeColourFollowsItsKind();
    void emptyMessageShowsNothing();
    void confirmDialogAnswers_data();
    void confirmDialogAnswers();
    void confirmDialogLooksAsAsked();
};

// Three notices in a row: the first is shown and the other two wait in the queue behind it.
void FormFeedbackTest::noticesQueueBehindEachOther() {
    QWidget window;
    window.resize(800, 600);
    window.show();
    AppSnack::error(&window, u"اول"_s);
    AppSnack::success(&window, u"دوم"_s);
    AppSnack::info(&window, u"سوم"_s);
    SnackHost* host = SnackHost::of(&window);
    QCOMPARE(host->currentText(), u"اول"_s);
    QCOMPARE(host->queuedCount(), 2);
    QVERIFY(host->isVisible());
    // The host is placed inside the window, with its bottom edge no lower than the window's
    // height.
    QVERIFY(host->geometry().bottom() <= window.height());

    // Waits until 400 ms before the display time ends, when the first notice must still be on
    // show.
    QTest::qWait(AppSnack::displayMilliseconds - 400);
    QCOMPARE(host->currentText(), u"اول"_s);  // a notice stays its three seconds
    // The second notice must appear within 1500 ms of that point, which is at most 1100 ms after
    // the first notice's time is up.
    QTRY_COMPARE_WITH_TIMEOUT(host->currentText(), u"دوم"_s, 1500);
    QTRY_COMPARE_WITH_TIMEOUT(host->currentText(), u"سوم"_s, AppSnack::displayMilliseconds + 1000);
    // Once the last notice expires, the host stops showing and hides.
    QTRY_VERIFY_WITH_TIMEOUT(!host->isShowing(), AppSnack::displayMilliseconds + 1000);
    QVERIFY(!host->isVisible());
}

// Maps each message kind to a hue name. The test turns each name into a range of HSV hue degrees.
void FormFeedbackTest::noticeColourFollowsItsKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("hue");
    QTest::newRow("error") << int(MessageType::error) << u"red"_s;
    QTest::newRow("success") << int(MessageType::success) << u"green"_s;
    QTest::newRow("info") << int(MessageType::info) << u"blue"_s;
    QTest::newRow("warning") << int(MessageType::warning) << u"orange"_s;
}

void FormFeedbackTest::noticeColourFollowsItsKind() {
    QFETCH(int, kind);
    QFETCH(QString, hue);
    QWidget window;
    window.resize(640, 480);
    AppSnack::showMessage(&window, u"پیام"_s, MessageType(kind));
    const QColor colour = SnackHost::of(&window)->currentColor();
    const int h = colour.hsvHue();
    // Red wraps around zero, so it accepts hues 0 to 10 or 345 to 359.
    if (hue == u"red") QVERIFY(h <= 10 || h >= 345);
    if (hue == u"orange") QVERIFY(h >= 20 && h <= 45);
    if (hue == u"green") QVERIFY(h >= 90 && h <= 150);
    if (hue == u"blue") QVERIFY(h >= 190 && h <= 240);
    // Saturation runs from 0 to 255, so above 150 means a strong, clearly coloured notice.
    QVERIFY(colour.hsvSaturation() > 150);
}

// An empty message of any of the four kinds creates no host at all. A non-empty error does create
// one, in the colour colorOf gives for errors.
void FormFeedbackTest::emptyMessageShowsNothing() {
    QWidget window;
    for (MessageType kind :
         {MessageType::error, MessageType::success, MessageType::warning, MessageType::info})
        AppSnack::_createMessage(&window,
                                 BaseState<Record>{}.copyWith({.messageType = kind, .message = u""_s}));
    // findChild checks that no host was ever created, not merely that one is hidden.
    QVERIFY(!window.findChild<SnackHost*>());
    AppSnack::_createMessage(
        &window, BaseState<Record>{}.copyWith({.messageType = MessageType::error, .message = u"خطا"_s}));
    QCOMPARE(SnackHost::of(&window)->currentText(), u"خطا"_s);
    QCOMPARE(SnackHost::of(&window)->currentColor(), AppSnack::colorOf(MessageType::error));
}

// Five ways to end the dialog. Only the confirm button answers true.
void FormFeedbackTest::confirmDialogAnswers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    QTest::newRow("confirm button") << u"confirm"_s << true;
    QTest::newRow("cancel button") << u"cancel"_s << false;
    QTest::newRow("escape") << u"escape"_s << false;
    QTest::newRow("closed by the window") << u"close"_s << false;
    QTest::newRow("gone with its screen") << u"destroy"_s << false;
}

void FormFeedbackTest::confirmDialogAnswers() {
    QFETCH(QString, action);
    QFETCH(bool, answer);
    // Made on the heap so the destroy case can delete it from inside the callback.
    auto* screen = new QWidget;
    screen->show();
    const bool result = answerDialog(
        [action, screen](PersianConfirmDialog& dialog) {
            if (action == u"confirm") dialog.findChild<QPushButton*>(u"confirm"_s)->click();
            if (action == u"cancel") dialog.findChild<QPushButton*>(u"cancel"_s)->click();
            if (action == u"escape") QTest::keyClick(&dialog, Qt::Key_Escape);
            if (action == u"close") dialog.close();
            // Deleting the dialog's context while it is open must end the wait with false.
            if (action == u"destroy") delete screen;
        },
        screen);
    QCOMPARE(result, answer);
    // In the destroy case the screen is already gone, so deleting it here would delete it twice.
    if (action != u"destroy") delete screen;
}

void FormFeedbackTest::confirmDialogLooksAsAsked() {
    QWidget screen;
    screen.show();
    // Holds what the callback reads while the dialog is open. The test checks these values only
    // after the wait returns.
    struct Seen {
        bool found = false, rightToLeft = false, modal = false, titleBold = false;
        QString title, cancel, confirm;
        int messagePointSize = 0;
    } seen;
    QTimer::singleShot(0, [&seen] {
        PersianConfirmDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!dialog) dialog = qobject_cast<PersianConfirmDialog*>(top);
        if (!dialog) return;
        seen.found = true;
        seen.rightToLeft = dialog->layoutDirection() == Qt::RightToLeft;
        seen.modal = dialog->isModal();
        seen.title = dialog->findChild<QLabel*>(u"title"_s)->text();
        seen.titleBold = dialog->findChild<QLabel*>(u"title"_s)->font().bold();
        seen.messagePointSize = dialog->findChild<QLabel*>(u"message"_s)->font().pointSize();
        seen.cancel = dialog->findChild<QPushButton*>(u"cancel"_s)->text();
        seen.confirm = dialog->findChild<QPushButton*>(u"confirm"_s)->text();
        // Rejecting ends the wait with false, which the comparison below expects.
        dialog->reject();
    });
    QCOMPARE(awaitTask(showPersianConfirmDialog(&screen, u"این سند حذف شود؟"_s, u"حذف"_s, u"حذف سند"_s)),
             false);
    QVERIFY(seen.found);
    QVERIFY(seen.rightToLeft);
    QVERIFY(seen.modal);
    QCOMPARE(seen.title, u"حذف سند"_s);
    QVERIFY(seen.titleBold);
    QCOMPARE(seen.messagePointSize, 14);
    QCOMPARE(seen.cancel, PersianConfirmDialog::cancelLabel);
    QCOMPARE(seen.confirm, u"حذف"_s);
}

QTEST_MAIN(FormFeedbackTest)
#include "form_feedback_test.moc"
