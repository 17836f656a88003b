#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app_style.h"
#include "components/widgets/number_textfield.h"

namespace {

// Types each character as a key press carrying it, so that non-Latin digits
// can be typed too.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

class TestMoneyField : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // Start text, caret, what the user types: the text and the caret's
    // distance from the end afterwards.
    void typing_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("fromEnd");
        QTest::newRow("6 at the end") << "12,345" << 6 << "6"
                                      << "123,456" << 0;
        QTest::newRow("1 at the start") << "12,345" << 0 << "1"
                                        << "112,345" << 5;
        QTest::newRow("in the middle") << "1,234" << 3 << "9"
                                       << "12,934" << 2;
        QTest::newRow("from empty") << "" << 0 << "1234567"
                                    << "1,234,567" << 0;
        // The caret keeps its distance from the end of the digits alone.
        QTest::newRow("minus sign") << "1,234" << 0 << "-"
                                    << "1,234" << 4;
        QTest::newRow("decimal point") << "1,234" << 5 << ".5"
                                       << "12,345" << 0;
        QTest::newRow("letters") << "" << 0 << "12ab3"
                                 << "123" << 0;
        QTest::newRow("leading zero") << "" << 0 << "05"
                                      << "5" << 0;
        QTest::newRow("Persian digits") << "" << 0 << QString::fromUtf16(u"۱۲۳۴") << "1,234" << 0;
    }

    void typing() {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(int, fromEnd);

        CommaNumberTextField field(QStringLiteral("debit"));
        field.setText(start);
        QLineEdit* edit = field.lineEdit();
        edit->setCursorPosition(caret);
        type(edit, typed);
        QCOMPARE(field.text(), expected);
        QCOMPARE(edit->text().size() - edit->cursorPosition(), fromEnd);
    }

    void clearingLeavesItEmpty() {
        CommaNumberTextField field(QStringLiteral("debit"));
        field.setText(QStringLiteral("12,345"));
        field.lineEdit()->selectAll();
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        QCOMPARE(field.text(), QString());

        field.setText(QStringLiteral("7"));
        field.lineEdit()->end(false);
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        QCOMPARE(field.text(), QString());
    }

    void pasteKeepsDigitsOnly() {
        CommaNumberTextField field(QStringLiteral("debit"));
        QSignalSpy changed(&field, &CommaNumberTextField::textChanged);
        QGuiApplication::clipboard()->setText(QStringLiteral("1,234abc"));
        field.lineEdit()->paste();
        QCOMPARE(field.text(), QStringLiteral("1,234"));
        // No listener ever sees the unfiltered text.
        for (const QList<QVariant>& args : changed)
            QVERIFY(!args.at(0).toString().contains(QLatin1Char('a')));
    }

    void codeSetsFormattedTextWithoutUserEdit() {
        CommaNumberTextField field(QStringLiteral("debit"));
        QSignalSpy edited(&field, &CommaNumberTextField::textEdited);
        QSignalSpy changed(&field, &CommaNumberTextField::textChanged);
        field.setText(QStringLiteral("1234567"));
        QCOMPARE(field.text(), QStringLiteral("1,234,567"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edited.count(), 0);

        type(field.lineEdit(), QStringLiteral("8"));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.last().at(0).toString(), QStringLiteral("12,345,678"));
    }

    // An amount is read back as a double: a 16th digit could not survive that.
    void digitsBeyondWhatADoubleHoldsAreCut() {
        CommaNumberTextField field(QStringLiteral("debit"));
        type(field.lineEdit(), QStringLiteral("1234567890123456"));
        QCOMPARE(field.text(), QStringLiteral("123,456,789,012,345"));
    }

    void enterSubmitsTheText() {
        CommaNumberTextField field(QStringLiteral("debit"));
        QSignalSpy submitted(&field, &CommaNumberTextField::submitted);
        type(field.lineEdit(), QStringLiteral("2500"));
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(submitted.first().at(0).toString(), QStringLiteral("2,500"));
    }
};

QTEST_MAIN(TestMoneyField)
#include "test_money_field.moc"
