// Pictures of the trial balance, the ledger card of its busiest account and
// the profit and loss statement of the demo book, the books screen, and the
// first pages of the trial balance's, the journal's and the general ledger's
// PDFs, as the demo user sees them. Written to
// KEZ_SCREENSHOT_DIR; skipped without it. Run under Xvfb.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "app_navigator.h"
#include "app_style.h"
#include "await_task.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/month_reports/month_report_screens.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/custom_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "main_window.h"
#include "reports/account_book_files.h"
#include "reports/report_texts.h"
#include "reports/rtl_page_document.h"
#include "reports/table_report.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

// One slot that saves PNG files; it checks only that each file was written.
class MonthReportsScreenshots : public QObject {
    Q_OBJECT

private slots:
    void takePictures();
};

// Signs in as the demo user, then saves the window on each report screen. PDFs are rendered to PNG
// with `pdftoppm`, so that tool must be on the path.
void MonthReportsScreenshots::takePictures() {
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    // `QSKIP` ends the slot here, before any server is started.
    if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
    QDir().mkpath(folder);
    // The app's style is applied before any window exists, so the pictures look as the client
    // does.
    applyAppStyle(*qApp);
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    // The client is pointed at this server before `run()`, so its first requests go there.
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    MainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1366, 768);
    window.show();
    // Grabbing before the window is exposed would capture an unpainted window.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits half a second so pending repaints and loads can land, then renders the widget to a
    // pixmap and saves it under the folder.
    const auto save = [&](QWidget* widget, const QString& name) {
        QTest::qWait(500);
        QVERIFY(widget->grab().save(QDir(folder).filePath(name)));
    };

    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);
    // The reports need a fiscal year, which the session holds only after the dashboard has loaded
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(shell.app().get<SessionCubit>()->state().year, 15000);

    // The trial balance of level 2 in eight columns, every voucher.
    navigator->replace(u"trial_balance"_s);
    TrialBalanceScreen* trial = nullptr;
    // The assignment inside the condition retries until the replaced screen holds the trial
    // balance.
    QTRY_VERIFY_WITH_TIMEOUT(trial = navigator->currentScreen()->findChild<TrialBalanceScreen*>(), 10000);
    trial->filterPanel()->stateBox()->setText(u"1"_s);
    // Level index 2 and the form whose data is 8; `activated` is emitted because `setCurrentIndex`
    // does not emit it.
    trial->levelBox()->setCurrentIndex(2);
    trial->formBox()->setCurrentIndex(trial->formBox()->findData(8));
    emit trial->formBox()->activated(trial->formBox()->currentIndex());
    trial->showButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(trial->table()->rowCount() > 2, 15000);
    save(&window, u"trial-balance.png"_s);

    // Its first PDF page.
    const QString pdfPath = QDir(folder).filePath(u"trial-balance-pdf.tmp.pdf"_s);
    // The PDF is written straight from the table's report, not through the export flow. The old
    // PNG is removed first, so the existence check below reflects this run only.
    writeTablePdf(trial->tableReport(), pdfPath);
    QFile::remove(QDir(folder).filePath(u"trial-balance-pdf.png"_s));
    QProcess render;
    // Renders page 1 only (`-f 1 -l 1`) at 80 dpi. `-singlefile` writes stem plus ".png" with no
    // page suffix, which is the name checked below.
    render.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                                 u"-singlefile"_s, pdfPath, QDir(folder).filePath(u"trial-balance-pdf"_s)});
    QVERIFY(render.waitForFinished(30000));
    QFile::remove(pdfPath);
    QVERIFY(QFile::exists(QDir(folder).filePath(u"trial-balance-pdf.png"_s)));

    // The ledger card of the first account row with lines.
    QTableWidget* table = trial->table();
    table->setFocus();
    table->setCurrentCell(0, 0);
    // Return on row 0 opens the ledger card of that row's account.
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"ledger_card"_s, 5000);
    const auto card = shell.app().get<LedgerCardBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(!card->state().isLoading && !card->state().lines.isEmpty(), 15000);
    save(&window, u"ledger-card.png"_s);

    navigator->replace(u"profit_and_loss"_s);
    ProfitLossScreen* pl = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(pl = navigator->currentScreen()->findChild<ProfitLossScreen*>(), 10000);
    pl->filterPanel()->stateBox()->setText(u"1"_s);
    pl->showButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(pl->table()->rowCount() > 4, 15000);
    save(&window, u"profit-and-loss.png"_s);

    // The books screen on the general ledger, after its journal and its
    // general ledger were written; the first page of each PDF, and the
    // journal's second (its sums carried from the first).
    navigator->replace(u"general_ledger_book"_s);
    AccountBooksScreen* books = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(books = navigator->currentScreen()->findChild<AccountBooksScreen*>(), 10000);
    books->filterPanel()->stateBox()->setText(u"1"_s);
    const auto bookBloc = shell.app().get<AccountBookBloc>();
    // Writes a book through the bloc with day grouping for the general ledger, then renders pages
    // 1 to `lastPage`. Page 1 gets the plain name and later pages get "-page-N".
    const auto renderPages = [&](AccountBook book, const QString& name, int lastPage) {
        auto params =
            reportParams(*books->filterPanel(), shell.app().get<SessionCubit>()->state().tenant()->tenantID);
        QVERIFY(params);
        if (book == AccountBook::generalLedger) params->by = u"day"_s;
        const QString title =
            QString::fromUtf16(book == AccountBook::journal ? AccountBookTexts::journalTitle
                                                            : AccountBookTexts::generalLedgerTitle);
        // The bloc gets the write event directly, so no screen button or file viewer takes part.
        bookBloc->add(
            WriteAccountBook{book, *params, accountBookFile(book, true, AccountBookHead{title, {}, {}})});
        QTRY_VERIFY_WITH_TIMEOUT(!bookBloc->state().isWriting && !bookBloc->state().writtenPath.isEmpty(),
                                 60000);
        const QString pdf = bookBloc->state().writtenPath;
        for (int page = 1; page <= lastPage; ++page) {
            const QString stem =
                QDir(folder).filePath(name + (page > 1 ? u"-page-%1"_s.arg(page) : QString()));
            QFile::remove(stem + u".png"_s);
            QProcess pages;
            pages.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, QString::number(page), u"-l"_s,
                                        QString::number(page), u"-singlefile"_s, pdf, stem});
            QVERIFY(pages.waitForFinished(30000));
            QVERIFY(QFile::exists(stem + u".png"_s));
        }
    };
    // The journal gets two pages, so its second page shows the sums carried from the first.
    renderPages(AccountBook::journal, u"journal-pdf"_s, 2);
    renderPages(AccountBook::generalLedger, u"general-ledger-pdf"_s, 1);
    // Saved last, after both books were written, with the screen still on the general ledger.
    save(&window, u"account-books.png"_s);
}

QTEST_MAIN(MonthReportsScreenshots)
#include "month_reports_screenshots.moc"
