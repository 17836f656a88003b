/*
 * Shows the audit trail as a filter row, a record table and, below a splitter, the field changes
 * of the selected record. Show builds the filter params and sends an open event. Every bloc state
 * is drawn whole by redraw, which rebuilds the rows and restores the selection and scroll.
 * Scrolling near the bottom asks the bloc for another page, and a double-click or Enter on a
 * voucher record calls openVoucher. The static helpers turn server keys for kinds, fields and
 * values into display text, and unknown keys are shown as they come.
 */
#include "blocs/audit_trail/audit_trail_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/audit_trail/audit_trail_texts.h"
#include "blocs/brows_accounts/brows_accounts_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "components/widgets/report_table.h"
#include "datamodel/tenant.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A missing session or tenant gives 0.
int sessionTenant(const std::shared_ptr<SessionCubit>& session) {
    const auto tenant = session ? session->state().tenant() : nullptr;
    return tenant ? tenant->tenantID : 0;
}

// The subjects of the filter: the entity the server knows each by.
const QList<std::pair<const char16_t*, QString>>& subjects() {
    using namespace AuditTrailTexts;
    // An empty entity for the first entry means no subject filter: showTrail then leaves
    // params.entity unset.
    static const QList<std::pair<const char16_t*, QString>> list = {
        {everything, QString()},   {vouchers, u"voucher"_s}, {lines, u"line"_s},
        {accounts, u"account"_s},  {groups, u"group"_s},     {books, u"book"_s},
        {materials, u"material"_s}};
    return list;
}

// "1403/01/04 14:05" for a date-time, "1403/01/04" for a day.
QString jalaliText(const QString& iso) {
    // The first ten characters are taken as the day.
    const QString day = iso.left(10);
    // A longer value keeps its first 19 characters, dropping any fraction or zone. A bare day is
    // given midnight so that it parses as a date-time.
    const QDateTime at =
        QDateTime::fromString(iso.length() > 10 ? iso.left(19) : day + u"T00:00:00"_s, Qt::ISODate);
    // Text that does not parse is shown unchanged.
    if (!at.isValid()) return iso;
    return iso.length() > 10 ? toPersianDateTime(at) : toPersianDateReverse(at);
}

}  // namespace

