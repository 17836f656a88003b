#include "components/widgets/section_card.h"

#include <QBoxLayout>

#include "app_style.h"

SectionCard::SectionCard(const QString& caption, QWidget* content, const QMargins& outerMargin,
                         const QColor& captionColor, int captionSize, QWidget* parent)
    : OutlinedFrame(caption, Qt::Vertical, parent), m_content(content) {
    setCaptionFont(appFont(captionSize, QFont::DemiBold));
    setCaptionColor(captionColor.isValid() ? captionColor : AppColors::primary);
    setBorderColor(AppColors::divider);
    setFill(QColor());
    setHighlightOnFocus(false);
    setOuterMargins(outerMargin);
    setInnerPadding(QMargins(12, 4, 12, 12));
    if (content) body()->addWidget(content);
}
