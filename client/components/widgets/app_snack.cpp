#include "components/widgets/app_snack.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>

#include "app_style.h"

namespace {
const char* const hostName = "kez_snack_host";
}

QColor AppSnack::colorOf(MessageType messageType) {
    switch (messageType) {
        case MessageType::error:
            return AppColors::error;
        case MessageType::success:
            return AppColors::success;
        case MessageType::warning:
            return AppColors::warning;
        case MessageType::info:
            break;
    }
    return AppColors::info;
}

void AppSnack::showMessage(QWidget* context, const QString& message, MessageType messageType,
                           NoticeStay stay) {
    if (!context) return;
    SnackHost::of(context)->enqueue(message, colorOf(messageType), stay);
}

void AppSnack::error(QWidget* context, const QString& message) {
    showMessage(context, message, MessageType::error);
}
void AppSnack::success(QWidget* context, const QString& message) {
    showMessage(context, message, MessageType::success);
}
void AppSnack::info(QWidget* context, const QString& message) {
    showMessage(context, message, MessageType::info);
}
void AppSnack::warning(QWidget* context, const QString& message) {
    showMessage(context, message, MessageType::warning);
}

SnackHost* SnackHost::of(QWidget* context) {
    QWidget* window = context->window();
    if (auto* host = window->findChild<SnackHost*>(QLatin1String(hostName), Qt::FindDirectChildrenOnly))
        return host;
    return new SnackHost(window);
}

SnackHost::SnackHost(QWidget* window) : QWidget(window) {
    setObjectName(QLatin1String(hostName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setLayoutDirection(Qt::RightToLeft);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    hide();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SnackHost::showNext);
    window->installEventFilter(this);
}

void SnackHost::enqueue(const QString& message, const QColor& background, NoticeStay stay) {
    queue_.enqueue({message, background, stay});
    if (!showing_) showNext();
}

QString SnackHost::currentText() const {
    return showing_ ? label_->text() : QString();
}

void SnackHost::showNext() {
    if (waitingForUser_) {
        waitingForUser_ = false;
        qApp->removeEventFilter(this);
    }
    if (queue_.isEmpty()) {
        showing_ = false;
        currentColor_ = QColor();
        hide();
        return;
    }
    const Notice notice = queue_.dequeue();
    showing_ = true;
    currentColor_ = notice.background;
    label_->setText(notice.message);
    label_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px;"
                                         " padding: 10px 18px; }")
                              .arg(notice.background.name()));
    place();
    show();
    raise();
    if (notice.stay == NoticeStay::untilUserActs) {
        // Every key and click of the application passes here first; those in
        // this window end the notice.
        waitingForUser_ = true;
        qApp->installEventFilter(this);
    } else {
        timer_.start(AppSnack::displayMilliseconds);
    }
}

void SnackHost::place() {
    const QWidget* window = parentWidget();
    const int width = qMin(560, window->width() - 32);
    label_->setFixedWidth(qMax(width, 120));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}

bool SnackHost::eventFilter(QObject* watched, QEvent* event) {
    if (waitingForUser_ && watched->isWidgetType() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) &&
        static_cast<QWidget*>(watched)->window() == parentWidget()) {
        // Ended after the press has reached its widget, which may queue a
        // notice of its own.
        QTimer::singleShot(0, this, [this] {
            if (waitingForUser_) showNext();
        });
        return false;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize && showing_) place();
    return QWidget::eventFilter(watched, event);
}
