/*
 * Draws right-to-left pages of Pango text on a Cairo context taken from a PageTarget: a PDF
 * surface, or an image surface whose pages go to a sink as QImages. RtlPageDocument keeps a cursor
 * y_ down the page. Each item shapes its layouts through a cache and asks ensureRoom for its
 * height; ensureRoom may draw the table footer, close the page and start a new one with the
 * headers. The item then draws and moves y_ down. Header callbacks run with drawingHeader_ set,
 * and cell borders are gathered per page and stroked in one path when the page closes.
 */
#include "reports/rtl_page_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "reports/report_fonts.h"

using namespace Qt::StringLiterals;

namespace {

QString cairoText(cairo_status_t status) {
    return QString::fromUtf8(cairo_status_to_string(status));
}

class PdfFileTarget final : public PageTarget {
public:
    PdfFileTarget(const QString& path, PageSize size) : PageTarget(size), path_(path) {
        const QByteArray name = QFile::encodeName(path);
        surface_ = cairo_pdf_surface_create(name.constData(), size.width, size.height);
        cr_ = cairo_create(surface_);
        // Cairo reports a failed create through the surface's status rather than a null pointer,
        // so the status is read after the context exists.
        if (const auto status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS)
            throw ReportError(u"cannot create the PDF file %1: %2"_s.arg(path, cairoText(status)));
    }
    ~PdfFileTarget() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_t* context() override { return cr_; }
    void endPage() override { cairo_show_page(cr_); }
    void finish() override {
        cairo_surface_finish(surface_);
        // The context's error is preferred because it stops later drawing. Otherwise the surface's
        // status after finishing tells whether the file was written.
        const auto status =
            cairo_status(cr_) != CAIRO_STATUS_SUCCESS ? cairo_status(cr_) : cairo_surface_status(surface_);
        if (status != CAIRO_STATUS_SUCCESS)
            throw ReportError(u"cannot write the PDF file %1: %2"_s.arg(path_, cairoText(status)));
    }

private:
    QString path_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

class ImagePageTarget final : public PageTarget {
public:
    ImagePageTarget(double dpi, std::function<void(const QImage&)> sink, PageSize size)
        : PageTarget(size), sink_(std::move(sink)) {
        // Sizes are in points, 72 to the inch. At 150 dpi, an upright A4 width of 595.28 points
        // gives lround(1240.17), which is 1240 pixels.
        const double scale = dpi / 72.0;
        surface_ =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(size.width * scale)),
                                       static_cast<int>(std::lround(size.height * scale)));
        cr_ = cairo_create(surface_);
        if (const auto status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS)
            throw ReportError(u"cannot draw a page: %1"_s.arg(cairoText(status)));
        // After this scale, all drawing uses points, the same units as on the PDF target.
        cairo_scale(cr_, scale, scale);
        // A new image surface starts zeroed, which is black in RGB24, so the first page is painted
        // white before any drawing.
        clear();
    }
    ~ImagePageTarget() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_t* context() override { return cr_; }
    void endPage() override {
        cairo_surface_flush(surface_);
        // The QImage wraps the surface's memory without copying it. The sink must therefore copy
        // anything it keeps before clear() repaints the surface. RGB24 and Format_RGB32 share the
        // same 32-bit pixel layout.
        const QImage page(cairo_image_surface_get_data(surface_), cairo_image_surface_get_width(surface_),
                          cairo_image_surface_get_height(surface_), cairo_image_surface_get_stride(surface_),
                          QImage::Format_RGB32);
        sink_(page);
        clear();
    }
    void finish() override {
        if (const auto status = cairo_status(cr_); status != CAIRO_STATUS_SUCCESS)
            throw ReportError(u"cannot draw a page: %1"_s.arg(cairoText(status)));
    }

private:
    void clear() {
        cairo_save(cr_);
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_mark_dirty(surface_);
    }
    std::function<void(const QImage&)> sink_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Line width, in points, of every cell border.
constexpr double kBorder = 0.5;

}  // namespace

