#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QProgressBar;
class QPushButton;

// The toolbar of an entity form: its buttons in order, then the form's
// search field; while the form waits for the server, a progress bar alone.
class FormToolbar : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString label;
        std::function<void()> run;
        bool danger = false;  // drawn red (delete)
    };

    explicit FormToolbar(QWidget* parent = nullptr);

    // The search field shown after the buttons (owned by the toolbar).
    void setTrailing(QWidget* widget);
    void showActions(const QList<Action>& actions);
    void showLoading();
    bool isLoading() const;

    // The button labelled `label`, or null when it is not shown.
    QPushButton* button(const QString& label) const;
    QStringList labels() const;

private:
    QHBoxLayout* buttons_;
    QWidget* trailing_ = nullptr;
    QProgressBar* progress_;
    QList<QPushButton*> shown_;
};
