#include "splash_page.h"

#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "accounting_app.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/session/session_cubit.h"

using namespace Qt::StringLiterals;

QWidget* makeProgressIndicator(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QProgressBar(page);
    bar->setObjectName(u"progressIndicator"_s);
    bar->setRange(0, 0);  // busy, no end known
    bar->setTextVisible(false);
    bar->setFixedWidth(220);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

SplashPage::SplashPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeProgressIndicator(this));

    AccountingApp* app = AccountingApp::instance();
    const auto authBloc = app->get<AuthBloc>();
    authBloc->subscribe(this, [app](const AuthState&, const AuthState& next) {
        if (const auto* signedIn = next.as<AuthAuthenticated>()) {
            app->get<SessionCubit>()->initialize(signedIn->userData);
            if (app->navigator()) app->navigator()->push(u"dashboar"_s);
        } else if (next.is<AuthUnauthenticated>()) {
            if (app->navigator()) app->navigator()->push(u"login page"_s);
        }
    });
    // Once the splash page is in place on the stack, so that what the
    // answer pushes lands above it.
    QTimer::singleShot(0, this, [authBloc] { authBloc->add(AppStarted{}); });
}
