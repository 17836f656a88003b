#include "app_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QSvgRenderer>

namespace {

struct LoadedFonts {
    QString ui;
    QString awesomeFree;  // solid and regular share the family, told apart by weight
    QString awesomeBrands;
};

QString loadFont(const QString& resource) {
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

const LoadedFonts& fonts() {
    static const LoadedFonts loaded = [] {
        LoadedFonts f;
        f.ui = loadFont(QStringLiteral(":/fonts/Vazirmatn-Regular.ttf"));
        loadFont(QStringLiteral(":/fonts/Vazirmatn-Medium.ttf"));
        loadFont(QStringLiteral(":/fonts/Vazirmatn-SemiBold.ttf"));
        loadFont(QStringLiteral(":/fonts/Vazirmatn-Bold.ttf"));
        f.awesomeFree = loadFont(QStringLiteral(":/fonts/fa-solid-900.ttf"));
        loadFont(QStringLiteral(":/fonts/fa-regular-400.ttf"));
        f.awesomeBrands = loadFont(QStringLiteral(":/fonts/fa-brands-400.ttf"));
        if (f.ui.isEmpty()) f.ui = QStringLiteral("Vazirmatn");
        return f;
    }();
    return loaded;
}

QPalette indigoPalette() {
    QPalette p;
    p.setColor(QPalette::Window, AppColors::window);
    p.setColor(QPalette::WindowText, AppColors::text);
    p.setColor(QPalette::Base, AppColors::surface);
    p.setColor(QPalette::AlternateBase, AppColors::primaryPale);
    p.setColor(QPalette::Text, AppColors::text);
    p.setColor(QPalette::PlaceholderText, AppColors::hint);
    p.setColor(QPalette::Button, AppColors::surface);
    p.setColor(QPalette::ButtonText, AppColors::text);
    p.setColor(QPalette::BrightText, AppColors::onPrimary);
    p.setColor(QPalette::Highlight, AppColors::primary);
    p.setColor(QPalette::HighlightedText, AppColors::onPrimary);
    p.setColor(QPalette::Link, AppColors::primary);
    p.setColor(QPalette::LinkVisited, AppColors::primaryDark);
    p.setColor(QPalette::ToolTipBase, AppColors::text);
    p.setColor(QPalette::ToolTipText, AppColors::onPrimary);
    p.setColor(QPalette::Light, AppColors::surface);
    p.setColor(QPalette::Midlight, AppColors::divider);
    p.setColor(QPalette::Mid, AppColors::outline);
    p.setColor(QPalette::Dark, AppColors::secondaryText);
    p.setColor(QPalette::Shadow, AppColors::text);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, AppColors::hint);
    p.setColor(QPalette::Disabled, QPalette::Base, AppColors::disabledFill);
    p.setColor(QPalette::Disabled, QPalette::Button, AppColors::disabledFill);
    return p;
}

// Draws a monochrome SVG tinted with one colour, at whatever size and device
// pixel ratio the icon is asked for, so it stays sharp on high-DPI screens.
class TintedSvgEngine : public QIconEngine {
public:
    TintedSvgEngine(QString file, QColor color) : file_(std::move(file)), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, render(rect.size(), dpr, mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return render(size, 1.0, mode);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        return render(size, scale, mode);
    }
    QIconEngine* clone() const override { return new TintedSvgEngine(file_, color_); }

private:
    QPixmap render(const QSize& size, qreal dpr, QIcon::Mode mode) const {
        QPixmap pm(size * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QSvgRenderer svg(file_);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), mode == QIcon::Disabled ? AppColors::hint : color_);
        return pm;
    }

    QString file_;
    QColor color_;
};

class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QString glyph, FontAwesomeStyle style, QColor color)
        : glyph_(std::move(glyph)), style_(style), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setFont(fontAwesomeFont(style_, qMax(1, rect.height() * 4 / 5)));
        painter->setPen(mode == QIcon::Disabled ? AppColors::hint : color_);
        painter->drawText(rect, Qt::AlignCenter, glyph_);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new GlyphEngine(glyph_, style_, color_); }

private:
    QString glyph_;
    FontAwesomeStyle style_;
    QColor color_;
};

}  // namespace

void applyAppStyle(QApplication& app) {
    fonts();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(indigoPalette());
    app.setFont(appFont());
    app.setLayoutDirection(Qt::RightToLeft);
}

QFont appFont(int pixelSize, QFont::Weight weight) {
    QFont f(fonts().ui);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont fontAwesomeFont(FontAwesomeStyle style, int pixelSize) {
    const LoadedFonts& f = fonts();
    QFont font(style == FontAwesomeStyle::Brands ? f.awesomeBrands : f.awesomeFree);
    font.setPixelSize(pixelSize);
    font.setWeight(style == FontAwesomeStyle::Solid ? QFont::Black : QFont::Normal);
    return font;
}

QIcon fontAwesomeIcon(char32_t codePoint, const QColor& color, FontAwesomeStyle style) {
    return QIcon(new GlyphEngine(QString::fromUcs4(&codePoint, 1), style, color));
}

QIcon materialIcon(const QString& name, const QColor& color) {
    return QIcon(new TintedSvgEngine(QStringLiteral(":/icons/%1.svg").arg(name), color));
}
