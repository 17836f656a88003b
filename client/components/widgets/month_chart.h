#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <optional>

// Two bars a month (income and expense) and a line over them (a balance at
// each month's end), drawn right to left: the first month is at the right,
// the value axis on the right with its amounts in thousands separators, the
// marked month on a pale band. A month under the pointer shows its figures.
struct MonthChartData {
    QStringList labels;                 // one a month, under its bars
    QList<qint64> first;                // the right bar of each month
    QList<qint64> second;               // the left bar
    QList<std::optional<qint64>> line;  // none: the line stops before this month
    int marked = -1;
    QString firstName;
    QString secondName;
    QString lineName;
    QString markedName;  // said in the marked month's tooltip

    friend bool operator==(const MonthChartData&, const MonthChartData&) = default;
};

class MonthChart : public QWidget {
    Q_OBJECT
public:
    explicit MonthChart(QWidget* parent = nullptr);

    void setData(MonthChartData data);
    const MonthChartData& data() const { return data_; }

    // The value axis: round steps from `low` to `high` that take in every
    // value and zero.
    struct Axis {
        qint64 low = 0;
        qint64 high = 0;
        qint64 step = 0;
        QList<qint64> ticks;
    };
    static Axis axisFor(qint64 smallest, qint64 largest);

    // Where everything goes in a widget of `size` whose labels are `labelWidth` wide.
    struct Geometry {
        QRectF plot;
        Axis axis;
        QList<QRectF> cells;  // one a month, right to left
        QList<QRectF> firstBars;
        QList<QRectF> secondBars;
        QList<std::optional<QPointF>> linePoints;
        double yOf(qint64 value) const;
    };
    Geometry geometry(QSize size, double labelWidth, double labelHeight) const;
    Geometry geometry() const;

    // The text of a month's tooltip.
    QString monthText(int month) const;
    // The month under a point, -1 when none.
    int monthAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double labelWidth() const;
    MonthChartData data_;
};
