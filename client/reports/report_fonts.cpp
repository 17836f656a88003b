/*
 * Makes the bundled fonts usable by Pango without installing them. copyOut writes each resource
 * font into the user's font folder, and buildConfig registers those files with a new fontconfig
 * configuration. newFontMap builds that configuration once per process, under a mutex, and gives
 * each caller a new Cairo FreeType font map bound to it. A failure at any step becomes a
 * ReportError.
 */
#include "reports/report_fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <mutex>

#include "reports/rtl_page_document.h"

using namespace Qt::StringLiterals;

namespace {

const char* const kFontFiles[] = {"Vazirmatn-Regular.ttf", "Vazirmatn-Bold.ttf"};

// Fontconfig reads fonts from files: the resource copies live in the user's
// own data folder and are rewritten only when they differ.
QString copyOut(const QString& folder, const QString& name) {
    // A ":/" path reads from Qt's compiled-in resources, so a failed open means the font is not
    // among the program's resources.
    QFile source(u":/report-fonts/"_s + name);
    if (!source.open(QIODevice::ReadOnly))
        throw ReportError(u"font %1 is missing from the program"_s.arg(name));
    const QByteArray bytes = source.readAll();
    const QString path = folder + u'/' + name;
    QFile existing(path);
    // The whole content is compared, so an up-to-date copy is not rewritten. A file that cannot be
    // opened falls through to the rewrite.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return path;
    existing.close();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so fontconfig
    // never reads a half-written font. A short write or a failed commit throws.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw ReportError(u"cannot write the font %1: %2"_s.arg(path, out.errorString()));
    return path;
}

FcConfig* buildConfig() {
    const QString folder = ReportFonts::fontFolder();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) throw ReportError(u"cannot create the folder %1"_s.arg(folder));
    FcConfig* config = FcConfigCreate();
    for (const char* name : kFontFiles) {
        const QByteArray path = QFile::encodeName(copyOut(folder, QString::fromLatin1(name)));
        // On a refusal the configuration is destroyed before throwing. newFontMap's static then
        // stays null, and a later call builds it afresh.
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.constData()))) {
            FcConfigDestroy(config);
            throw ReportError(u"fontconfig refused the font %1"_s.arg(QFile::decodeName(path)));
        }
    }
    return config;
}

}  // namespace

QString ReportFonts::fontFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/fonts"_s;
}

PangoFontMap* ReportFonts::newFontMap() {
    // One configuration for the process; each document gets its own font map,
    // since a font map is not shared between threads.
    static std::mutex mutex;
    static FcConfig* config = nullptr;
    std::lock_guard lock(mutex);
    // If buildConfig throws, config stays null and the next call tries again under the same lock.
    if (!config) config = buildConfig();
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map) throw ReportError(u"Pango has no FreeType font map"_s);
    // Every map shares the one configuration, which stays alive for the whole process.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    return map;
}
