#pragma once

#include <QWidget>

class MainLayout;
class QLabel;

// The first screen after sign-in: the program's version and who works in
// which role.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget* parent = nullptr);

    MainLayout* mainLayout() const { return layout_; }
    QString versionLine() const;
    QString positionLine() const;
    QString nameLine() const;

private:
    void redraw();

    MainLayout* layout_ = nullptr;
    QString version_;  // empty until read
    QLabel* versionLabel_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
};
