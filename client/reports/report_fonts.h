#pragma once

// The bundled Vazirmatn, registered with a fontconfig configuration of our own
// (never installed for the system) and offered to Pango through a font map
// that sees only it.

#include <QString>

typedef struct _PangoFontMap PangoFontMap;

namespace ReportFonts {
inline constexpr const char* family = "Vazirmatn";
// A new font map over the bundled fonts; the caller unrefs it. Throws
// ReportError when the fonts cannot be made available.
PangoFontMap* newFontMap();
// The folder the font files are copied to from the resources.
QString fontFolder();
}  // namespace ReportFonts