AuditTrailScreen::AuditTrailScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    using namespace AuditTrailTexts;
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    auto* filters = new QHBoxLayout();
    filters->addWidget(new QLabel(t(whatChanged), this));
    subject_ = new QComboBox(this);
    // Each item carries its server entity as item data, which showTrail reads back.
    for (const auto& [label, entity] : subjects()) subject_->addItem(t(label), entity);
    filters->addWidget(subject_);
    fromController_ = new PersianDateController(this);
    toController_ = new PersianDateController(this);
    fromDate_ = new PersianDateField(t(fromDate), fromController_);
    toDate_ = new PersianDateField(t(toDate), toController_);
    filters->addWidget(fromDate_);
    filters->addWidget(toDate_);
    show_ = new QPushButton(materialIcon(u"history"_s), t(AuditTrailTexts::show), this);
    filters->addWidget(show_);
    filters->addStretch(1);
    outer->addLayout(filters);
    connect(show_, &QPushButton::clicked, this, [this] { showTrail(); });

    heading_ = new QLabel(this);
    heading_->setFont(appFont(AppSizes::title, QFont::Medium));
    outer->addWidget(heading_);
    failure_ = new QLabel(this);
    failure_->setWordWrap(true);
    failure_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    failure_->hide();
    outer->addWidget(failure_);

    auto* split = new QSplitter(Qt::Vertical, this);
    records_ = reportTable(split, {t(when), t(user), t(change), t(subject), t(address)});
    // The change column takes the spare width.
    records_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // The filter catches Enter on the table; see eventFilter.
    records_->installEventFilter(this);
    auto* detail = new QWidget(split);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 4, 0, 0);
    pick_ = new QLabel(t(pickRecord), detail);
    pick_->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
    detailLayout->addWidget(pick_);
    changes_ = reportTable(detail, {t(field), t(before), t(after)});
    changes_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    changes_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    detailLayout->addWidget(changes_, 1);
    split->addWidget(records_);
    split->addWidget(detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    outer->addWidget(split, 1);

    connect(records_, &QTableWidget::currentCellChanged, this, [this](int row) { showChanges(row); });
    connect(records_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
    // The range signal matters too: a page short enough to fit without scrolling has maximum 0, so
    // it still asks for more once its rows are added.
    connect(records_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { askForMoreIfAtEnd(); });
    connect(records_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { askForMoreIfAtEnd(); });
    services_.bloc->subscribe(this,
                              [this](const AuditTrailState&, const AuditTrailState& next) { redraw(next); });
    // With openWholeTrail, the trail opens at once with the default filters: every subject and no
    // dates.
    if (services_.openWholeTrail) showTrail();
    // The bloc's current state is drawn right away instead of waiting for its next change.
    redraw(services_.bloc->state());
}

QString AuditTrailScreen::titleText() {
    return t(AuditTrailTexts::title);
}

QString AuditTrailScreen::kindText(const QString& kind) {
    using namespace AuditTrailTexts;
    static const QHash<QString, const char16_t*> kinds = {{u"voucher.insert"_s, voucherInsert},
                                                          {u"voucher.update"_s, voucherUpdate},
                                                          {u"voucher.void"_s, voucherVoid},
                                                          {u"voucher.certify"_s, voucherCertify},
                                                          {u"voucher.uncertify"_s, voucherUncertify},
                                                          {u"line.insert"_s, lineInsert},
                                                          {u"line.update"_s, lineUpdate},
                                                          {u"line.delete"_s, lineDelete},
                                                          {u"account.insert"_s, accountInsert},
                                                          {u"account.update"_s, accountUpdate},
                                                          {u"group.insert"_s, groupInsert},
                                                          {u"group.update"_s, groupUpdate},
                                                          {u"group.delete"_s, groupDelete},
                                                          {u"book.insert"_s, bookInsert},
                                                          {u"book.update"_s, bookUpdate},
                                                          {u"book.delete"_s, bookDelete},
                                                          {u"book.close"_s, bookClose},
                                                          {u"book.reopen"_s, bookReopen},
                                                          {u"book.lock"_s, bookLock},
                                                          {u"material.insert"_s, materialInsert},
                                                          {u"material.update"_s, materialUpdate},
                                                          {u"material.delete"_s, materialDelete},
                                                          {u"balance.layout"_s, balanceLayout},
                                                          {u"invoice.insert"_s, invoiceInsert}};
    const auto it = kinds.find(kind);
    // A kind with no text is shown as its raw key.
    return it == kinds.end() ? kind : t(*it);
}

QString AuditTrailScreen::fieldText(const QString& field) {
    using namespace AuditTrailTexts;
    static const QHash<QString, const char16_t*> fields = {{u"voucherNumber"_s, fieldNumber},
                                                           {u"voucherDateTime"_s, fieldDate},
                                                           {u"description"_s, fieldDescription},
                                                           {u"longDescription"_s, fieldDescription},
                                                           {u"voucherType"_s, fieldType},
                                                           {u"certainedDateTime"_s, fieldCertified},
                                                           {u"deletedDateTime"_s, fieldVoided},
                                                           {u"lineNumber"_s, fieldLineNumber},
                                                           {u"accountID"_s, fieldAccount},
                                                           {u"lineDescription"_s, fieldDescription},
                                                           {u"debit"_s, fieldDebit},
                                                           {u"credit"_s, fieldCredit},
                                                           {u"lineDateTime"_s, fieldDate},
                                                           {u"name"_s, fieldName},
                                                           {u"accountName"_s, fieldName},
                                                           {u"accountGroupName"_s, fieldName},
                                                           {u"accountCode"_s, fieldCode},
                                                           {u"code"_s, fieldCode},
                                                           {u"startDate"_s, fieldStart},
                                                           {u"endDate"_s, fieldEnd},
                                                           {u"lockDate"_s, fieldLock},
                                                           {u"closed"_s, fieldClosed}};
    const auto it = fields.find(field);
    // Several server fields share one label. For example, description, longDescription and
    // lineDescription all show the description label.
    return it == fields.end() ? field : t(*it);
}

QString AuditTrailScreen::valueText(const QString& field, const std::optional<QString>& value,
                                    const QHash<qint64, QString>& accounts) {
    // A missing value gives an empty cell.
    if (!value) return QString();
    // true and false are checked before the field name, so any boolean field, such as closed,
    // reads as yes or no.
    if (*value == u"true"_s) return t(AuditTrailTexts::yes);
    if (*value == u"false"_s) return t(AuditTrailTexts::no);
    // An account id shows its name when the trail's pages carried it, otherwise the id as sent.
    if (field == u"accountID"_s) return accounts.value(value->toLongLong(), *value);
    if (field == u"debit"_s || field == u"credit"_s) return toCommaSeparated(value->toLongLong());
    if (field == u"voucherType"_s) return BrowsAccountsTexts::voucherTypeText(value->toInt());
    // Only names ending in Date or DateTime with at least ten characters are read as dates.
    // Shorter values fall through unchanged.
    if ((field.endsWith(u"DateTime"_s) || field.endsWith(u"Date"_s)) && value->size() >= 10)
        return jalaliText(*value);
    return *value;
}

void AuditTrailScreen::showTrail() {
    AuditTrailParams params;
    params.tenantID = sessionTenant(services_.session);
    const QString entity = subject_->currentData().toString();
    // An empty entity leaves the filter unset, so every subject is listed.
    if (!entity.isEmpty()) params.entity = entity;
    params.fromDate = fromController_->toDateTime();
    params.toDate = toController_->toDateTime();
    // Empty date fields give no bound, assuming toDateTime() is empty for them.
    services_.bloc->add(OpenAuditTrail{params, t(AuditTrailTexts::wholeTrail)});
}

void AuditTrailScreen::openRow(int row) {
    const auto& records = services_.bloc->state().records;
    // Rows out of range, or a screen without an openVoucher callback, do nothing.
    if (row < 0 || row >= records.size() || !services_.openVoucher) return;
    const AuditRecord& record = *records[row];
    // Only records that carry both a voucher and its fiscal year open anything. Other entities are
    // ignored.
    if (record.voucherID && record.fiscalYearID)
        services_.openVoucher(*record.voucherID, *record.fiscalYearID);
}

bool AuditTrailScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == records_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openRow(records_->currentRow());
            // Returning true keeps the table from also handling the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AuditTrailScreen::askForMoreIfAtEnd() {
    const QScrollBar* bar = records_->verticalScrollBar();
    const auto& state = services_.bloc->state();
    // Asks when the scroll value is within two steps of the bottom. For example, with maximum 50,
    // a value of 48 asks for more. The bloc drops a request while one is running.
    if (state.hasMore() && !state.isLoadingMore && bar->value() >= bar->maximum() - 2)
        services_.bloc->add(LoadMoreAuditTrail{});
}

