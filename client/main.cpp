#include <QApplication>
#include <QLocale>
#include <memory>

#include "accounting_app.h"
#include "app_style.h"
#include "kez_version.h"
#include "main_window.h"
#include "repository/api_client.h"
#include "repository/auth_repository.h"
#include "repository/session_repository.h"
#include "services/keychain_secure_store.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("KEZ"));
    QCoreApplication::setApplicationName(QStringLiteral("kez_acc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KEZ_VERSION_TEXT));
    // Texts are Persian literals; the locale only fixes number symbols.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyAppStyle(application);

    // The one REST client, over the platform's secure store and the
    // settings; the static front of ApiClient answers with it too.
    auto secureStore = std::make_shared<KeychainSecureStore>();
    SecureStore::setShared(secureStore);
    auto api = std::make_shared<ApiClient>(secureStore);
    api->installInterceptors();
    ApiClient::setShared(api);
    auto authRepository =
        std::make_shared<AuthRepository>(api, std::make_unique<LoginStorageService>(secureStore),
                                         std::make_unique<UserProfileStorageService>());
    auto sessionRepository = std::make_shared<SessionRepository>(api);

    MainWindow window;
    AccountingApp accountingApp(authRepository, sessionRepository, nullptr, api);
    window.setCentralWidget(accountingApp.run());
    prepareAndShowWindow(window);
    return application.exec();
}
