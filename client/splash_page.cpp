#include "splash_page.h"

#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/auth_notices.h"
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

SplashPage::SplashPage(std::shared_ptr<AuthBloc> authBloc, std::shared_ptr<SessionCubit> session,
                       std::function<void(const QString& route)> openOnTop, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeProgressIndicator(this));

    authBloc->subscribe(this, [session, openOnTop](const AuthState&, const AuthState& next) {
        if (const auto* signedIn = next.as<AuthAuthenticated>()) {
            session->initialize(signedIn->userData);
            if (openOnTop) openOnTop(u"dashboar"_s);
        } else if (next.is<AuthUnauthenticated>()) {
            if (openOnTop) openOnTop(u"login page"_s);
        }
    });
    showAuthNotices(authBloc, this);
    // Once the splash page is in place on the stack, so that what the
    // answer opens lands above it.
    QTimer::singleShot(0, this, [authBloc] { authBloc->add(AppStarted{}); });
}
