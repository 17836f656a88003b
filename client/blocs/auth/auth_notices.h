#pragma once

#include <memory>

class AuthBloc;
class QWidget;

// Shows the one-off messages of the authentication states (a refused
// sign-in, the sign-up and tenant replies, the registration success) as
// notices in the window `host` sits in, for as long as `host` lives. The
// app installs it once, so that each message shows once however many login
// screens are alive.
void showAuthNotices(const std::shared_ptr<AuthBloc>& authBloc, QWidget* host);