std::unique_ptr<PageTarget> pdfFileTarget(const QString& path, PageSize size) {
    return std::make_unique<PdfFileTarget>(path, size);
}

std::unique_ptr<PageTarget> imagePageTarget(double dpi, std::function<void(const QImage&)> sink,
                                            PageSize size) {
    return std::make_unique<ImagePageTarget>(dpi, std::move(sink), size);
}

// size_ is initialised from target_, which works only because target_ is declared before size_ in
// the class.
RtlPageDocument::RtlPageDocument(std::unique_ptr<PageTarget> target)
    : target_(std::move(target)), size_(target_->size()) {
    PangoFontMap* map = ReportFonts::newFontMap();
    pango_ = pango_font_map_create_context(map);
    // The context holds its own reference to the font map, so this reference can be released at
    // once.
    g_object_unref(map);
    pango_cairo_context_set_resolution(pango_, 72.0);  // one point is one unit of the page
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics: the same layout on the PDF and on a printer's page.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_, options);
    cairo_font_options_destroy(options);
    // Together with auto-dir turned off in prepare, this lays out every paragraph right to left.
    pango_context_set_base_dir(pango_, PANGO_DIRECTION_RTL);
}

RtlPageDocument::~RtlPageDocument() {
    clearShaped();
    for (auto& [key, desc] : fonts_) pango_font_description_free(desc);
    g_object_unref(pango_);
}

void RtlPageDocument::setPageHeader(std::function<void(RtlPageDocument&)> header) {
    header_ = std::move(header);
}

void RtlPageDocument::setTableHeader(std::function<void(RtlPageDocument&)> tableHeader) {
    tableHeader_ = std::move(tableHeader);
}

PangoFontDescription* RtlPageDocument::font(TextStyle style) {
    // The key packs the size in tenths of a point with a bold bit. 12-point bold gives 120*2+1 =
    // 241, and 7-point regular gives 140. Sizes that round to the same tenth share one
    // description.
    const int key = static_cast<int>(std::lround(style.size * 10)) * 2 + (style.bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, ReportFonts::family);
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Pango sizes count PANGO_SCALE units per point, so 7 points becomes 7*1024 = 7168.
    pango_font_description_set_size(desc, static_cast<int>(std::lround(style.size * PANGO_SCALE)));
    fonts_.emplace(key, desc);
    return desc;
}

PangoLayout* RtlPageDocument::prepare(PangoLayout* layout, const QString& text, TextStyle style,
                                      double width) {
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_font_description(layout, font(style));
    pango_layout_set_auto_dir(layout, FALSE);  // every paragraph right to left, digits alone too
    pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // A width of zero or less turns wrapping off (-1). Otherwise lines break at words, or inside a
    // word that alone is too wide.
    pango_layout_set_width(layout, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
    pango_layout_set_text(layout, utf8.constData(), static_cast<int>(utf8.size()));
    return layout;
}

PangoLayout* RtlPageDocument::shaped(const QString& text, TextStyle style, double width) {
    // Account codes and names, zero amounts and titles come back row after
    // row: each is shaped once while it stays in the cache.
    const QString key = text + QChar(u'\x1f') + QString::number(style.size) + (style.bold ? u'b' : u'r') +
                        QString::number(width);
    // The key joins the text, a unit-separator character, the size, a b/r bold flag and the width.
    // The same text at another width is therefore shaped anew. value() returns null for a miss.
    if (PangoLayout* found = shaped_.value(key)) return found;
    PangoLayout* layout = prepare(pango_layout_new(pango_), text, style, width);
    shaped_.insert(key, layout);
    return layout;
}

void RtlPageDocument::clearShaped() {
    for (PangoLayout* layout : std::as_const(shaped_)) g_object_unref(layout);
    shaped_.clear();
}

// Called at the start of each item, before its layouts are fetched. Once the cache holds more than
// kShapedLimit layouts it is emptied and every layout is unreffed. No layout pointer fetched
// before this call may be used after it.
void RtlPageDocument::beginItem() {
    // Only between items: a row's layouts stay alive while a page break draws the header.
    if (!drawingHeader_ && shaped_.size() > kShapedLimit) clearShaped();
}

namespace {
// Logical extents include the line spacing. They are in Pango units, so dividing by PANGO_SCALE
// gives points.
double heightOf(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.height) / PANGO_SCALE;
}
double widthOf(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}
}  // namespace

