#pragma once

#include <QMainWindow>
#include <QSize>

// The client's one top-level window; its content is the navigator.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    static inline const QString applicationTitle = QStringLiteral("نرم افزار جامع مالی ورناک");
    static constexpr QSize initialSize{1280, 720};
};

// Brings a window left full-screen, maximised or minimised back to its normal
// state, titles it, shows it and gives it the keyboard focus.
void prepareAndShowWindow(QWidget& window);
