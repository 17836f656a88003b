#pragma once

#include <QWidget>
#include <functional>

#include "screens/shell_services.h"

class MainLayout;
class QLabel;

// The first screen after sign-in: the program's version and who works in
// which role.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    // signedOutView builds what shows while the user is signed out.
    DashboardScreen(ShellServices services, std::function<QWidget*()> signedOutView,
                    QWidget* parent = nullptr);

    MainLayout* mainLayout() const { return layout_; }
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
};
