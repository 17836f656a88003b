#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

// A raised button in its own colours: the label in 16 px text followed by the
// icon (right to left), or the icon alone when the label is empty. clicked()
// is the press action.
class CustomButton : public QAbstractButton {
    Q_OBJECT

public:
    CustomButton(const QString& label, const QIcon& icon, const QColor& foreground, const QColor& background,
                 QWidget* parent = nullptr);

    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_foreground;
    QColor m_background;
    bool m_hovered = false;
};
