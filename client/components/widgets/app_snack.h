#pragma once

#include <QColor>
#include <QLabel>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "blocs/base_state.h"

// Floating notices at the bottom of a window. A notice never cuts short the
// one showing: it waits its turn, and each stays for three seconds.
class AppSnack {
public:
    static void error(QWidget* context, const QString& message);
    static void success(QWidget* context, const QString& message);
    static void info(QWidget* context, const QString& message);
    static void warning(QWidget* context, const QString& message);
    static void showMessage(QWidget* context, const QString& message, MessageType messageType);

    // The message display of every entity form: nothing for an empty message.
    template <typename State>
    static void _createMessage(QWidget* context, const State& state) {
        if (state.message.isEmpty()) return;
        showMessage(context, state.message, state.messageType);
    }

    static QColor colorOf(MessageType messageType);
    static constexpr int displayMilliseconds = 3000;
};

// The notice area of one window: shows the queued notices one after another.
class SnackHost : public QWidget {
    Q_OBJECT
public:
    // The host of the window that `context` sits in, created on first use.
    static SnackHost* of(QWidget* context);

    void enqueue(const QString& message, const QColor& background);
    QString currentText() const;
    QColor currentColor() const { return currentColor_; }
    qsizetype queuedCount() const { return queue_.size(); }
    // The texts of the notices waiting behind the current one, in order.
    QStringList queuedTexts() const {
        QStringList texts;
        for (const Notice& notice : queue_) texts.append(notice.message);
        return texts;
    }
    bool isShowing() const { return showing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackHost(QWidget* window);
    void showNext();
    void place();

    struct Notice {
        QString message;
        QColor background;
    };
    QQueue<Notice> queue_;
    QLabel* label_;
    QTimer timer_;
    QColor currentColor_;
    bool showing_ = false;
};
