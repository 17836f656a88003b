#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

class QBoxLayout;

// A rounded outline with its caption set into the top edge near the start
// (right) side; the line stops around the caption. Text fields use it for
// their label, SectionCard for its caption. The outline takes the primary
// colour while the focus is inside.
class OutlinedFrame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit OutlinedFrame(const QString& caption, Qt::Orientation orientation = Qt::Horizontal,
                           QWidget* parent = nullptr);
    ~OutlinedFrame() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    void setCaptionFont(const QFont& font);
    void setCaptionColor(const QColor& color);
    void setBorderColor(const QColor& color);
    // Background inside the outline; an invalid colour leaves it unfilled.
    void setFill(const QColor& color);
    void setHighlightOnFocus(bool on);
    // Space kept free around the outline.
    void setOuterMargins(const QMargins& margins);
    QMargins outerMargins() const { return m_outer; }
    // Space between the outline and what it holds.
    void setInnerPadding(const QMargins& padding);

    // Where the framed content goes.
    QBoxLayout* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateMargins();
    bool focusInside() const;

    QString m_caption;
    QFont m_captionFont;
    QColor m_captionColor;
    QColor m_borderColor;
    QColor m_fill;
    bool m_highlightOnFocus = true;
    bool m_hasFocus = false;
    QMargins m_outer;
    QMargins m_padding;
    QBoxLayout* m_body;
    QMetaObject::Connection m_focusWatch;
};
