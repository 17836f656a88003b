/*
 * Turns the auth bloc's state into one of three screens and keeps only that screen's widget in a
 * zero-margin layout. The constructor shows the screen for the current state, then subscribes so
 * that every later state passes through display.
 */
#include "auth_guard.h"

#include <QVBoxLayout>

#include "blocs/auth/auth_bloc.h"
#include "splash_page.h"

namespace {
// Loading is checked first, then signed in; every other state, whatever its type, gets the
// fallback screen.
AuthGuard::Showing showingFor(const AuthState& state) {
    if (state.is<AuthLoading>()) return AuthGuard::Showing::progress;
    if (state.is<AuthAuthenticated>()) return AuthGuard::Showing::protectedScreen;
    return AuthGuard::Showing::fallback;
}
}  // namespace

AuthGuard::AuthGuard(std::shared_ptr<AuthBloc> authBloc, Builder protectedScreen, Builder fallbackScreen,
                     QWidget* parent)
    : QWidget(parent),
      protectedScreen_(std::move(protectedScreen)),
      fallbackScreen_(std::move(fallbackScreen)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    display(showingFor(authBloc->state()));
    authBloc->subscribe(this, [this](const AuthState&, const AuthState& next) { display(showingFor(next)); });
}

void AuthGuard::display(Showing what) {
    if (shown_ && what == showing_) return;  // same screen: it follows the state itself
    shown_ = true;
    showing_ = what;
    // Hidden at once but deleted later from the event loop, so it is not freed while one of its
    // own handlers may still be running.
    if (current_) {
        current_->hide();
        current_->deleteLater();
    }
    switch (what) {
        case Showing::progress:
            current_ = makeProgressIndicator(this);
            break;
        case Showing::protectedScreen:
            current_ = protectedScreen_();
            break;
        case Showing::fallback:
            current_ = fallbackScreen_();
            break;
    }
    layout_->addWidget(current_);
}
