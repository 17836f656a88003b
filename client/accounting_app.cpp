#include "accounting_app.h"

#include "app_routes.h"

AccountingApp::AccountingApp(std::shared_ptr<AuthRepository> authRepository,
                             std::shared_ptr<SessionRepository> sessionRepository, QObject* parent)
    : QObject(parent),
      authRepository_(std::move(authRepository)),
      sessionRepository_(std::move(sessionRepository)) {
    registerAppBlocs(*this);
}

AccountingApp::~AccountingApp() = default;

AppNavigator* AccountingApp::run() {
    navigator_ = new AppNavigator(appRoutes(*this), unknownRoute(*this));
    navigator_->push(initialRoute);
    return navigator_;
}
