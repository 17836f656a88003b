#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app_style.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_date_picker.h"
#include "components/widgets/persian_datetime_textbox.h"

namespace {

std::optional<JalaliDate> ymd(int y, int m, int d) {
    return JalaliDate{y, m, d};
}

// A field on a shown, active window beside a second input, so that the focus
// can leave the field as it does for a user.
struct Form {
    Form() {
        auto* layout = new QVBoxLayout(&window);
        field = new PersianDateField(QStringLiteral("date"), &controller);
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        field->lineEdit()->setFocus();
    }
    QLineEdit* edit() const { return field->lineEdit(); }

    PersianDateController controller;
    QWidget window;
    PersianDateField* field;
    QLineEdit* other;
};

PersianDatePickerDialog* visiblePicker() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<PersianDatePickerDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

}  // namespace

class TestPersianDateField : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // Typed keys, the text shown and the date stored right after them, before
    // the focus leaves.
    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<std::optional<JalaliDate>>("stored");
        QTest::newRow("digits only") << "14030105"
                                     << "1403/01/05" << ymd(1403, 1, 5);
        QTest::newRow("day 25 digit by digit") << "14031125"
                                               << "1403/11/25" << ymd(1403, 11, 25);
        QTest::newRow("separators typed too") << "1403/11/25"
                                              << "1403/11/25" << ymd(1403, 11, 25);
        QTest::newRow("day 31") << "14030631"
                                << "1403/06/31" << ymd(1403, 6, 31);
        // A full mask that names no date is refused: nothing stored, nothing shown.
        QTest::newRow("month 13") << "14031301"
                                  << "" << std::optional<JalaliDate>();
        QTest::newRow("Esfand 30 of a common year") << "14021230"
                                                    << "" << std::optional<JalaliDate>();
        QTest::newRow("day still being typed") << "1403112"
                                               << "1403/11/2" << std::optional<JalaliDate>();
        QTest::newRow("letters and a ninth digit") << "1403a01059"
                                                   << "1403/01/05" << ymd(1403, 1, 5);
    }

    void typing() {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(std::optional<JalaliDate>, stored);
        Form form;
        QTest::keyClicks(form.edit(), keys);
        QCOMPARE(form.field->text(), shown);
        QCOMPARE(form.controller.jalaliDate(), stored);
    }

    // The first digit of a day already makes a date; it must not be stored
    // and rewritten as "1403/11/02" under the caret.
    void aDayBeingTypedIsNotRewritten() {
        Form form;
        QSignalSpy changed(&form.controller, &PersianDateController::changed);
        QTest::keyClicks(form.edit(), QStringLiteral("1403112"));
        QCOMPARE(form.edit()->text(), QStringLiteral("1403/11/2"));
        QCOMPARE(changed.count(), 0);
        QTest::keyClicks(form.edit(), QStringLiteral("5"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(form.controller.text(), QStringLiteral("1403/11/25"));
    }

    void leavingTheFieldStoresAndNormalises() {
        Form form;
        QSignalSpy edited(form.field, &PersianDateField::dateEdited);
        QTest::keyClicks(form.edit(), QStringLiteral("1403111"));
        QCOMPARE(form.controller.jalaliDate(), std::optional<JalaliDate>());
        form.other->setFocus();
        QTRY_COMPARE(form.controller.jalaliDate(), ymd(1403, 11, 1));
        QCOMPARE(form.field->text(), QStringLiteral("1403/11/01"));
        QCOMPARE(edited.count(), 1);

        // Enter ends editing as well.
        form.edit()->setFocus();
        form.edit()->selectAll();
        QTest::keyClicks(form.edit(), QStringLiteral("1402053"));
        QTest::keyClick(form.edit(), Qt::Key_Return);
        QCOMPARE(form.controller.jalaliDate(), ymd(1402, 5, 3));
        QCOMPARE(form.field->text(), QStringLiteral("1402/05/03"));
    }

    void leavingWithAnIncompleteDateKeepsTheStoredOne() {
        Form form;
        form.controller.setJalaliDate(JalaliDate{1400, 2, 2});
        form.edit()->selectAll();
        QTest::keyClicks(form.edit(), QStringLiteral("14031"));
        form.other->setFocus();
        QTRY_VERIFY(!form.edit()->hasFocus());
        QCOMPARE(form.controller.jalaliDate(), ymd(1400, 2, 2));
        // Shown as stored, not as the unfinished text.
        QCOMPARE(form.field->text(), QStringLiteral("1400/02/02"));
    }

    // "1405/13/40" is refused as it is typed, with a notice that names it,
    // and the stored date shows again.
    void anImpossibleDateIsRefusedWhereItIsTyped() {
        Form form;
        form.controller.setJalaliDate(JalaliDate{1400, 2, 2});
        QSignalSpy refused(form.field, &PersianDateField::dateRefused);
        QSignalSpy edited(form.field, &PersianDateField::dateEdited);
        form.edit()->selectAll();
        QTest::keyClicks(form.edit(), QStringLiteral("14051340"));
        QCOMPARE(refused.count(), 1);
        const QString message = refused.first().first().toString();
        QVERIFY2(message.contains(QStringLiteral("1405/13/40")), qPrintable(message));
        QCOMPARE(SnackHost::of(form.field)->currentText(), message);
        QCOMPARE(form.field->text(), QStringLiteral("1400/02/02"));
        QCOMPARE(form.controller.jalaliDate(), ymd(1400, 2, 2));
        QCOMPARE(edited.count(), 0);
        // Leaving the field afterwards refuses nothing more.
        form.other->setFocus();
        QTRY_VERIFY(!form.edit()->hasFocus());
        QCOMPARE(refused.count(), 1);
    }

    void clearingByHandKeepsTheDateTheButtonEmptiesBoth() {
        Form form;
        form.controller.setJalaliDate(JalaliDate{1403, 1, 5});
        QCOMPARE(form.field->text(), QStringLiteral("1403/01/05"));

        form.edit()->selectAll();
        QTest::keyClick(form.edit(), Qt::Key_Backspace);
        form.other->setFocus();
        QTRY_VERIFY(!form.edit()->hasFocus());
        QCOMPARE(form.field->text(), QString());
        QCOMPARE(form.controller.jalaliDate(), ymd(1403, 1, 5));

        form.field->setFocus();
        QTest::keyClicks(form.edit(), QStringLiteral("1403"));
        QSignalSpy edited(form.field, &PersianDateField::dateEdited);
        QTest::mouseClick(form.field->clearButton(), Qt::LeftButton);
        QCOMPARE(form.field->text(), QString());
        QCOMPARE(form.controller.jalaliDate(), std::optional<JalaliDate>());
        QCOMPARE(edited.count(), 1);
    }

    void followsTheControllerWithoutCountingItAsAnEdit() {
        PersianDateController controller;
        controller.setDateTime(QDateTime(QDate(2024, 3, 23), QTime(10, 30)));
        PersianDateField field(QStringLiteral("date"), &controller);
        QCOMPARE(field.text(), QStringLiteral("1403/01/04"));

        QSignalSpy edited(&field, &PersianDateField::dateEdited);
        field.lineEdit()->setCursorPosition(3);
        controller.setJalaliDate(JalaliDate{1402, 12, 29});
        QCOMPARE(field.text(), QStringLiteral("1402/12/29"));
        QCOMPARE(field.lineEdit()->cursorPosition(), 10);
        controller.clear();
        QCOMPARE(field.text(), QString());
        QCOMPARE(edited.count(), 0);
    }

    void calendarButtonPicksADate() {
        Form form;
        form.field->setDateRange(QDateTime(QDate(2024, 3, 20), QTime(0, 0)), std::nullopt);
        form.controller.setJalaliDate(JalaliDate{1403, 2, 10});
        QSignalSpy edited(form.field, &PersianDateField::dateEdited);

        QTest::mouseClick(form.field->calendarButton(), Qt::LeftButton);
        PersianDatePickerDialog* picker = nullptr;
        QTRY_VERIFY((picker = visiblePicker()));
        QCOMPARE(qMakePair(picker->shownYear(), picker->shownMonth()), qMakePair(1403, 2));
        // Before the first date (1403/1/1 from the setting): disabled.
        picker->previousButton()->click();
        picker->previousButton()->click();
        QVERIFY(!picker->dayButton(29)->isEnabled());
        picker->nextButton()->click();
        QTest::mouseClick(picker->dayButton(7), Qt::LeftButton);
        QTRY_COMPARE(form.controller.jalaliDate(), ymd(1403, 1, 7));
        QCOMPARE(form.field->text(), QStringLiteral("1403/01/07"));
        QCOMPARE(edited.count(), 1);

        // Closed without a choice: nothing changes.
        QTest::mouseClick(form.field->calendarButton(), Qt::LeftButton);
        QTRY_VERIFY((picker = visiblePicker()));
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!visiblePicker());
        QCOMPARE(form.controller.jalaliDate(), ymd(1403, 1, 7));
        QCOMPARE(edited.count(), 1);
    }

    void pickerStartsTodayWithoutADateAndWithinTheDefaults() {
        Form form;
        QCOMPARE(form.field->firstDate(), (JalaliDate{1390, 1, 1}));
        QCOMPARE(form.field->lastDate(), (JalaliDate{1450, 12, 29}));
        QTest::mouseClick(form.field->calendarButton(), Qt::LeftButton);
        PersianDatePickerDialog* picker = nullptr;
        QTRY_VERIFY((picker = visiblePicker()));
        const JalaliDate today = JalaliDate::today();
        QCOMPARE(qMakePair(picker->shownYear(), picker->shownMonth()), qMakePair(today.year, today.month));
        picker->reject();
        QTRY_VERIFY(!visiblePicker());
    }
};

QTEST_MAIN(TestPersianDateField)
#include "test_persian_date_field.moc"