// The layout's top-left corner goes at (x, y). Right alignment happens inside the layout's own
// width.
void RtlPageDocument::draw(PangoLayout* layout, double x, double y) {
    cairo_t* cr = target_->context();
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

// The paragraph wraps at the width between the margins and is placed from the left margin. Its
// right alignment brings the text to the right margin.
void RtlPageDocument::text(const QString& text, TextStyle style) {
    const double width = contentWidth();
    beginItem();
    PangoLayout* layout = shaped(text, style, width);
    const double height = heightOf(layout);
    // ensureRoom may start a new page and reset y_, so the draw reads y_ only after it.
    ensureRoom(height);
    draw(layout, margin, y_);
    y_ += height;
}

void RtlPageDocument::gap(double points) {
    // The first page is opened if needed, so a gap at the start falls after the page header. A gap
    // never breaks a page.
    if (!pageOpen_) startPage();
    y_ += points;
}

void RtlPageDocument::tableRow(const QList<TableColumn>& columns, const QStringList& cells, TextStyle style,
                               double padX, double padY) {
    beginItem();
    double rowHeight = 0;
    std::vector<PangoLayout*> layouts;
    layouts.reserve(static_cast<std::size_t>(columns.size()));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Missing cells become empty strings, leaving the leftmost columns blank. Cells beyond the
        // column count are ignored.
        const QString cell = i < cells.size() ? cells[i] : QString();
        // The text wraps at the column width minus padding on both sides: a 100-point column with
        // padX 3 wraps at 94.
        layouts.push_back(shaped(cell, style, columns[i].width - 2 * padX));
        rowHeight = std::max(rowHeight, heightOf(layouts.back()));
    }
    rowHeight += 2 * padY;
    // The flag is saved because starting a new page sets it and then clears it. Restoring it keeps
    // a row drawn from inside a header callback marked as header work.
    const bool header = drawingHeader_;
    ensureRoom(rowHeight);
    // A page break drew the header with the other pool: this row's layouts
    // are as measured.
    drawingHeader_ = header;
    // Columns are laid from the right margin leftwards. On upright A4 with widths 100 and 200, the
    // first spans 475.28 to 575.28 and the second 275.28 to 475.28.
    double right = pageWidth() - margin;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const double left = right - columns[i].width;
        // The rectangle is only recorded here; strokeBorders draws it when the page closes.
        borders_.push_back({left, y_, columns[i].width, rowHeight});
        draw(layouts[static_cast<std::size_t>(i)], left + padX, y_ + padY);
        right = left;
    }
    y_ += rowHeight;
}

void RtlPageDocument::endRow(const QStringList& texts, TextStyle style, double spacing) {
    beginItem();
    std::vector<double> widths;
    std::vector<PangoLayout*> layouts;
    double height = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Shaped with no width, so each text stays on one line and its natural width sets where
        // the next one starts.
        PangoLayout* layout = shaped(texts[i], style, -1);
        layouts.push_back(layout);
        widths.push_back(widthOf(layout));
        height = std::max(height, heightOf(layout));
    }
    const bool header = drawingHeader_;
    ensureRoom(height);
    drawingHeader_ = header;
    double x = margin;
    // Drawing runs from the last text to the first, starting at the left margin, so the first text
    // ends up rightmost. With widths 50 and 30 and spacing 10, the last text is drawn at x 20 and
    // the first at 60.
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        draw(layouts[static_cast<std::size_t>(i)], x, y_);
        x += widths[static_cast<std::size_t>(i)] + spacing;
    }
    y_ += height;
}

