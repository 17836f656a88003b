#include "components/widgets/custom_button.h"

#include <QPainter>
#include <QPainterPath>

#include "app_style.h"

namespace {
constexpr int kIconSize = 18;
constexpr int kGap = 8;
constexpr int kPadX = 16;
constexpr int kPadY = 8;
}  // namespace

CustomButton::CustomButton(const QString& label, const QIcon& icon, const QColor& foreground,
                           const QColor& background, QWidget* parent)
    : QAbstractButton(parent), m_foreground(foreground), m_background(background) {
    setText(label);
    setIcon(icon);
    setIconSize(QSize(kIconSize, kIconSize));
    setFont(appFont(AppSizes::button));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CustomButton::sizeHint() const {
    const QFontMetrics fm(font());
    int width = 2 * kPadX;
    if (!text().isEmpty()) width += fm.horizontalAdvance(text());
    if (!icon().isNull()) width += iconSize().width() + (text().isEmpty() ? 0 : kGap);
    const int height = qMax(fm.height(), iconSize().height()) + 2 * kPadY;
    // An icon-only button stays square.
    return text().isEmpty() ? QSize(height, height) : QSize(width, height);
}

QSize CustomButton::minimumSizeHint() const {
    return sizeHint();
}

void CustomButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CustomButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CustomButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -2);
    const qreal r = AppSizes::cornerRadius;

    QColor fill = m_background;
    if (!isEnabled())
        fill = AppColors::disabledFill;
    else if (isDown())
        fill = fill.darker(120);
    else if (m_hovered)
        fill = fill.lighter(110);

    // Raised: a soft shadow under the face, flattened while pressed.
    if (isEnabled() && !isDown()) {
        QPainterPath shadow;
        shadow.addRoundedRect(face.translated(0, 1.5), r, r);
        p.fillPath(shadow, QColor(0, 0, 0, 50));
    }
    QPainterPath body;
    body.addRoundedRect(face, r, r);
    p.fillPath(body, fill);
    if (hasFocus()) {
        p.setPen(QPen(fill.darker(150), 1.5));
        p.drawPath(body);
    }

    const QColor ink = isEnabled() ? m_foreground : QColor(AppColors::hint);
    const QFontMetrics fm(font());
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int iconWidth = icon().isNull() ? 0 : iconSize().width();
    const int gap = textWidth && iconWidth ? kGap : 0;
    const int total = textWidth + gap + iconWidth;
    // Label first in reading order, then the icon.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = (width() - total) / 2;
    QRect textRect, iconRect;
    if (rtl) {
        iconRect = QRect(x, (height() - iconSize().height()) / 2, iconWidth, iconSize().height());
        textRect = QRect(x + iconWidth + gap, 0, textWidth, height());
    } else {
        textRect = QRect(x, 0, textWidth, height());
        iconRect =
            QRect(x + textWidth + gap, (height() - iconSize().height()) / 2, iconWidth, iconSize().height());
    }
    if (iconWidth) {
        // Icons follow the button's foreground colour.
        QPixmap pm =
            icon().pixmap(iconSize(), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        QPainter tint(&pm);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), ink);
        tint.end();
        p.drawPixmap(iconRect, pm);
    }
    if (textWidth) {
        p.setPen(ink);
        p.setFont(font());
        p.drawText(textRect, Qt::AlignCenter, text());
    }
}
