#pragma once

#include "components/widgets/outlined_frame.h"

// A thin rounded frame around a content widget, its caption (semi-bold, in
// the primary colour unless told otherwise) breaking the top line near the
// start edge.
class SectionCard : public OutlinedFrame {
    Q_OBJECT

public:
    SectionCard(const QString& caption, QWidget* content, const QMargins& outerMargin = {},
                const QColor& captionColor = {}, int captionSize = 13, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
};
