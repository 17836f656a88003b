#include "accounting_app.h"

#include "app_routes.h"

namespace {
AccountingApp* currentApp = nullptr;
}

AccountingApp::AccountingApp(std::shared_ptr<AuthRepository> authRepository, QObject* parent)
    : QObject(parent), authRepository_(std::move(authRepository)) {
    currentApp = this;
    registerAppBlocs(*this);
}

AccountingApp::~AccountingApp() {
    if (currentApp == this) currentApp = nullptr;
}

AccountingApp* AccountingApp::instance() {
    return currentApp;
}

AppNavigator* AccountingApp::run() {
    navigator_ = new AppNavigator(appRoutes(*this));
    navigator_->push(initialRoute);
    return navigator_;
}
