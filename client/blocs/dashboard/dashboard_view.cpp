/*
 * Builds the dashboard screen: seven figure tiles, a month chart and a table of the latest
 * vouchers, all drawn from the dashboard bloc's state. reload sends LoadDashboard with the tenant
 * and the day; the bloc subscription hands every new state to redraw, which refills the tiles,
 * chart and table, and closes the accounts dialog or shows it the save failure. Tiles and table
 * rows turn clicks and Enter into calls of the optional Services callbacks, which open a ledger, a
 * report or a voucher. The accounts dialog lives in a QPointer, so there is only one at a time and
 * the pointer clears when the dialog deletes itself on close.
 */
#include "blocs/dashboard/dashboard_view.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/dashboard/dashboard_accounts_dialog.h"
#include "blocs/dashboard/dashboard_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/month_chart.h"
#include "datamodel/text_runs.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a DashboardTexts constant into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The amount keeps its sign on its left inside the Persian line.
QString rials(qint64 amount) {
    // The comma-separated digits are wrapped as a left-to-right run first, and the unit text is
    // appended outside that run.
    return leftToRightRun(toCommaSeparated(amount)) + t(DashboardTexts::rials);
}

// Cells can be selected but not edited, because the flags leave out ItemIsEditable; the default
// leading alignment follows the view's right-to-left direction.
QTableWidgetItem* cellItem(const QString& text,
                           Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

DashboardTile::DashboardTile(const QString& title, QWidget* parent) : QFrame(parent) {
    setObjectName(u"dashboardTile"_s);
    // Strong focus lets Tab reach the tile, which keyPressEvent needs before Enter or Space can
    // activate it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::StyledPanel);
    // The rules are keyed on the object name, so they style the frame itself and not its child
    // labels; the focus rule draws a thicker border in the primary colour to show which tile has
    // the keyboard.
    setStyleSheet(
        u"#dashboardTile { background: %1; border: 1px solid %2; border-radius: %3px; }"
        "#dashboardTile:focus { border: 2px solid %4; }"_s
            .arg(AppColors::surface.name(), AppColors::divider.name())
            .arg(AppSizes::cornerRadius)
            .arg(AppColors::primary.name()));
    setMinimumWidth(170);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
    value_ = new QLabel(this);
    value_->setFont(appFont(AppSizes::title, QFont::DemiBold));
    note_ = new QLabel(this);
    note_->setFont(appFont(AppSizes::small));
    note_->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
    note_->setWordWrap(true);
    // The three labels stack in the order title, value, note, all aligned to the leading edge.
    for (QLabel* label : {title_, value_, note_}) {
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
}

// A negative figure is drawn in the error colour; an empty note hides its label, so the tile keeps
// no blank line for it.
void DashboardTile::setFigure(const QString& value, const QString& note, bool negative) {
    value_->setText(value);
    value_->setStyleSheet(u"color: %1;"_s.arg((negative ? AppColors::error : AppColors::text).name()));
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

QString DashboardTile::title() const {
    return title_->text();
}

QString DashboardTile::value() const {
    return value_->text();
}

QString DashboardTile::note() const {
    return note_->text();
}

void DashboardTile::mouseReleaseEvent(QMouseEvent* event) {
    // Activates only when the left button is released inside the tile, so a press that is dragged
    // off the tile does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit activated();
    QFrame::mouseReleaseEvent(event);
}

void DashboardTile::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Space are taken here and go no further; every other key goes on to QFrame.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    QFrame::keyPressEvent(event);
}

DashboardView::DashboardView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // Right-to-left for the whole view: the bar, the grid columns and the lower row all run from
    // the right, so the chart column, which is added first, ends up on the right.
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);

    // The buttons, and the reason when the figures could not be read.
    auto* bar = new QHBoxLayout;
    refresh_ = new QPushButton(materialIcon(u"refresh"_s), t(DashboardTexts::refresh), this);
    choose_ = new QPushButton(materialIcon(u"settings"_s), t(DashboardTexts::chooseAccounts), this);
    progress_ = new QLabel(this);
    progress_->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
    failure_ = new QLabel(this);
    failure_->setWordWrap(true);
    failure_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    retry_ = new QPushButton(t(DashboardTexts::retry), this);
    bar->addWidget(refresh_);
    bar->addWidget(choose_);
    bar->addSpacing(12);
    bar->addWidget(failure_, 1);
    bar->addWidget(retry_);
    bar->addWidget(progress_);
    bar->addStretch(1);
    outer->addLayout(bar);
    // Refresh and retry do the same thing: both call reload.
    connect(refresh_, &QPushButton::clicked, this, &DashboardView::reload);
    connect(retry_, &QPushButton::clicked, this, &DashboardView::reload);
    connect(choose_, &QPushButton::clicked, this, [this] { openAccountsDialog(); });

    // Four tiles a row.
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // The order must match the Tile enum, because index i becomes both the Tile passed to openTile
    // and the tiles_ index redraw writes to.
    const QList<const char16_t*> titles = {DashboardTexts::cashAndBank,  DashboardTexts::receivables,
                                           DashboardTexts::payables,     DashboardTexts::monthIncome,
                                           DashboardTexts::monthExpense, DashboardTexts::result,
                                           DashboardTexts::uncertified};
    for (int i = 0; i < titles.size(); ++i) {
        auto* tile = new DashboardTile(t(titles[i]), this);
        connect(tile, &DashboardTile::activated, this, [this, i] { openTile(static_cast<Tile>(i)); });
        // Four per row: for example, tile 5 (result) goes to row 1, column 1, and the seven tiles
        // fill rows 0 and 1 as four plus three.
        grid->addWidget(tile, i / 4, i % 4);
        tiles_.append(tile);
    }
    outer->addLayout(grid);

    // The chart at the right, the latest vouchers at the left.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(10);
    auto* chartColumn = new QVBoxLayout;
    auto* chartTitle = new QLabel(t(DashboardTexts::chartTitle), this);
    chartTitle->setFont(appFont(AppSizes::body, QFont::DemiBold));
    chartColumn->addWidget(chartTitle);
    chart_ = new MonthChart(this);
    chartColumn->addWidget(chart_, 1);
    lower->addLayout(chartColumn, 3);

    auto* latestColumn = new QVBoxLayout;
    auto* latestTitle = new QLabel(t(DashboardTexts::latest), this);
    latestTitle->setFont(appFont(AppSizes::body, QFont::DemiBold));
    latestColumn->addWidget(latestTitle);
    // Five columns, in the same order as the header labels and the column numbers redraw passes to
    // setItem.
    latest_ = new QTableWidget(0, 5, this);
    latest_->setHorizontalHeaderLabels({t(DashboardTexts::number), t(DashboardTexts::date),
                                        t(DashboardTexts::description), t(DashboardTexts::total),
                                        t(DashboardTexts::state)});
    latest_->verticalHeader()->hide();
    latest_->setWordWrap(false);
    latest_->setSelectionBehavior(QAbstractItemView::SelectRows);
    latest_->setSelectionMode(QAbstractItemView::SingleSelection);
    latest_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    latest_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the description column stretches to take the spare width; the rest shrink to fit their
    // contents.
    latest_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // The filter lets eventFilter catch Return and Enter on the table and open the current row.
    latest_->installEventFilter(this);
    connect(latest_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openLatest(row); });
    latestColumn->addWidget(latest_, 1);
    lower->addLayout(latestColumn, 2);
    outer->addLayout(lower, 1);

    // Every state change redraws the view. A change in saved means a choice of accounts was
    // stored, so the open dialog is accepted; a save failure is passed to the dialog only when it
    // is non-empty and new, so later redraws do not show it again.
    services_.bloc->subscribe(this, [this](const DashboardState& previous, const DashboardState& next) {
        redraw(next);
        if (dialog_ && next.saved != previous.saved) dialog_->accept();
        if (dialog_ && !next.saveFailure.isEmpty() && next.saveFailure != previous.saveFailure)
            dialog_->showFailure(next.saveFailure);
    });
    // Another role or book: its figures.
    services_.session->subscribe(this, [this](const SessionState& previous, const SessionState& next) {
        // Reloads only while visible; a hidden view picks up the new role or year through
        // showEvent when it is next shown.
        if (isVisible() && (previous.role != next.role || previous.year != next.year)) reload();
    });
    // Draws the bloc's current state at once instead of waiting for the next change.
    redraw(services_.bloc->state());
}

