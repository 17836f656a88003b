// Every shared control on one window, filled with sample values, so that a
// person can look at them. With --shot <file.png> it saves a picture of
// itself and quits.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/dashboard/dashboard_texts.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/custom_dropdown.h"
#include "components/widgets/labele_attached_textbox.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/month_chart.h"
#include "components/widgets/number_textfield.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_date_picker.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "components/widgets/section_card.h"
#include "gallery_texts.h"
#include "repository/extension_methods.h"

using namespace GalleryTexts;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    applyAppStyle(app);
    const QStringList args = app.arguments();
    const qsizetype shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shot = shotAt >= 0 && shotAt + 1 < args.size() ? args[shotAt + 1] : QString();

    QWidget window;
    window.setWindowTitle(QStringLiteral("kez_acc widgets"));
    auto* columns = new QHBoxLayout(&window);
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(24);

    // Right column (first in reading order): the inputs.
    auto* inputs = new QVBoxLayout;
    inputs->setSpacing(10);
    columns->addLayout(inputs, 3);

    auto* name = new LabeledTextBox(groupName);
    name->setText(levelHint);
    inputs->addWidget(name);

    auto* row = new QHBoxLayout;
    auto* code = new LabeledTextBox(voucherCode, {.numbersOnly = true});
    code->setText(QStringLiteral("1024"));
    row->addWidget(code, 1);
    QList<NameValue> items;
    for (const auto& [text, value] : levels) items.append({text, value});
    auto* dropdown = new LabeledDropdown(level, items, levelHint);
    dropdown->setText(QStringLiteral("2"));
    row->addWidget(dropdown, 1);
    inputs->addLayout(row);

    auto* attached = new LabeleAttachedTextbox(QStringLiteral("11"), fullCode);
    attached->setText(QStringLiteral("05"));
    inputs->addWidget(attached);

    auto* money = new QHBoxLayout;
    auto* debitField = new CommaNumberTextField(debit);
    debitField->setText(QStringLiteral("1234567"));
    auto* creditField = new CommaNumberTextField(credit);
    money->addWidget(debitField, 1);
    money->addWidget(creditField, 1);
    inputs->addLayout(money);

    auto* dates = new QHBoxLayout;
    PersianDateController fromController;
    PersianDateController toController;
    fromController.setJalaliDate(JalaliDate{1403, 1, 5});
    dates->addWidget(new PersianDateField(fromDate, &fromController), 1);
    dates->addWidget(new PersianDateField(toDate, &toController), 1);
    inputs->addLayout(dates);

    auto* notes = new LabeledTextBox(description, {.minLines = 2});
    notes->setText(groupName + QLatin1Char('\n') + levelHint);
    inputs->addWidget(notes);

    auto* status = new CustomDropdown(voucherState, {certified, all}, choose);
    status->setText(QStringLiteral("0"));
    inputs->addWidget(status);

    auto* cardBody = new QWidget;
    auto* cardLayout = new QHBoxLayout(cardBody);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto* parentCode = new LabeledTextBox(fullCode, {.maxLines = 1});
    parentCode->setText(QStringLiteral("11/05/003"));
    cardLayout->addWidget(parentCode, 1);
    cardLayout->addWidget(new CustomButton(QString(), fontAwesomeIcon(0xf002), AppColors::onPrimary,
                                           AppColors::primary));  // magnifying glass
    inputs->addWidget(new SectionCard(section, cardBody));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(
        new CustomButton(save, fontAwesomeIcon(0xf0c7), AppColors::onPrimary, AppColors::primary));
    buttons->addWidget(
        new CustomButton(search, fontAwesomeIcon(0xf002), AppColors::onPrimary, AppColors::success));
    buttons->addWidget(
        new CustomButton(QString(), fontAwesomeIcon(0xf1f8), AppColors::onPrimary, AppColors::error));
    auto* disabled =
        new CustomButton(save, fontAwesomeIcon(0xf0c7), AppColors::onPrimary, AppColors::primary);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    inputs->addLayout(buttons);
    inputs->addStretch(1);

    // Left column: the picker, opened on Esfand of a leap year, its window
    // frame dropped so that it sits in the gallery.
    auto* pickerColumn = new QVBoxLayout;
    auto* picker = new PersianDatePickerDialog(JalaliDate{1403, 12, 12}, JalaliDate{1403, 12, 3},
                                               JalaliDate{1403, 12, 27});
    picker->setWindowFlags(Qt::Widget);
    pickerColumn->addWidget(picker);
    // The month chart: a book's twelve months, a loss in one, the balance
    // line up to the marked month.
    MonthChartData months;
    const qint64 income[] = {420, 380, 510, 0, 610, 720, 300, 0, 0, 0, 0, 0};
    const qint64 expense[] = {300, 410, 260, 90, 380, 500, -40, 0, 0, 0, 0, 0};
    qint64 balance = 1500;
    for (int m = 0; m < 12; ++m) {
        months.labels << jalaliMonthName(m + 1);
        months.first << income[m] * 1'000'000;
        months.second << expense[m] * 1'000'000;
        balance += income[m] - expense[m];
        months.line << (m <= 6 ? std::optional<qint64>(balance * 1'000'000) : std::nullopt);
    }
    months.marked = 6;
    months.firstName = QString::fromUtf16(DashboardTexts::income);
    months.secondName = QString::fromUtf16(DashboardTexts::expense);
    months.lineName = QString::fromUtf16(DashboardTexts::cashLine);
    months.markedName = QString::fromUtf16(DashboardTexts::currentMonth);
    auto* chart = new MonthChart;
    chart->setData(months);
    chart->setMinimumSize(480, 300);
    pickerColumn->addWidget(chart);
    pickerColumn->addStretch(1);
    columns->addLayout(pickerColumn, 0);

    window.resize(1200, 760);
    window.show();
    if (!shot.isEmpty()) {
        // Past the picker's opening animation.
        QTimer::singleShot(600, &window, [&] {
            const bool saved = window.grab().save(shot);
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
