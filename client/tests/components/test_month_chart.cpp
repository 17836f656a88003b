// The month chart's geometry: the value axis takes in every value and zero
// in round steps, bars stand on zero (up for a gain, down for a loss) with
// heights in proportion, the first month is at the right, the line stops
// where a month has no value, and the tooltip says the month's figures.
#include <QtTest>

#include "components/widgets/month_chart.h"
#include "datamodel/text_runs.h"

using namespace Qt::StringLiterals;

class MonthChartTest : public QObject {
    Q_OBJECT

private slots:
    void axisTicks_data();
    void axisTicks();
    void barHeights_data();
    void barHeights();
    void monthsRunRightToLeftAndTheLineStops();
    void tooltipSaysTheMonth();
};

void MonthChartTest::axisTicks_data() {
    QTest::addColumn<qint64>("smallest");
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<QList<qint64>>("ticks");
    QTest::newRow("nothing") << qint64(0) << qint64(0) << QList<qint64>{0, 1};
    QTest::newRow("up to 1,000") << qint64(0) << qint64(1000) << QList<qint64>{0, 250, 500, 750, 1000};
    QTest::newRow("up to 1,600") << qint64(0) << qint64(1600) << QList<qint64>{0, 500, 1000, 1500, 2000};
    QTest::newRow("a loss below zero") << qint64(-700) << qint64(500) << QList<qint64>{-1000, -500, 0, 500};
    QTest::newRow("only below zero") << qint64(-90) << qint64(-10) << QList<qint64>{-100, -75, -50, -25, 0};
    QTest::newRow("billions of rials")
        << qint64(0) << qint64(7'300'000'000)
        << QList<qint64>{0, 2'000'000'000, 4'000'000'000, 6'000'000'000, 8'000'000'000};
}

void MonthChartTest::axisTicks() {
    QFETCH(qint64, smallest);
    QFETCH(qint64, largest);
    QFETCH(QList<qint64>, ticks);
    const auto axis = MonthChart::axisFor(smallest, largest);
    QCOMPARE(axis.ticks, ticks);
    QVERIFY(axis.low <= std::min<qint64>(0, smallest));
    QVERIFY(axis.high >= std::max<qint64>(0, largest));
}

void MonthChartTest::barHeights_data() {
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<double>("firstHeight");  // as a share of the plot's height
    QTest::addColumn<double>("secondHeight");
    QTest::addColumn<bool>("secondBelowZero");
    // The axis runs 0 to 1,000 for the first two rows.
    QTest::newRow("income over expense") << qint64(1000) << qint64(250) << 1.0 << 0.25 << false;
    QTest::newRow("a month without vouchers") << qint64(0) << qint64(0) << 0.0 << 0.0 << false;
    // -500..500: zero in the middle; a negative bar hangs from it.
    QTest::newRow("a negative expense") << qint64(500) << qint64(-500) << 0.5 << 0.5 << true;
}

void MonthChartTest::barHeights() {
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(double, firstHeight);
    QFETCH(double, secondHeight);
    QFETCH(bool, secondBelowZero);
    MonthChart chart;
    chart.setData({.labels = {u"فروردین"_s}, .first = {first}, .second = {second}, .line = {std::nullopt}});
    const auto g = chart.geometry(QSize(600, 300), 80, 20);
    const double zero = g.yOf(0);
    QCOMPARE(g.firstBars.size(), 1);
    QVERIFY(qAbs(g.firstBars[0].height() - firstHeight * g.plot.height()) < 0.01);
    QVERIFY(qAbs(g.secondBars[0].height() - secondHeight * g.plot.height()) < 0.01);
    QVERIFY(qAbs(g.firstBars[0].bottom() - zero) < 0.01);  // stands on zero
    if (secondBelowZero)
        QVERIFY(qAbs(g.secondBars[0].top() - zero) < 0.01);
    else
        QVERIFY(qAbs(g.secondBars[0].bottom() - zero) < 0.01);
    // Both bars inside the plot and inside the month's slot.
    QVERIFY(g.cells[0].contains(g.firstBars[0].center()) || g.firstBars[0].height() == 0);
    QVERIFY(g.firstBars[0].left() >= g.secondBars[0].right());  // the first bar is the right one
}

void MonthChartTest::monthsRunRightToLeftAndTheLineStops() {
    MonthChart chart;
    chart.setData({.labels = {u"فروردین"_s, u"اردیبهشت"_s, u"خرداد"_s},
                   .first = {100, 200, 0},
                   .second = {50, 0, 0},
                   .line = {1000, 1200, std::nullopt}});
    const auto g = chart.geometry(QSize(900, 300), 80, 20);
    QCOMPARE(g.cells.size(), 3);
    QVERIFY(g.cells[0].left() > g.cells[1].left());
    QVERIFY(g.cells[1].left() > g.cells[2].left());
    QVERIFY(qAbs(g.cells[0].right() - g.plot.right()) < 0.01);
    // The amounts are right of the plot: the plot ends before the labels.
    QVERIFY(g.plot.right() <= 900 - 80);
    QVERIFY(g.linePoints[0] && g.linePoints[1]);
    QVERIFY(!g.linePoints[2]);
    QVERIFY(g.linePoints[1]->y() < g.linePoints[0]->y());  // 1,200 is higher than 1,000
    QCOMPARE(g.axis.high, qint64(1500));
}

void MonthChartTest::tooltipSaysTheMonth() {
    MonthChart chart;
    chart.resize(900, 300);
    chart.setData({.labels = {u"فروردین"_s, u"اردیبهشت"_s},
                   .first = {1234567, 0},
                   .second = {1000, 0},
                   .line = {5000, std::nullopt},
                   .marked = 0,
                   .firstName = u"درآمد"_s,
                   .secondName = u"هزینه"_s,
                   .lineName = u"مانده"_s,
                   .markedName = u"ماه جاری"_s});
    const QString first = chart.monthText(0);
    QVERIFY2(first.contains(u"1,234,567"_s), qPrintable(first));
    QVERIFY(first.contains(u"ماه جاری"_s));
    QVERIFY(first.contains(u"مانده: "_s + leftToRightRun(u"5,000"_s)));
    QVERIFY(!chart.monthText(1).contains(u"مانده"_s));
    // The month under the pointer: the right half is the first month.
    const auto g = chart.geometry();
    QCOMPARE(chart.monthAt(g.cells[0].center()), 0);
    QCOMPARE(chart.monthAt(g.cells[1].center()), 1);
    QCOMPARE(chart.monthAt(QPointF(g.plot.right() + 40, g.plot.center().y())), -1);
}

QTEST_MAIN(MonthChartTest)
#include "test_month_chart.moc"
