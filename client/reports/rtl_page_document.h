#pragma once

// Right-to-left A4 pages drawn with Cairo and Pango in the bundled Vazirmatn.
// The text stays text behind the glyphs (searchable, copyable), and pages are
// broken here, so that a header block can be drawn again at the top of each.

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

// A failure while building or writing a document; what() says what failed.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// A page's size in points.
struct PageSize {
    double width = 595.28;  // A4 upright
    double height = 841.89;
    static PageSize a4() { return {}; }
    static PageSize a4Landscape() { return {841.89, 595.28}; }
};

// Where the pages go: a PDF file, or page images for a printer.
class PageTarget {
public:
    explicit PageTarget(PageSize size = {}) : size_(size) {}
    virtual ~PageTarget() = default;
    PageSize size() const { return size_; }
    virtual cairo_t* context() = 0;
    virtual void endPage() = 0;
    // Completes the output; throws ReportError when it could not be written.
    virtual void finish() = 0;

private:
    PageSize size_;
};

// A PDF file written page by page as the pages end.
std::unique_ptr<PageTarget> pdfFileTarget(const QString& path, PageSize size = PageSize::a4());
// Each page rendered at `dpi` and handed to `sink` as it ends.
std::unique_ptr<PageTarget> imagePageTarget(double dpi, std::function<void(const QImage&)> sink,
                                            PageSize size = PageSize::a4());

struct TextStyle {
    double size = 12;
    bool bold = false;
};

// One table column; widths in points, counted from the right edge.
struct TableColumn {
    double width = 0;
};

class RtlPageDocument {
public:
    static constexpr double margin = 20;

    explicit RtlPageDocument(std::unique_ptr<PageTarget> target);
    ~RtlPageDocument();
    RtlPageDocument(const RtlPageDocument&) = delete;
    RtlPageDocument& operator=(const RtlPageDocument&) = delete;

    // Drawn at the top of every page, the first included, when the page starts.
    void setPageHeader(std::function<void(RtlPageDocument&)> header);
    // Drawn after the header on every page that a table continues onto.
    void setTableHeader(std::function<void(RtlPageDocument&)> tableHeader);
    // Drawn at the foot of each page a table goes on from, in the `reserve`
    // points kept free for it there (a page's sums carried to the next).
    void setTableFooter(double reserve, std::function<void(RtlPageDocument&)> tableFooter);

    // A paragraph from the right margin, wrapped to the page width.
    void text(const QString& text, TextStyle style);
    void gap(double points);
    // One bordered table row; `cells` from right to left. The row moves to a
    // new page whole when it does not fit.
    void tableRow(const QList<TableColumn>& columns, const QStringList& cells, TextStyle style, double padX,
                  double padY);
    // Texts laid side by side, ending at the left margin, in reading order
    // (the first the rightmost), `spacing` apart.
    void endRow(const QStringList& texts, TextStyle style, double spacing);
    // Starts a table: its header row is drawn now and again on each page the
    // table continues onto, until endTable().
    void beginTable();
    void endTable();

    // The page's size, and the width between the margins.
    double pageWidth() const { return size_.width; }
    double pageHeight() const { return size_.height; }
    double contentWidth() const { return size_.width - 2 * margin; }
    // The height tableRow() would give these cells.
    double tableRowHeight(const QList<TableColumn>& columns, const QStringList& cells, TextStyle style,
                          double padX, double padY);

    int pageCount() const { return pages_; }
    double remaining() const;

    // Ends the last page and writes the output.
    void finish();

private:
    PangoFontDescription* font(TextStyle style);
    PangoLayout* prepare(PangoLayout* layout, const QString& text, TextStyle style, double width);
    PangoLayout* shaped(const QString& text, TextStyle style, double width);
    void clearShaped();
    void beginItem();
    void draw(PangoLayout* layout, double x, double y);
    void ensureRoom(double height);
    void startPage();
    void closePage();
    void strokeBorders();

    std::unique_ptr<PageTarget> target_;
    PageSize size_;
    PangoContext* pango_ = nullptr;
    // Shaped texts by text, style and width, dropped when there are too many.
    QHash<QString, PangoLayout*> shaped_;
    static constexpr qsizetype kShapedLimit = 2048;
    std::map<int, PangoFontDescription*> fonts_;
    // The cell borders of the open page (x, y, width, height), stroked as the page ends.
    std::vector<std::array<double, 4>> borders_;
    std::function<void(RtlPageDocument&)> header_;
    std::function<void(RtlPageDocument&)> tableHeader_;
    std::function<void(RtlPageDocument&)> tableFooter_;
    double footerReserve_ = 0;
    double y_ = margin;
    int pages_ = 0;
    bool pageOpen_ = false;
    bool inTable_ = false;
    bool drawingHeader_ = false;
    bool finished_ = false;
};
