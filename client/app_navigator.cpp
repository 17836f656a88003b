/*
 * Keeps the route names in stack_ one for one with the pages of the stacked widget, with the top
 * name belonging to the last page. Each page is a container made by wrap, whose kezScreen property
 * points at the screen inside it. build tries the route table first, then the unknown-route
 * builder, then a RouteErrorPage, so opening a route never fails. Pages leaving the stack are
 * removed only after the new current page is set, and are deleted later. Every change emits
 * routeChanged with the new top name.
 */
#include "app_navigator.h"

#include <QLabel>
#include <QVBoxLayout>

AppNavigator::AppNavigator(QHash<QString, RouteBuilder> routes, UnknownRouteBuilder unknownRoute,
                           QWidget* parent)
    : QStackedWidget(parent), routes_(std::move(routes)), unknownRoute_(std::move(unknownRoute)) {
    setLayoutDirection(Qt::RightToLeft);
}

QWidget* AppNavigator::build(const QString& routeName) {
    const auto route = routes_.constFind(routeName);
    // A name whose builder is empty, or returns null, falls back the same way as a name missing
    // from the table.
    QWidget* screen = route != routes_.constEnd() && *route ? (*route)() : nullptr;
    if (!screen && unknownRoute_) screen = unknownRoute_(routeName);
    if (!screen) screen = new RouteErrorPage(routeName);
    return wrap(screen);
}

QWidget* AppNavigator::wrap(QWidget* screen) {
    auto* container = new QWidget;
    container->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    // Stored so that currentScreen can reach the screen inside its container.
    container->setProperty("kezScreen", QVariant::fromValue(static_cast<QObject*>(screen)));
    return container;
}

void AppNavigator::push(const QString& routeName) {
    pushScreen(routeName, nullptr);
}

void AppNavigator::pushScreen(const QString& routeName, QWidget* screen) {
    // When a built screen is given, the name is only recorded and never looked up in the table.
    QWidget* page = screen ? wrap(screen) : build(routeName);
    stack_.append(routeName);
    addWidget(page);
    setCurrentWidget(page);
    emit routeChanged(routeName);
}

void AppNavigator::replace(const QString& routeName) {
    if (stack_.isEmpty()) {
        push(routeName);
        return;
    }
    QWidget* old = widget(count() - 1);
    QWidget* page = build(routeName);
    stack_.last() = routeName;
    // The new page becomes current before the old one is removed, so the removed page is never the
    // current one. The old page is deleted later because the call may come from code running
    // inside it.
    addWidget(page);
    setCurrentWidget(page);
    removeWidget(old);
    old->deleteLater();
    emit routeChanged(routeName);
}

void AppNavigator::pop() {
    // With one entry or none, nothing is removed.
    if (stack_.size() <= 1) return;
    QWidget* old = widget(count() - 1);
    stack_.removeLast();
    setCurrentIndex(count() - 2);
    removeWidget(old);
    old->deleteLater();
    emit routeChanged(stack_.last());
}

void AppNavigator::replaceAboveBottom(const QString& routeName) {
    if (stack_.isEmpty()) {
        push(routeName);
        return;
    }
    QWidget* page = build(routeName);
    addWidget(page);
    setCurrentWidget(page);
    // Index 0 is the bottom page and the new page is last, so removing index 1 until two pages
    // remain clears everything in between. For example, [splash, a, b] plus the new page goes from
    // four pages to two.
    while (count() > 2) {
        QWidget* old = widget(1);
        removeWidget(old);
        old->deleteLater();
    }
    stack_ = QStringList{stack_.first(), routeName};
    emit routeChanged(routeName);
}

QWidget* AppNavigator::currentScreen() const {
    QWidget* container = currentWidget();
    if (!container) return nullptr;
    return qobject_cast<QWidget*>(container->property("kezScreen").value<QObject*>());
}

RouteErrorPage::RouteErrorPage(const QString& routeName, QWidget* parent)
    : QWidget(parent), text_(QStringLiteral("صفحه «%1» در برنامه تعریف نشده است.").arg(routeName)) {
    auto* label = new QLabel(text_, this);
    label->setObjectName(QStringLiteral("routeError"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

QString RouteErrorPage::text() const {
    return text_;
}
