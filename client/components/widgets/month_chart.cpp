#include "components/widgets/month_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "app_style.h"
#include "datamodel/text_runs.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kMargin = 8;
constexpr double kLegendHeight = 24;
constexpr int kTicksWanted = 5;

QColor firstColor() {
    return AppColors::success;
}
QColor secondColor() {
    return AppColors::error;
}
QColor lineColor() {
    return AppColors::primary;
}

// An amount with its sign on its left inside a right-to-left line.
QString amountText(qint64 value) {
    return leftToRightRun(toCommaSeparated(value));
}

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least `raw`.
qint64 roundStep(double raw) {
    if (raw <= 1) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        const double step = factor * power;
        if (step >= raw && std::floor(step) == step) return static_cast<qint64>(step);
    }
    return static_cast<qint64>(10 * power);
}

}  // namespace

MonthChart::MonthChart(QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setMouseTracking(true);
    setFont(appFont(AppSizes::small));
}

void MonthChart::setData(MonthChartData data) {
    if (data == data_) return;
    data_ = std::move(data);
    updateGeometry();
    update();
}

MonthChart::Axis MonthChart::axisFor(qint64 smallest, qint64 largest) {
    Axis axis;
    const qint64 low = std::min<qint64>(0, smallest);
    const qint64 high = std::max<qint64>(0, largest);
    const double span = static_cast<double>(high) - static_cast<double>(low);
    axis.step = roundStep(span / (kTicksWanted - 1));
    axis.low = static_cast<qint64>(std::floor(static_cast<double>(low) / axis.step)) * axis.step;
    axis.high = static_cast<qint64>(std::ceil(static_cast<double>(high) / axis.step)) * axis.step;
    if (axis.high == axis.low) axis.high = axis.low + axis.step;
    for (qint64 tick = axis.low; tick <= axis.high; tick += axis.step) axis.ticks.append(tick);
    return axis;
}

double MonthChart::Geometry::yOf(qint64 value) const {
    const double span = static_cast<double>(axis.high - axis.low);
    return plot.bottom() - (static_cast<double>(value - axis.low) / span) * plot.height();
}

