// Pictures of the goods form with its group tree open, the services form and
// the sales invoice form, as the demo user sees them. Written to
// KEZ_SCREENSHOT_DIR; skipped without it. Run under Xvfb.
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "app_navigator.h"
#include "app_style.h"
#include "blocs/auth/login_screen.h"
#include "blocs/material_or_service/material_or_service_form.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "main_window.h"
#include "screens/invoice_form_screen.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

class MaterialScreenshots : public QObject {
    Q_OBJECT

private slots:
    void takePictures();
};

// Logs in to a real demo server and saves three pictures: the goods form with its group tree
// opened two levels deep, the services form, and a sales invoice filled in by hand.
void MaterialScreenshots::takePictures() {
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
    QDir().mkpath(folder);
    // The app style is applied first, so the pictures look as the app does.
    applyAppStyle(*qApp);
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    // If the server process did not start, the test fails with the server's error text.
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    // The client is pointed at this server's URL and CA certificate before the app runs.
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    MainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    // The window is placed at the origin at 1366x768, so the full-screen grab contains all of it.
    window.resize(1366, 768);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The whole screen, so that a dialog over the window is in the picture.
    const auto saveScreen = [&](const QString& name) {
        // A 600 ms pause lets the screen paint. grabWindow(0) captures the whole primary screen.
        QTest::qWait(600);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name)));
    };
    const QString remove = QString::fromUtf16(FormTexts::remove);

    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    // The demo credentials are typed only once the saved login has loaded.
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    // "dashboar" is the route name exactly as the navigator reports it.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);

    navigator->replace(u"material"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<MaterialFormScreen*>(), 10000);
    auto* goods = navigator->currentScreen()->findChild<MaterialFormScreen*>();
    // A remove button and a non-empty code together mean a stored good is on show.
    QTRY_VERIFY_WITH_TIMEOUT(goods->toolbar()->button(remove) && !goods->codeBox()->text().isEmpty(), 15000);
    KEZSearchModal* tree = goods->groupSearch()->openModal();
    // The tree is moved to a fixed spot over the form.
    tree->move(360, 120);
    QTRY_VERIFY_WITH_TIMEOUT(tree->rows()->rowCount() > 0, 10000);
    // Opens one branch at depth 0 and then one at depth 1. The scan runs bottom-up and overwrites
    // as it goes, so it ends on the topmost loadable row at that depth. If a depth has no such
    // row, the expansion stops there.
    for (int level = 0; level < 2; ++level) {
        int branch = -1;
        for (int row = tree->rows()->rowCount() - 1; row >= 0; --row)
            if (tree->rows()->rowAt(row).kind == SearchRowsModel::Kind::loadable &&
                tree->rows()->rowAt(row).depth == level)
                branch = row;
        if (branch < 0) break;
        const int before = tree->rows()->rowCount();
        tree->activateRow(branch, 0);
        // The row count growing shows that the branch's children have loaded.
        QTRY_VERIFY_WITH_TIMEOUT(tree->rows()->rowCount() > before, 10000);
    }
    saveScreen(u"goods-form-group-tree.png"_s);
    // The tree is closed before moving to the next screen.
    tree->close();

    navigator->replace(u"service"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<ServiceFormScreen*>(), 10000);
    auto* services = navigator->currentScreen()->findChild<ServiceFormScreen*>();
    // The services form is pictured with a stored service on show.
    QTRY_VERIFY_WITH_TIMEOUT(services->toolbar()->button(remove) && !services->codeBox()->text().isEmpty(),
                             15000);
    saveScreen(u"services-form.png"_s);

    navigator->replace(u"sales_invoice"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<InvoiceFormScreen*>(), 10000);
    auto* invoice = navigator->currentScreen()->findChild<InvoiceFormScreen*>();
    // A memo and two lines with sample Persian text, quantities and unit prices. The invoice is
    // pictured without being saved.
    invoice->memoBox()->setText(u"فروش نقدی به مشتری حضوری"_s);
    invoice->addLineButton()->click();
    invoice->addLineButton()->click();
    invoice->descriptionBox(0)->setText(u"خودکار آبی"_s);
    invoice->quantityBox(0)->setText(u"12"_s);
    invoice->unitPriceBox(0)->setText(u"15000"_s);
    invoice->descriptionBox(1)->setText(u"دفتر ۸۰ برگ"_s);
    invoice->quantityBox(1)->setText(u"3"_s);
    invoice->unitPriceBox(1)->setText(u"42000"_s);
    saveScreen(u"invoice-form.png"_s);
}

QTEST_MAIN(MaterialScreenshots)
#include "material_screenshots.moc"
