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
// one showing: it waits its turn, and each stays for three seconds, or, for a
// message the user must read (a refused sign-in), until the user next presses
// a key or a mouse button in that window.
enum class NoticeStay { forAWhile, untilUserActs };

class AppSnack {
public:
    static void error(QWidget* context, const QString& message);
    static void success(QWidget* context, const QString& message);
    static void info(QWidget* context, const QString& message);
    static void warning(QWidget* context, const QString& message);
    static void showMessage(QWidget* context, const QString& message, MessageType messageType,
                            NoticeStay stay = NoticeStay::forAWhile);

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

    void enqueue(const QString& message, const QColor& background, NoticeStay stay = NoticeStay::forAWhile);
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
        NoticeStay stay = NoticeStay::forAWhile;
    };
    QQueue<Notice> queue_;
    QLabel* label_;
    QTimer timer_;
    QColor currentColor_;
    bool showing_ = false;
    bool waitingForUser_ = false;
};
