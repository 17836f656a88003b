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

// Where the pages go: a PDF file, or page images for a printer.
class PageTarget {
public:
    virtual ~PageTarget() = default;
    virtual cairo_t* context() = 0;
    virtual void endPage() = 0;
    // Completes the output; throws ReportError when it could not be written.
    virtual void finish() = 0;
};

// A4 PDF file written page by page as the pages end.
std::unique_ptr<PageTarget> pdfFileTarget(const QString& path);
// Each page rendered at `dpi` and handed to `sink` as it ends.
std::unique_ptr<PageTarget> imagePageTarget(double dpi, std::function<void(const QImage&)> sink);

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
    static constexpr double pageWidth = 595.28;
    static constexpr double pageHeight = 841.89;
    static constexpr double margin = 20;

    explicit RtlPageDocument(std::unique_ptr<PageTarget> target);
    ~RtlPageDocument();
    RtlPageDocument(const RtlPageDocument&) = delete;
    RtlPageDocument& operator=(const RtlPageDocument&) = delete;

    // Drawn at the top of every page, the first included, when the page starts.
    void setPageHeader(std::function<void(RtlPageDocument&)> header);
    // Drawn after the header on every page that a table continues onto.
    void setTableHeader(std::function<void(RtlPageDocument&)> tableHeader);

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

    std::unique_ptr<PageTarget> target_;
    PangoContext* pango_ = nullptr;
    // Shaped texts by text, style and width, dropped when there are too many.
    QHash<QString, PangoLayout*> shaped_;
    static constexpr qsizetype kShapedLimit = 2048;
    std::map<int, PangoFontDescription*> fonts_;
    std::function<void(RtlPageDocument&)> header_;
    std::function<void(RtlPageDocument&)> tableHeader_;
    double y_ = margin;
    int pages_ = 0;
    bool pageOpen_ = false;
    bool inTable_ = false;
    bool drawingHeader_ = false;
    bool finished_ = false;
};
