#include <QApplication>
#include <QLocale>
#include <memory>

#include "accounting_app.h"
#include "app_style.h"
#include "kez_version.h"
#include "main_window.h"
#include "repository/api_client.h"
#include "repository/auth_repository.h"
#include "services/keychain_secure_store.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("KEZ"));
    QCoreApplication::setApplicationName(QStringLiteral("kez_acc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KEZ_VERSION_TEXT));
    // Texts are Persian literals; the locale only fixes number symbols.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyAppStyle(application);

    ApiClient::init();
    SecureStore::setShared(std::make_shared<KeychainSecureStore>());
    auto authRepository = std::make_shared<AuthRepository>(std::make_unique<LoginStorageService>(),
                                                           std::make_unique<UserProfileStorageService>());

    MainWindow window;
    AccountingApp accountingApp(authRepository);
    window.setCentralWidget(accountingApp.run());
    prepareAndShowWindow(window);
    return application.exec();
}
