#include "components/widgets/dialog_scrim.h"

#include <QDialog>
#include <QEvent>
#include <algorithm>

#include "app_style.h"

using namespace Qt::StringLiterals;

DialogScrim* DialogScrim::attach(QDialog* dialog) {
    QWidget* owner = dialog ? dialog->parentWidget() : nullptr;
    QWidget* window = owner ? owner->window() : nullptr;
    if (!window) return nullptr;
    return new DialogScrim(dialog, window);
}

DialogScrim::DialogScrim(QDialog* dialog, QWidget* window) : QWidget(window), dialog_(dialog) {
    setObjectName(u"dialogScrim"_s);
    setAttribute(Qt::WA_StyledBackground);
    const QColor c = AppColors::scrim;
    setStyleSheet(
        u"#dialogScrim { background: rgba(%1, %2, %3, %4); }"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(
            c.alpha()));
    hide();
    dialog->installEventFilter(this);
    window->installEventFilter(this);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    if (dialog->isVisible()) {
        setGeometry(window->rect());
        show();
        raise();
    }
}

bool DialogScrim::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_) {
        if (event->type() == QEvent::Show) {
            setGeometry(parentWidget()->rect());
            show();
            raise();
        } else if (event->type() == QEvent::Hide) {
            hide();
        }
    } else if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void DialogScrim::centreOverWindow(QDialog* dialog, double fraction, QSize minimum) {
    QWidget* owner = dialog ? dialog->parentWidget() : nullptr;
    QWidget* window = owner ? owner->window() : nullptr;
    if (!window) return;
    const QSize size(std::max(minimum.width(), int(window->width() * fraction)),
                     std::max(minimum.height(), int(window->height() * fraction)));
    dialog->resize(size);
    const QPoint centre = window->mapToGlobal(window->rect().center());
    dialog->move(centre - QPoint(size.width() / 2, size.height() / 2));
}
