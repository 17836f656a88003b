#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "blocs/dashboard/dashboard_view.h"
#include "screens/shell_services.h"

class MainLayout;
class QLabel;

// The first screen after sign-in: the program's version and who works in
// which role, then, for a role that may read the profit and loss, where the
// business stands.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    // signedOutView builds what shows while the user is signed out; without
    // figures the screen is the greeting alone.
    DashboardScreen(ShellServices services, std::function<QWidget*()> signedOutView,
                    std::optional<DashboardView::Services> figures = std::nullopt, QWidget* parent = nullptr);

    // The permission that shows the figures.
    static QString figuresPermission();

    MainLayout* mainLayout() const { return layout_; }
    DashboardView* figuresView() const { return figures_; }
    QString versionLine() const;
    QString positionLine() const;
    QString nameLine() const;

private:
    void redraw();

    ShellServices services_;
    MainLayout* layout_ = nullptr;
    QString version_;  // empty until read
    QLabel* versionLabel_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    DashboardView* figures_ = nullptr;
};
