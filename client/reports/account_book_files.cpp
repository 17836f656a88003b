#include "reports/account_book_files.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "reports/report_files.h"
#include "reports/report_texts.h"
#include "reports/rtl_page_document.h"
#include "reports/table_report.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Journal columns: date, number, code, name, description, debit, credit.
constexpr int kJournalDebit = 5;
constexpr int kJournalCredit = 6;

QString dateText(const std::optional<QDateTime>& date) {
    return date ? toPersianDateReverse(*date) : QString();
}

QString sideText(qint64 balance) {
    if (balance > 0) return t(ReportTexts::debit);
    if (balance < 0) return t(ReportTexts::credit);
    return t(AccountBookTexts::noSide);
}

TableReport::Row journalRow(const LedgerLine& line) {
    const QString description =
        line.lineDescription.isEmpty() ? line.voucherDescription : line.lineDescription;
    return {{dateText(line.voucherDateTime), QString::number(line.voucherNumber), line.accountFullCode,
             line.accountFullName, description, line.debit, line.credit},
            false};
}

TableReport::Row ledgerRow(const GeneralLedgerRow& row) {
    const qint64 balance = row.balance < 0 ? -row.balance : row.balance;
    switch (row.kind) {
        case GeneralLedgerRow::Kind::opening:
            return {{row.accountCode, row.accountName, QString(), QString(), t(AccountBookTexts::openingRow),
                     row.debit, row.credit, balance, sideText(row.balance)},
                    false};
        case GeneralLedgerRow::Kind::closing:
            return {{row.accountCode, row.accountName, QString(), QString(), t(AccountBookTexts::closingRow),
                     row.debit, row.credit, balance, sideText(row.balance)},
                    true};
        case GeneralLedgerRow::Kind::movement:
            break;
    }
    return {{row.accountCode, row.accountName, dateText(row.voucherDateTime),
             row.voucherNumber ? QString::number(row.voucherNumber) : QString(), row.description, row.debit,
             row.credit, balance, sideText(row.balance)},
            false};
}

class AccountBookFile final : public AccountBookSink, public std::enable_shared_from_this<AccountBookFile> {
public:
    AccountBookFile(AccountBook book, bool pdf, const AccountBookHead& head) : book_(book), pdf_(pdf) {
        folder_ = ReportFiles::folder();
        ReportFiles::sweep(folder_);
        const bool journal = book == AccountBook::journal;
        finalPath_ = ReportFiles::uniquePath(folder_, journal ? u"journal"_s : u"general_ledger"_s,
                                             pdf ? u".pdf"_s : u".xlsx"_s);
        partPath_ = finalPath_ + u".part"_s;
        head_.title = head.title;
        head_.company = head.company;
        head_.heading = head.heading;
        if (journal) {
            head_.columns = journalColumns();
            head_.weights = {2, 1.3, 2.2, 4.5, 4.5, 2.8, 2.8};
        } else {
            head_.columns = generalLedgerColumns();
            head_.weights = {1.6, 3.5, 2, 1.3, 4.5, 2.8, 2.8, 2.8, 1.4};
            head_.landscape = true;
        }
    }
    ~AccountBookFile() override {
        // Never completed: the piece goes.
        if (writer_) {
            writer_.reset();
            QFile::remove(partPath_);
        }
    }

    QFuture<QString> addJournalLines(QList<std::shared_ptr<LedgerLine>> lines) override {
        return QtConcurrent::run([self = shared_from_this(), lines = std::move(lines)] {
            return self->guarded([&] {
                for (const auto& line : lines) {
                    self->writer().add(journalRow(*line));
                    self->sums_.debit += line->debit;
                    self->sums_.credit += line->credit;
                }
            });
        });
    }

    QFuture<QString> addLedgerRows(QList<std::shared_ptr<GeneralLedgerRow>> rows) override {
        return QtConcurrent::run([self = shared_from_this(), rows = std::move(rows)] {
            return self->guarded([&] {
                for (const auto& row : rows) self->writer().add(ledgerRow(*row));
            });
        });
    }

    QFuture<Finished> finish(std::optional<ReportSums> totals) override {
        return QtConcurrent::run([self = shared_from_this(), totals]() -> Finished {
            if (self->book_ == AccountBook::journal && totals && *totals != self->sums_)
                return {{}, t(AccountBookTexts::changed)};
            const QString failure = self->guarded([&] {
                TableReportWriter& writer = self->writer();
                if (self->book_ == AccountBook::journal) {
                    TableReport::Row total{
                        {QString(), QString(), QString(), QString(), t(AccountBookTexts::grandTotal),
                         self->sums_.debit, self->sums_.credit},
                        true};
                    writer.add(total);
                }
                writer.finish();
                self->writer_.reset();
            });
            if (!failure.isEmpty()) return {{}, failure};
            if (!QFile::rename(self->partPath_, self->finalPath_))
                return {{}, t(ReportRunTexts::writeFailed) + self->finalPath_};
            return {self->finalPath_, {}};
        });
    }

    void abandon() override {
        writer_.reset();
        QFile::remove(partPath_);
    }

private:
    TableReportWriter& writer() {
        if (!writer_) {
            writer_ = pdf_ ? tablePdfWriter(head_, partPath_,
                                            book_ == AccountBook::journal
                                                ? QList<int>{kJournalDebit, kJournalCredit}
                                                : QList<int>{})
                           : tableSheetWriter(head_, partPath_, folder_);
        }
        return *writer_;
    }
    // Runs `write`; what failed, or empty.
    template <class Write>
    QString guarded(Write&& write) {
        try {
            write();
            return {};
        } catch (const std::exception& e) {
            writer_.reset();
            return t(ReportRunTexts::writeFailed) + QString::fromUtf8(e.what());
        }
    }

    AccountBook book_;
    bool pdf_;
    TableReport head_;
    QString folder_;
    QString finalPath_;
    QString partPath_;
    std::unique_ptr<TableReportWriter> writer_;
    ReportSums sums_;
};

}  // namespace

std::shared_ptr<AccountBookSink> accountBookFile(AccountBook book, bool pdf, const AccountBookHead& head) {
    return std::make_shared<AccountBookFile>(book, pdf, head);
}

QStringList journalColumns() {
    return {t(AccountBookTexts::date),   t(AccountBookTexts::voucherNumber), t(ReportTexts::accountCode),
            t(ReportTexts::accountName), t(ReportTexts::lineDescription),    t(ReportTexts::debit),
            t(ReportTexts::credit)};
}

QStringList generalLedgerColumns() {
    return {t(ReportTexts::accountCode),     t(ReportTexts::accountName),
            t(AccountBookTexts::date),       t(AccountBookTexts::voucherNumber),
            t(ReportTexts::lineDescription), t(ReportTexts::debit),
            t(ReportTexts::credit),          t(AccountBookTexts::balance),
            t(AccountBookTexts::side)};
}
