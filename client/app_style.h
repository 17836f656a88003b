#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

// Colours every screen shares: the indigo theme, neutral greys, and the
// notice colours (error red, success green, info blue, warning orange).
namespace AppColors {
inline constexpr QColor primary{0x3F, 0x51, 0xB5};       // indigo 500
inline constexpr QColor primaryDark{0x30, 0x3F, 0x9F};   // indigo 700
inline constexpr QColor primaryLight{0xC5, 0xCA, 0xE9};  // indigo 100: chosen day, selection
inline constexpr QColor primaryPale{0xE8, 0xEA, 0xF6};   // indigo 50: hover
inline constexpr QColor onPrimary{0xFF, 0xFF, 0xFF};
inline constexpr QColor window{0xF5, 0xF6, 0xFA};
inline constexpr QColor surface{0xFF, 0xFF, 0xFF};
inline constexpr QColor text{0x21, 0x21, 0x21};
inline constexpr QColor secondaryText{0x75, 0x75, 0x75};
inline constexpr QColor hint{0x9E, 0x9E, 0x9E};
inline constexpr QColor divider{0xE0, 0xE0, 0xE0};
inline constexpr QColor outline{0x9E, 0x9E, 0x9E};       // input borders
inline constexpr QColor disabledFill{0xEE, 0xEE, 0xEE};  // light grey ground
inline constexpr QColor error{0xD3, 0x2F, 0x2F};
inline constexpr QColor success{0x38, 0x8E, 0x3C};
inline constexpr QColor info{0x19, 0x76, 0xD2};
inline constexpr QColor warning{0xF5, 0x7C, 0x00};
inline constexpr QColor branch{0x7B, 0x1F, 0xA2};     // purple 700: open and close a tree branch
inline constexpr QColor highlight{0xBB, 0xDE, 0xFB};  // light blue: the chosen menu entry
inline constexpr QColor link{0x19, 0x76, 0xD2};       // blue 700: text links
inline constexpr QColor scrim{0x00, 0x00, 0x00, 90};  // dims the window behind a drawer

// Rows of the browse tables.
inline constexpr QColor rowSelected{0xE3, 0xF2, 0xFD};  // blue 50: the selected row
inline constexpr QColor rowStripe{0xFA, 0xFA, 0xFA};    // grey 50: every other row
}  // namespace AppColors

// Text sizes in device-independent pixels, so that a 4K screen at 200 %
// scaling draws them as sharp as a 1366x768 laptop at 100 %.
namespace AppSizes {
inline constexpr int body = 14;
inline constexpr int small = 12;
inline constexpr int button = 16;
inline constexpr int title = 18;
inline constexpr int cornerRadius = 6;
}  // namespace AppSizes

enum class FontAwesomeStyle { Solid, Regular, Brands };

// Sets the look once for the whole application: Fusion, the indigo palette,
// Vazirmatn as the UI font, right to left. Loads the bundled fonts the first
// time it runs.
void applyAppStyle(QApplication& app);

// The UI font (Vazirmatn) at a pixel size and weight.
QFont appFont(int pixelSize = AppSizes::body, QFont::Weight weight = QFont::Normal);

// Font Awesome as bundled; codes are the Unicode points of the icon names.
QFont fontAwesomeFont(FontAwesomeStyle style, int pixelSize);
QIcon fontAwesomeIcon(char32_t codePoint, const QColor& color = AppColors::text,
                      FontAwesomeStyle style = FontAwesomeStyle::Solid);

// One of the bundled Material icons (":/icons/<name>.svg") drawn in a colour.
QIcon materialIcon(const QString& name, const QColor& color = AppColors::secondaryText);