void AuditTrailScreen::showChanges(int row) {
    const auto& state = services_.bloc->state();
    // A row of -1, as sent when the selection is cleared, shows the pick prompt and an empty
    // changes table.
    const bool picked = row >= 0 && row < state.records.size();
    pick_->setVisible(!picked);
    changes_->setRowCount(0);
    if (!picked) return;
    const auto& changes = state.records[row]->changes;
    changes_->setRowCount(int(changes.size()));
    for (int i = 0; i < changes.size(); ++i) {
        const auto& c = changes[i];
        changes_->setItem(i, 0, textItem(fieldText(c.field)));
        changes_->setItem(i, 1, textItem(valueText(c.field, c.before, state.accounts)));
        changes_->setItem(i, 2, textItem(valueText(c.field, c.after, state.accounts)));
    }
}

void AuditTrailScreen::redraw(const AuditTrailState& state) {
    using namespace AuditTrailTexts;
    heading_->setText(state.title);
    failure_->setText(state.failure);
    failure_->setVisible(!state.failure.isEmpty());
    show_->setEnabled(!state.isLoading);
    // Scroll and selection are saved before setRowCount, which can move both, and restored after.
    const int scroll = records_->verticalScrollBar()->value();
    const int selected = records_->currentRow();
    records_->setRowCount(int(state.records.size()));
    for (int r = 0; r < state.records.size(); ++r) {
        const auto& record = *state.records[r];
        records_->setItem(r, 0,
                          textItem(record.recordedAt ? toPersianDateTime(*record.recordedAt) : QString()));
        records_->setItem(r, 1, textItem(record.username));
        records_->setItem(r, 2, textItem(kindText(record.kind)));
        // A voucher's change and its lines' are known by the voucher's number.
        QString subjectText;
        // A record with neither a voucher number nor an entity id gets an empty subject cell.
        if (record.voucherNumber)
            subjectText = t(voucherNumberPrefix) + QString::number(*record.voucherNumber);
        else if (record.entityID)
            subjectText = QString::number(*record.entityID);
        records_->setItem(r, 3, textItem(subjectText));
        records_->setItem(r, 4, textItem(record.address));
    }
    // The none text shows only after a trail has been opened, has finished without failure and
    // came back empty. Before any open, the prompt is kept.
    if (!state.isLoading && state.failure.isEmpty() && state.records.isEmpty() && state.params) {
        pick_->setText(t(none));
    } else {
        pick_->setText(t(pickRecord));
    }
    // A page more keeps the place the user was reading.
    if (selected >= 0 && selected < records_->rowCount()) records_->setCurrentCell(selected, 0);
    records_->verticalScrollBar()->setValue(scroll);
    // The detail pane is redrawn directly, because restoring the same cell may not signal a change
    // even though the records behind it are new.
    showChanges(records_->currentRow());
}