MonthChart::Geometry MonthChart::geometry(QSize size, double labelWidth, double labelHeight) const {
    Geometry g;
    const qsizetype months = data_.labels.size();
    qint64 smallest = 0, largest = 0;
    for (qsizetype i = 0; i < months; ++i) {
        for (const qint64 v :
             {data_.first.value(i), data_.second.value(i), data_.line.value(i).value_or(0)}) {
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
    }
    g.axis = axisFor(smallest, largest);
    // The amounts on the right, the month names below, the legend on top.
    g.plot = QRectF(kMargin, kMargin + kLegendHeight, size.width() - labelWidth - 3 * kMargin,
                    size.height() - kLegendHeight - labelHeight - 3 * kMargin);
    if (g.plot.width() < 1 || g.plot.height() < 1 || months == 0) return g;
    const double slot = g.plot.width() / static_cast<double>(months);
    const double bar = std::min(slot * 0.32, 28.0);
    const double zero = g.yOf(0);
    for (qsizetype i = 0; i < months; ++i) {
        const double right = g.plot.right() - static_cast<double>(i) * slot;
        const QRectF cell(right - slot, g.plot.top(), slot, g.plot.height());
        g.cells.append(cell);
        const double middle = cell.center().x();
        const auto barOf = [&](double left, qint64 value) {
            const double y = g.yOf(value);
            return QRectF(QPointF(left, std::min(y, zero)), QPointF(left + bar, std::max(y, zero)));
        };
        g.firstBars.append(barOf(middle + 1, data_.first.value(i)));
        g.secondBars.append(barOf(middle - 1 - bar, data_.second.value(i)));
        const auto value = data_.line.value(i);
        g.linePoints.append(value ? std::optional<QPointF>(QPointF(middle, g.yOf(*value))) : std::nullopt);
    }
    return g;
}

double MonthChart::labelWidth() const {
    const QFontMetricsF metrics(font());
    double widest = 0;
    const Axis axis = geometry(size(), 0, 0).axis;
    for (const qint64 tick : axis.ticks)
        widest = std::max(widest, metrics.horizontalAdvance(amountText(tick)));
    return widest;
}

MonthChart::Geometry MonthChart::geometry() const {
    return geometry(size(), labelWidth(), QFontMetricsF(font()).height());
}

QString MonthChart::monthText(int month) const {
    if (month < 0 || month >= data_.labels.size()) return {};
    QString text = data_.labels[month];
    if (month == data_.marked && !data_.markedName.isEmpty()) text += u" ("_s + data_.markedName + u")"_s;
    text += u"\n"_s + data_.firstName + u": "_s + amountText(data_.first.value(month));
    text += u"\n"_s + data_.secondName + u": "_s + amountText(data_.second.value(month));
    if (const auto value = data_.line.value(month))
        text += u"\n"_s + data_.lineName + u": "_s + amountText(*value);
    return text;
}

int MonthChart::monthAt(QPointF point) const {
    const Geometry g = geometry();
    for (qsizetype i = 0; i < g.cells.size(); ++i) {
        const QRectF& cell = g.cells[i];
        if (point.x() >= cell.left() && point.x() < cell.right() && point.y() >= cell.top() - kLegendHeight &&
            point.y() <= height())
            return int(i);
    }
    return -1;
}

QSize MonthChart::sizeHint() const {
    return {720, 300};
}

QSize MonthChart::minimumSizeHint() const {
    return {320, 180};
}

bool MonthChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int month = monthAt(help->pos());
        if (month < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), monthText(month), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void MonthChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppColors::surface);
    const Geometry g = geometry();
    if (g.plot.width() < 1 || g.plot.height() < 1) return;
    const QFontMetricsF metrics(font());

    if (data_.marked >= 0 && data_.marked < g.cells.size())
        painter.fillRect(g.cells[data_.marked], AppColors::primaryPale);

    // The amounts, right of the plot, and their grid lines.
    for (const qint64 tick : g.axis.ticks) {
        const double y = g.yOf(tick);
        painter.setPen(QPen(tick == 0 ? AppColors::outline : AppColors::divider, tick == 0 ? 1.2 : 1));
        painter.drawLine(QPointF(g.plot.left(), y), QPointF(g.plot.right(), y));
        painter.setPen(AppColors::secondaryText);
        const QRectF label(g.plot.right() + kMargin, y - metrics.height() / 2,
                           width() - g.plot.right() - kMargin, metrics.height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, amountText(tick));
    }

    for (qsizetype i = 0; i < g.cells.size(); ++i) {
        painter.fillRect(g.firstBars[i], firstColor());
        painter.fillRect(g.secondBars[i], secondColor());
        painter.setPen(i == data_.marked ? AppColors::text : AppColors::secondaryText);
        QFont labelFont = font();
        labelFont.setBold(i == data_.marked);
        painter.setFont(labelFont);
        const QRectF label(g.cells[i].left(), g.plot.bottom() + kMargin / 2, g.cells[i].width(),
                           metrics.height());
        painter.drawText(label, Qt::AlignCenter,
                         metrics.elidedText(data_.labels[i], Qt::ElideRight, label.width()));
        painter.setFont(font());
    }

    // The line joins the months that have a value.
    painter.setPen(QPen(lineColor(), 2));
    QPainterPath path;
    bool open = false;
    for (const auto& point : g.linePoints) {
        if (!point) {
            open = false;
            continue;
        }
        if (open) {
            path.lineTo(*point);
        } else {
            path.moveTo(*point);
            open = true;
        }
    }
    painter.drawPath(path);
    painter.setBrush(lineColor());
    for (const auto& point : g.linePoints)
        if (point) painter.drawEllipse(*point, 3, 3);

    // The legend, from the right.
    double x = width() - kMargin;
    const double y = kMargin;
    const auto key = [&](const QColor& colour, const QString& name, bool line) {
        if (name.isEmpty()) return;
        const double w = metrics.horizontalAdvance(name);
        const QRectF swatch(x - 12, y + (kLegendHeight - 12) / 2 - 4, 12, line ? 3 : 12);
        painter.fillRect(line ? swatch.translated(0, 4) : swatch, colour);
        painter.setPen(AppColors::text);
        painter.drawText(QRectF(x - 18 - w, y - 4, w, kLegendHeight), Qt::AlignVCenter | Qt::AlignRight,
                         name);
        x -= w + 34;
    };
    key(firstColor(), data_.firstName, false);
    key(secondColor(), data_.secondName, false);
    if (std::any_of(data_.line.begin(), data_.line.end(), [](const auto& v) { return v.has_value(); }))
        key(lineColor(), data_.lineName, true);
}