// Returns 0 when the session has no tenant, and reload treats 0 as "no book chosen".
int DashboardView::tenantID() const {
    const auto tenant = services_.session->state().tenant();
    return tenant ? tenant->tenantID : 0;
}

DashboardParams DashboardView::params() const {
    DashboardParams params;
    params.tenantID = tenantID();
    // The day comes from the injected clock when one is set, otherwise from the system date, and
    // is passed on at midnight.
    const QDate today = services_.today ? services_.today() : QDate::currentDate();
    params.today = QDateTime(today, QTime(0, 0));
    return params;
}

void DashboardView::reload() {
    // Without a fiscal year or a tenant the bloc is not asked at all: the no-book text is shown in
    // the failure label, and retry is hidden because trying again cannot help. The next redraw
    // replaces that text with the state's own failure.
    if (!services_.session->state().year || tenantID() == 0) {
        failure_->setText(t(DashboardTexts::noBook));
        failure_->show();
        retry_->hide();
        return;
    }
    services_.bloc->add(LoadDashboard{params()});
}

// Each time the view is shown, the figures are read again.
void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

// A second call raises the open dialog instead of making another one. A new dialog starts with the
// accounts of the current figures, or with none when nothing has loaded yet.
DashboardAccountsDialog* DashboardView::openAccountsDialog() {
    if (dialog_) {
        dialog_->raise();
        return dialog_;
    }
    const auto& figures = services_.bloc->state().figures;
    auto* dialog = new DashboardAccountsDialog(
        {.newSearchBloc = services_.newSearchBloc,
         .tenantID = tenantID(),
         .chosen = figures ? figures->accounts : QList<std::shared_ptr<DashboardAccount>>{},
         .save =
             [this](DashboardAccountsChoice choice) {
                 // Sends the choice together with fresh params, so the bloc knows which tenant and
                 // day to read the figures for again after storing.
                 services_.bloc->add(ChooseDashboardAccounts{std::move(choice), params()});
             }},
        this);
    // With delete-on-close, the QPointer drops to null once the dialog is closed, so the next call
    // builds a fresh one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    // open() shows the dialog window-modal and returns at once, so the dialog is returned while it
    // is still open.
    dialog->open();
    return dialog;
}

