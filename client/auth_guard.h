#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class AuthBloc;
class QVBoxLayout;

// Shows a protected screen while the user is signed in, a progress indicator
// while the authentication is busy, and a fallback screen otherwise. Each
// screen is built when it is to be shown and dropped when it goes, so a
// protected screen never loads anything for a signed-out user.
class AuthGuard : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;
    AuthGuard(std::shared_ptr<AuthBloc> authBloc, Builder protectedScreen, Builder fallbackScreen,
              QWidget* parent = nullptr);

    enum class Showing { progress, protectedScreen, fallback };
    Showing showing() const { return showing_; }
    QWidget* current() const { return current_; }

private:
    void display(Showing what);

    Builder protectedScreen_;
    Builder fallbackScreen_;
    QVBoxLayout* layout_;
    QWidget* current_ = nullptr;
    Showing showing_ = Showing::progress;
    bool shown_ = false;
};
