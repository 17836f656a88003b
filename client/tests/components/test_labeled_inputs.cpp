#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "app_style.h"
#include "components/widgets/custom_dropdown.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labele_attached_textbox.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"

namespace {
const QList<NameValue> kLevels = {{QStringLiteral("group"), 1},
                                  {QStringLiteral("total"), 2},
                                  {QStringLiteral("subsidiary"), 3},
                                  {QStringLiteral("again 2"), 2}};
}

class TestLabeledInputs : public QObject {
    Q_OBJECT

private slots:
    // Enter, as well as Space, presses the toolbar button that has the focus.
    void enterPressesTheFocusedToolbarButton() {
        FormToolbar toolbar;
        int saves = 0;
        int refreshes = 0;
        toolbar.showActions(
            {{QStringLiteral("save"), [&] { ++saves; }}, {QStringLiteral("refresh"), [&] { ++refreshes; }}});
        toolbar.show();
        QApplication::setActiveWindow(&toolbar);
        QVERIFY(QTest::qWaitForWindowActive(&toolbar));
        toolbar.button(QStringLiteral("refresh"))->setFocus();
        QTest::keyClick(toolbar.button(QStringLiteral("refresh")), Qt::Key_Return);
        QCOMPARE(refreshes, 1);
        toolbar.button(QStringLiteral("save"))->setFocus();
        QTest::keyClick(toolbar.button(QStringLiteral("save")), Qt::Key_Enter);
        QTest::keyClick(toolbar.button(QStringLiteral("save")), Qt::Key_Space);
        QCOMPARE(saves, 2);
        QCOMPARE(refreshes, 1);
    }

    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void numbersOnlyDropsEverythingElse() {
        LabeledTextBox box(QStringLiteral("code"), {.numbersOnly = true});
        QVERIFY(box.lineEdit());
        QTest::keyClicks(box.lineEdit(), QStringLiteral("12-a.3 4"));
        QCOMPARE(box.text(), QStringLiteral("1234"));
        box.lineEdit()->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("1,234abc"));
        box.lineEdit()->paste();
        QCOMPARE(box.text(), QStringLiteral("1234"));
    }

    void userEditsAreToldApartFromCode() {
        LabeledTextBox line(QStringLiteral("name"), {.maxLines = 1});
        LabeledTextBox multi(QStringLiteral("notes"), {.minLines = 1});
        for (LabeledTextBox* box : {&line, &multi}) {
            QSignalSpy changed(box, &LabeledTextBox::textChanged);
            QSignalSpy edited(box, &LabeledTextBox::textEdited);
            box->setText(QStringLiteral("from code"));
            QCOMPARE(box->text(), QStringLiteral("from code"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(edited.count(), 0);
            QWidget* editor = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box->textEdit();
            QTest::keyClicks(editor, QStringLiteral("x"));
            QCOMPARE(edited.count(), 1);
            QVERIFY(edited.last().at(0).toString().contains(QLatin1Char('x')));
        }
    }

    // Without a maximum the box grows with its text; with one it stops there.
    void multiLineGrowsUpToItsMaximum() {
        LabeledTextBox open(QStringLiteral("name"));
        LabeledTextBox capped(QStringLiteral("notes"), {.minLines = 2, .maxLines = 3});
        QVERIFY(open.textEdit() && capped.textEdit());
        const int openStart = open.textEdit()->height();
        const int cappedStart = capped.textEdit()->height();
        QVERIFY(cappedStart > openStart);  // two lines against one

        const QString fiveLines = QStringLiteral("1\n2\n3\n4\n5");
        open.setText(fiveLines);
        capped.setText(fiveLines);
        QVERIFY(open.textEdit()->height() >= openStart * 4);
        const int line = capped.textEdit()->fontMetrics().lineSpacing();
        QVERIFY(capped.textEdit()->height() < cappedStart + 2 * line);
        QVERIFY(capped.textEdit()->height() > cappedStart);
    }

    void attachedCode_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with prefix") << "11"
                                     << "05"
                                     << "Full code: 11/05";
        QTest::newRow("blank prefix") << "  "
                                      << "05"
                                      << "Full code: 05";
        QTest::newRow("empty prefix") << ""
                                      << "7"
                                      << "Full code: 7";
        QTest::newRow("nothing typed") << "11"
                                       << ""
                                       << "Full code: 11/";
        QTest::newRow("letters dropped") << "1101"
                                         << "0a2"
                                         << "Full code: 1101/02";
    }

    void attachedCode() {
        QFETCH(QString, prefix);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        LabeleAttachedTextbox box(prefix, QStringLiteral("Full code"));
        QTest::keyClicks(box.lineEdit(), typed);
        QCOMPARE(box.attachedText(), shown);
    }

    void attachedCodeFollowsPrefixAndCode() {
        LabeleAttachedTextbox box(QString(), QStringLiteral("Full code"));
        box.setText(QStringLiteral("05"));
        QCOMPARE(box.attachedText(), QStringLiteral("Full code: 05"));
        box.setPrefix(QStringLiteral("11"));
        QCOMPARE(box.attachedText(), QStringLiteral("Full code: 11/05"));
        QCOMPARE(box.composedCode(), QStringLiteral("11/05"));
    }

    void dropdownShowsTheFirstMatch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shownIndex");
        QTest::newRow("matches the second item") << "2" << 1;
        QTest::newRow("matches no item") << "9" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "abc" << 0;
    }

    void dropdownShowsTheFirstMatch() {
        QFETCH(QString, text);
        QFETCH(int, shownIndex);
        LabeledDropdown dropdown(QStringLiteral("level"), kLevels, QStringLiteral("choose"));
        dropdown.setText(text);
        QCOMPARE(dropdown.comboBox()->currentIndex(), shownIndex);
        QCOMPARE(dropdown.currentItem(), kLevels[shownIndex]);
        // Showing a fallback item writes nothing back.
        QCOMPARE(dropdown.text(), text);
    }

    void dropdownChoiceSetsTextThenCallsTheAction() {
        LabeledDropdown dropdown(QStringLiteral("level"), kLevels, QStringLiteral("choose"));
        QString textWhenCalled;
        QList<int> chosen;
        connect(&dropdown, &LabeledDropdown::valueChosen, this, [&](int value) {
            textWhenCalled = dropdown.text();
            chosen.append(value);
        });
        QSignalSpy changed(&dropdown, &LabeledDropdown::textChanged);
        // The last item shares value 2 with the second: the second is shown.
        QTest::keyClick(dropdown.comboBox(), Qt::Key_End);
        QCOMPARE(chosen, QList<int>{2});
        QCOMPARE(textWhenCalled, QStringLiteral("2"));
        QCOMPARE(dropdown.comboBox()->currentIndex(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void customDropdownPosition_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "0" << 0;
        QTest::newRow("second") << "1" << 1;
        QTest::newRow("empty shows the hint") << "" << -1;
        QTest::newRow("not a number") << "x" << -1;
        QTest::newRow("out of range") << "7" << -1;
    }

    void customDropdownPosition() {
        QFETCH(QString, text);
        QFETCH(int, index);
        CustomDropdown dropdown(QStringLiteral("state"), {QStringLiteral("a"), QStringLiteral("b")},
                                QStringLiteral("choose"));
        dropdown.setText(text);
        QCOMPARE(dropdown.currentIndex(), index);
        QCOMPARE(dropdown.text(), text);
    }

    void customDropdownChoiceStoresThePosition() {
        CustomDropdown dropdown(QStringLiteral("state"), {QStringLiteral("a"), QStringLiteral("b")},
                                QStringLiteral("choose"));
        QCOMPARE(dropdown.currentIndex(), -1);
        QSignalSpy chosen(&dropdown, &CustomDropdown::indexChosen);
        QTest::keyClick(dropdown.comboBox(), Qt::Key_End);
        QCOMPARE(dropdown.text(), QStringLiteral("1"));
        QCOMPARE(chosen.count(), 1);
    }
};

QTEST_MAIN(TestLabeledInputs)
#include "test_labeled_inputs.moc"