void DashboardView::redraw(const DashboardState& state) {
    refresh_->setEnabled(!state.isLoading);
    progress_->setText(state.isLoading ? u"…"_s : QString());
    failure_->setText(state.failure);
    failure_->setVisible(!state.failure.isEmpty());
    retry_->setVisible(!state.failure.isEmpty());
    const auto& f = state.figures;
    // When no figures have loaded, every tile shows "-", the chart is emptied and the table has no
    // rows.
    if (!f) {
        for (DashboardTile* tile : tiles_) tile->setFigure(u"-"_s, QString());
        chart_->setData({});
        latest_->setRowCount(0);
        return;
    }
    // An amount that is absent means no account of that kind has been chosen. Otherwise the note
    // lists each chosen account as "code name", joined with the Persian comma, and a negative
    // balance is shown in red.
    const auto accountTile = [&](Tile which, const QString& kind, const std::optional<qint64>& amount) {
        QStringList names;
        for (const auto& a : f->accountsOf(kind)) names << a->fullCode + u" "_s + a->name;
        if (!amount)
            tiles_[which]->setFigure(u"-"_s, t(DashboardTexts::notChosen));
        else
            tiles_[which]->setFigure(rials(*amount), names.join(u"، "_s), *amount < 0);
    };
    accountTile(cash, u"cash"_s, f->cash);
    accountTile(receivable, u"receivable"_s, f->receivable);
    accountTile(payable, u"payable"_s, f->payable);
    const int current = f->currentMonth;
    // The member pointer picks income or expense from a DashboardMonth, so one lambda serves both
    // month tiles.
    const auto monthTile = [&](Tile which, qint64 DashboardMonth::*figure) {
        // A negative currentMonth means today falls outside the book's months, so there is no
        // month to show.
        if (current < 0) {
            tiles_[which]->setFigure(u"-"_s, t(DashboardTexts::noMonth));
            return;
        }
        // For example, current 3 shows months[3] as the value and months[2] as the note; current
        // 0, the book's first month, has no month before it and so no note.
        const QString before =
            current > 0 ? t(DashboardTexts::previousMonth) + rials((*f->months[current - 1]).*figure)
                        : QString();
        tiles_[which]->setFigure(rials((*f->months[current]).*figure), before);
    };
    monthTile(monthIncome, &DashboardMonth::income);
    monthTile(monthExpense, &DashboardMonth::expense);
    // The result tile turns red when the net figure is a loss.
    tiles_[result]->setFigure(rials(f->net), QString(), f->net < 0);
    tiles_[uncertified]->setFigure(QString::number(f->uncertified) + t(DashboardTexts::vouchersUnit),
                                   QString());

    MonthChartData data;
    // One chart point per month of the book, in the order of f->months, so the chart's indexes
    // line up with currentMonth.
    for (const auto& m : f->months) {
        data.labels << jalaliMonthName(m->month);
        data.first << m->income;
        data.second << m->expense;
        data.line << m->cash;
    }
    // The marked index is passed on as it is, including a negative one when today is outside the
    // book.
    data.marked = current;
    data.firstName = t(DashboardTexts::income);
    data.secondName = t(DashboardTexts::expense);
    data.lineName = t(DashboardTexts::cashLine);
    data.markedName = t(DashboardTexts::currentMonth);
    chart_->setData(std::move(data));

    latest_->setRowCount(int(f->latest.size()));
    for (int r = 0; r < f->latest.size(); ++r) {
        const auto& v = *f->latest[r];
        latest_->setItem(r, 0, cellItem(QString::number(v.voucherNumber)));
        latest_->setItem(r, 1,
                         cellItem(v.voucherDateTime ? toPersianDateReverse(*v.voucherDateTime) : QString()));
        latest_->setItem(r, 2, cellItem(v.description));
        latest_->setItem(r, 3, cellItem(toCommaSeparated(v.total), Qt::AlignLeft | Qt::AlignVCenter));
        auto* stateItem = cellItem(t(v.certified ? DashboardTexts::certified : DashboardTexts::notCertified));
        // Vouchers that are not certified have their state text drawn in the warning colour.
        if (!v.certified) stateItem->setForeground(AppColors::warning);
        latest_->setItem(r, 4, stateItem);
    }
}