void RtlPageDocument::beginTable() {
    inTable_ = true;
    // A new page draws the table's header itself.
    if (!pageOpen_) {
        startPage();
        return;
    }
    // With no table header set, beginTable only marks the table as open, which still turns on the
    // footer reserve.
    if (!tableHeader_) return;
    drawingHeader_ = true;
    tableHeader_(*this);
    drawingHeader_ = false;
}

void RtlPageDocument::endTable() {
    // After this, remaining() no longer holds back the footer's room, and page breaks draw neither
    // the table header nor the footer.
    inTable_ = false;
}

double RtlPageDocument::remaining() const {
    // Example: on upright A4 at y_ 500, inside a table with a 15-point footer reserve, 841.89 - 20
    // - 500 - 15 = 306.89 points remain.
    return pageHeight() - margin - y_ - (inTable_ && tableFooter_ ? footerReserve_ : 0);
}

void RtlPageDocument::ensureRoom(double height) {
    // The first item opens the first page and is drawn there, whatever its height.
    if (!pageOpen_) {
        startPage();
        return;
    }
    // Header and footer callbacks never break the page. A row taller than a whole page is drawn on
    // the new page after one break, with no further breaks.
    if (drawingHeader_ || height <= remaining()) return;
    // The footer draws into the room that remaining() held back for it.
    if (inTable_ && tableFooter_) {
        drawingHeader_ = true;
        tableFooter_(*this);
        drawingHeader_ = false;
    }
    closePage();
    startPage();
}

void RtlPageDocument::setTableFooter(double reserve, std::function<void(RtlPageDocument&)> tableFooter) {
    footerReserve_ = reserve;
    tableFooter_ = std::move(tableFooter);
}

double RtlPageDocument::tableRowHeight(const QList<TableColumn>& columns, const QStringList& cells,
                                       TextStyle style, double padX, double padY) {
    // Shapes through the same cache as tableRow, so measuring the cells and then drawing them
    // shapes each text once. beginItem is not called, so measuring never clears the cache.
    double rowHeight = 0;
    for (qsizetype i = 0; i < columns.size(); ++i)
        rowHeight = std::max(rowHeight, heightOf(shaped(i < cells.size() ? cells[i] : QString(), style,
                                                        columns[i].width - 2 * padX)));
    return rowHeight + 2 * padY;
}

void RtlPageDocument::startPage() {
    // pages_ counts the pages started; pageCount returns it.
    ++pages_;
    pageOpen_ = true;
    y_ = margin;
    // Headers run with drawingHeader_ set, so their own items neither break the page nor clear the
    // layout cache.
    drawingHeader_ = true;
    if (header_) header_(*this);
    if (inTable_ && tableHeader_) tableHeader_(*this);
    drawingHeader_ = false;
}

void RtlPageDocument::strokeBorders() {
    if (borders_.empty()) return;
    // One path for the page's cell borders: a stroke of its own for each cell
    // took the PDF surface about as long to write as all the text.
    cairo_t* cr = target_->context();
    cairo_new_path(cr);
    for (const auto& [x, y, width, height] : borders_) cairo_rectangle(cr, x, y, width, height);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, kBorder);
    cairo_stroke(cr);
    borders_.clear();
}

void RtlPageDocument::closePage() {
    // Borders are stroked before endPage, so they land on the page being ended, over its text.
    strokeBorders();
    target_->endPage();
    pageOpen_ = false;
}

void RtlPageDocument::finish() {
    // A second call does nothing, so the target is finished only once.
    if (finished_) return;
    finished_ = true;
    // A document with nothing drawn still gets one page, with its header.
    if (!pageOpen_) startPage();
    closePage();
    target_->finish();
}
