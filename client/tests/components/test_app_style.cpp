#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QStyle>
#include <QTest>

#include "app_style.h"

class TestAppStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void fusionIndigoRightToLeft() {
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), AppColors::primary);
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    }

    // The bundled font must really be the one in use, with Persian letters in it;
    // a silent fallback to a system font would show other letter forms.
    void vazirmatnIsTheUiFont() {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Vazirmatn")));
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Vazirmatn"));
        const QRawFont raw = QRawFont::fromFont(QApplication::font());
        for (char32_t c : {U'\u0641', U'\u06CC', U'\u067E', U'\u200C'})
            QVERIFY2(raw.supportsCharacter(c), qPrintable(QString::number(uint(c), 16)));
        QCOMPARE(QFontInfo(appFont(AppSizes::body, QFont::Bold)).bold(), true);
    }

    void iconFontsAndSvgsAreBundled() {
        const QRawFont solid = QRawFont::fromFont(fontAwesomeFont(FontAwesomeStyle::Solid, 16));
        QVERIFY(solid.familyName().startsWith(QStringLiteral("Font Awesome")));
        QVERIFY(solid.supportsCharacter(char32_t(0xf015)));  // house
        const QRawFont brands = QRawFont::fromFont(fontAwesomeFont(FontAwesomeStyle::Brands, 16));
        QVERIFY(brands.familyName().contains(QStringLiteral("Brands")));
        for (const char* name : {"clear", "calendar_month", "chevron_left", "chevron_right"}) {
            QVERIFY2(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))), name);
            const QImage drawn = materialIcon(QLatin1String(name), Qt::red).pixmap(24, 24).toImage();
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y)
                for (int x = 0; x < drawn.width() && !inked; ++x)
                    inked = qAlpha(drawn.pixel(x, y)) > 0 && qRed(drawn.pixel(x, y)) > 200;
            QVERIFY2(inked, name);
        }
    }
};

QTEST_MAIN(TestAppStyle)
#include "test_app_style.moc"