void DashboardView::openTile(Tile which) {
    const auto& f = services_.bloc->state().figures;
    // Until figures have loaded, a tile click does nothing.
    if (!f) return;
    switch (which) {
        case cash:
        case receivable:
        case payable: {
            // The tile index is used as the index into the dialog's list of kinds, so cash,
            // receivable and payable must come first in the enum, in that list's order; value()
            // gives an empty kind when the index is out of range.
            const QString kind = DashboardAccountsDialog::kinds().value(int(which));
            const auto chosen = f->accountsOf(kind);
            // With no account chosen for the kind, the click opens the chooser instead; otherwise
            // only the first chosen account's ledger is opened, titled "code - name".
            if (chosen.isEmpty()) {
                openAccountsDialog();
            } else if (services_.openLedger) {
                services_.openLedger(chosen.first()->accountID,
                                     chosen.first()->fullCode + u" - "_s + chosen.first()->name);
            }
            return;
        }
        case monthIncome:
        case monthExpense:
            if (!services_.openTrialBalance) return;
            // Both month tiles open the same trial balance: the current month's dates, or the
            // whole book (both ends nullopt) when today is outside it.
            if (f->currentMonth >= 0) {
                const auto& month = *f->months[f->currentMonth];
                services_.openTrialBalance(month.fromDate, month.toDate);
            } else {
                services_.openTrialBalance(std::nullopt, std::nullopt);
            }
            return;
        case result:
            // Each report callback is optional; when one is unset, the click does nothing.
            if (services_.openProfitAndLoss) services_.openProfitAndLoss();
            return;
        case uncertified:
            if (services_.openUncertified) services_.openUncertified();
            return;
    }
}

void DashboardView::openLatest(int row) {
    const auto& f = services_.bloc->state().figures;
    const auto& year = services_.session->state().year;
    // The range check also covers currentRow() being -1 when no row is selected; the voucher opens
    // with fiscal year 0 when the session has none.
    if (!f || row < 0 || row >= f->latest.size() || !services_.openVoucher) return;
    services_.openVoucher(f->latest[row]->voucherID, year ? year->fiscalYearID : 0);
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the table are handled: Return and Enter open the current row and are
    // consumed, while every other event goes on to QWidget.
    if (watched == latest_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openLatest(latest_->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
