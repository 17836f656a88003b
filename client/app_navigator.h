#pragma once

#include <QHash>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <functional>

// Builds the screen of a named route.
using RouteBuilder = std::function<QWidget*()>;

// Builds the screen shown for a route name missing from the table.
using UnknownRouteBuilder = std::function<QWidget*(const QString& routeName)>;

// The stack of named screens. Names are matched exactly; every screen sits in
// a right-to-left container; a name missing from the table opens the page
// that `unknownRoute` builds (a bare RouteErrorPage without one) instead of
// failing.
class AppNavigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit AppNavigator(QHash<QString, RouteBuilder> routes, UnknownRouteBuilder unknownRoute = {},
                          QWidget* parent = nullptr);

    void push(const QString& routeName);
    // Puts the route in place of the one on top.
    void replace(const QString& routeName);
    // Removes the top screen; the bottom one always stays.
    void pop();
    // Removes every screen above the bottom one and opens the route on top
    // of it, so that sign-in and sign-out leave one screen of each kind.
    void replaceAboveBottom(const QString& routeName);
    // Opens an already built screen under a name (a form pushed by a form).
    void pushScreen(const QString& routeName, QWidget* screen);

    QStringList routeStack() const { return stack_; }
    QString currentRoute() const { return stack_.isEmpty() ? QString() : stack_.last(); }
    // The screen inside the top container.
    QWidget* currentScreen() const;
    bool hasRoute(const QString& routeName) const { return routes_.contains(routeName); }

signals:
    void routeChanged(const QString& routeName);

private:
    QWidget* build(const QString& routeName);
    QWidget* wrap(QWidget* screen);

    QHash<QString, RouteBuilder> routes_;
    UnknownRouteBuilder unknownRoute_;
    QStringList stack_;
};

// Shown for a route name that is not in the table.
class RouteErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit RouteErrorPage(const QString& routeName, QWidget* parent = nullptr);
    QString text() const;

private:
    QString text_;
};
