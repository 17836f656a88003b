#pragma once

#include <QHash>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <functional>

// Builds the screen of a named route.
using RouteBuilder = std::function<QWidget*()>;

// The stack of named screens. Names are matched exactly; every screen sits in
// a right-to-left container; a name missing from the table opens a page that
// says so instead of failing.
class AppNavigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit AppNavigator(QHash<QString, RouteBuilder> routes, QWidget* parent = nullptr);

    void push(const QString& routeName);
    // Puts the route in place of the one on top.
    void replace(const QString& routeName);
    // Removes the top screen; the bottom one always stays.
    void pop();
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
