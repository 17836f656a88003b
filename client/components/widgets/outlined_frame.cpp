#include "components/widgets/outlined_frame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "app_style.h"

OutlinedFrame::OutlinedFrame(const QString& caption, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      m_caption(caption),
      m_captionFont(appFont(AppSizes::small)),
      m_captionColor(AppColors::secondaryText),
      m_borderColor(AppColors::outline),
      m_fill(AppColors::surface),
      m_padding(10, 4, 10, 6),
      m_body(new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                            this)) {
    setLayoutDirection(Qt::RightToLeft);
    m_body->setSpacing(4);
    updateMargins();
    // Repaint the outline when the focus enters or leaves what the frame holds.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] {
        const bool inside = focusInside();
        if (inside != m_hasFocus) {
            m_hasFocus = inside;
            update();
        }
    });
}

OutlinedFrame::~OutlinedFrame() {
    // Children give up the focus while QWidget's destructor runs, when this
    // is no longer an OutlinedFrame.
    disconnect(m_focusWatch);
}

void OutlinedFrame::setCaption(const QString& caption) {
    m_caption = caption;
    updateMargins();
    update();
}

void OutlinedFrame::setCaptionFont(const QFont& font) {
    m_captionFont = font;
    updateMargins();
    update();
}

void OutlinedFrame::setCaptionColor(const QColor& color) {
    m_captionColor = color;
    update();
}

void OutlinedFrame::setBorderColor(const QColor& color) {
    m_borderColor = color;
    update();
}

void OutlinedFrame::setFill(const QColor& color) {
    m_fill = color;
    update();
}

void OutlinedFrame::setHighlightOnFocus(bool on) {
    m_highlightOnFocus = on;
    update();
}

void OutlinedFrame::setOuterMargins(const QMargins& margins) {
    m_outer = margins;
    updateMargins();
}

void OutlinedFrame::setInnerPadding(const QMargins& padding) {
    m_padding = padding;
    updateMargins();
}

void OutlinedFrame::updateMargins() {
    // The caption straddles the top line: half of it above, half inside.
    const int captionHeight = QFontMetrics(m_captionFont).height();
    m_body->setContentsMargins(m_outer.left() + m_padding.left(),
                               m_outer.top() + captionHeight + m_padding.top(),
                               m_outer.right() + m_padding.right(), m_outer.bottom() + m_padding.bottom());
}

bool OutlinedFrame::focusInside() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void OutlinedFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange) update();
    QWidget::changeEvent(event);
}

void OutlinedFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QFontMetrics fm(m_captionFont);
    const qreal captionHalf = fm.height() / 2.0;
    const bool focused = m_highlightOnFocus && m_hasFocus && isEnabled();
    const qreal lineWidth = focused ? 2.0 : 1.0;
    QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(m_outer));
    box.setTop(box.top() + captionHalf);
    box.adjust(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);

    QPainterPath outline;
    outline.addRoundedRect(box, AppSizes::cornerRadius, AppSizes::cornerRadius);
    if (m_fill.isValid()) p.fillPath(outline, isEnabled() ? m_fill : QColor(AppColors::disabledFill));

    // The caption sits on the top line, a little in from the start edge.
    QRectF captionRect;
    if (!m_caption.isEmpty()) {
        const qreal inset = AppSizes::cornerRadius + 6;
        const qreal width = qMin<qreal>(fm.horizontalAdvance(m_caption) + 2, box.width() - 2 * inset - 8);
        const qreal x =
            layoutDirection() == Qt::RightToLeft ? box.right() - inset - width : box.left() + inset;
        captionRect = QRectF(x, box.top() - captionHalf, width, fm.height());
    }

    p.save();
    if (!captionRect.isNull()) {
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath gap;
        gap.addRect(captionRect.adjusted(-4, 0, 4, 0));
        p.setClipPath(clip.subtracted(gap));
    }
    p.setPen(QPen(focused ? AppColors::primary : m_borderColor, lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();

    if (!captionRect.isNull()) {
        p.setFont(m_captionFont);
        p.setPen(!isEnabled() ? QColor(AppColors::hint)
                 : focused    ? QColor(AppColors::primary)
                              : m_captionColor);
        const QString shown = fm.horizontalAdvance(m_caption) + 2 <= captionRect.width()
                                  ? m_caption
                                  : fm.elidedText(m_caption, Qt::ElideRight, int(captionRect.width()));
        p.drawText(captionRect,
                   Qt::AlignVCenter | Qt::AlignAbsolute |
                       (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                   shown);
    }
}
