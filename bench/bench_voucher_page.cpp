// Page change in the voucher line table: on a voucher of 100,000 lines kept
// by a real kez_server, the time from a click on a page button to the first
// paint of the 50 rows of that page in the real widget (offscreen platform).
// The voucher's lines are written straight into the server's SQLite file
// (inserting them one request at a time would take minutes); the pages are
// then read through the server as the client reads them.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "await_task.h"
#include "blocs/accounting_voucher/accounting_row_edit_table.h"
#include "kez_server_process.h"
#include "repository/api_client.h"
#include "repository/auth_repository.h"
#include "repository/client_settings.h"
#include "services/login_storage_service.h"
#include "services/secure_store.h"
#include "services/user_profile_storage_service.h"
#include "test_environment.h"

namespace {

// All lines go into one voucher; at kPageSize rows per page, 100,000 lines make 2,000 pages.
constexpr int kLines = 100000;
constexpr int kPageSize = 50;
// With 60 sorted samples, the report reads the median at index 30, p90 at index 54 and the maximum
// at index 59.
constexpr int kSamples = 60;

// The ids of the seeded voucher and of its fiscal year, which main passes on in ShowVoucherLines.
struct Seeded {
    int voucherID = 0;
    int fiscalYearID = 0;
};

// Runs one or more SQL statements that return no rows. On failure it prints SQLite's message, or
// "?" when there is none, then frees it; sqlite3_free ignores null.
bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
}

// One voucher of kLines lines of the first book, posted alternately to two
// postable accounts of its tenant, with its count and totals kept in its row
// as the server keeps them.
std::optional<Seeded> seed(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return std::nullopt;
    // Waits up to 30 s for the lock while the running server holds the file, instead of failing at
    // once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 30000);
    std::optional<Seeded> seeded;
    sqlite3_stmt* q = nullptr;
    int tenant = 0, book = 0;
    std::vector<int> accounts;
    // The fiscal year with the lowest id gives both the tenant and the book. With no row, tenant
    // stays 0 and the check below gives up.
    if (sqlite3_prepare_v2(
            db, "SELECT tenant_id, fiscal_year_id FROM accounting_fiscal_years ORDER BY fiscal_year_id", -1,
            &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
        tenant = sqlite3_column_int(q, 0);
        book = sqlite3_column_int(q, 1);
    }
    sqlite3_finalize(q);
    // Takes the leaf accounts of that tenant, those no other account names as parent, and keeps
    // the two with the lowest ids.
    const QByteArray postable =
        QByteArray("SELECT account_id FROM accounting_codes a WHERE tenant_id = ") +
        QByteArray::number(tenant) +
        " AND NOT EXISTS (SELECT 1 FROM accounting_codes c WHERE c.tenant_id = a.tenant_id AND "
        "c.parent_account_id = a.account_id) ORDER BY account_id LIMIT 2";
    if (sqlite3_prepare_v2(db, postable.constData(), -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW) accounts.push_back(sqlite3_column_int(q, 0));
    sqlite3_finalize(q);
    if (tenant == 0 || accounts.size() < 2) {
        std::fprintf(stderr, "no book or no two postable accounts in the demo\n");
        sqlite3_close(db);
        return std::nullopt;
    }
    const qint64 amount = 1000;
    // BEGIN IMMEDIATE takes the write lock up front and opens the transaction that the COMMIT
    // after the lines closes. The voucher number is one past the highest in this tenant and book,
    // or 1 when there is none. The sums are 1000 × 100,000 / 2 = 50,000,000 on each side, matching
    // the lines inserted below.
    const QByteArray voucher =
        "BEGIN IMMEDIATE; INSERT INTO accounting_vouchers (tenant_id, fiscal_year_id, voucher_number, description, "
        "voucher_type, voucher_date_time, created_date_time, line_count, sum_debit, sum_credit) VALUES (" +
        QByteArray::number(tenant) + "," + QByteArray::number(book) +
        ", (SELECT COALESCE(MAX(voucher_number), 0) + 1 FROM accounting_vouchers WHERE tenant_id = " +
        QByteArray::number(tenant) + " AND fiscal_year_id = " + QByteArray::number(book) +
        "), 'P7', 3, (SELECT start_date FROM accounting_fiscal_years WHERE fiscal_year_id = " +
        QByteArray::number(book) + "), '2024-03-20T00:00:00.000', " + QByteArray::number(kLines) + ", " +
        QByteArray::number(amount * kLines / 2) + ", " + QByteArray::number(amount * kLines / 2) + ");";
    if (!exec(db, voucher.constData())) {
        sqlite3_close(db);
        return std::nullopt;
    }
    // The voucher INSERT is the last insert on this connection, so its rowid is the new voucher's
    // id.
    const int voucherID = int(sqlite3_last_insert_rowid(db));
    sqlite3_prepare_v2(
        db,
        "INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, "
        "line_description, debit, credit) VALUES (?, ?, ?, ?, ?, ?, ?)",
        -1, &q, nullptr);
    bool ok = true;
    // Stops at the first failed step. ok then stays false, so COMMIT is never run and no line is
    // committed.
    for (int n = 1; ok && n <= kLines; ++n) {
        const QByteArray description = "ردیف " + QByteArray::number(n);
        sqlite3_bind_int(q, 1, tenant);
        sqlite3_bind_int(q, 2, voucherID);
        sqlite3_bind_int(q, 3, n);
        sqlite3_bind_int(q, 4, accounts[size_t(n % 2)]);
        // SQLITE_TRANSIENT makes SQLite copy the text, since description is destroyed at the end
        // of each pass.
        sqlite3_bind_text(q, 5, description.constData(), int(description.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(q, 6, n % 2 ? amount : 0);
        sqlite3_bind_int64(q, 7, n % 2 ? 0 : amount);
        ok = sqlite3_step(q) == SQLITE_DONE;
        // Reset so the same statement can be stepped again; the next pass binds all seven values
        // afresh.
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    // A result is returned only when every line was inserted and the commit succeeded.
    if (ok && exec(db, "COMMIT;")) seeded = Seeded{voucherID, book};
    sqlite3_close(db);
    return seeded;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, because the platform plugin is chosen when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KEZ_SERVER_BIN", KEZ_SERVER_BIN_PATH);
    QApplication app(argc, argv);
    TestEnvironment environment;
    // The demo data supplies the fiscal year and the accounts that seed looks for.
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    if (!server.isRunning()) {
        std::fprintf(stderr, "kez_server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    QElapsedTimer seeding;
    seeding.start();
    // Writes into the running server's own database file in its data folder; the pages are later
    // read from these rows through the server.
    const auto seeded = seed(server.dataFolder() + QStringLiteral("/kez.db"));
    if (!seeded) return 1;
    std::printf("P7 voucher page change: %d lines seeded in %.1f s\n", kLines,
                double(seeding.elapsed()) / 1000);

    // The login is kept in an in-memory store, which is made the shared one before the client and
    // repositories are set up.
    auto store = std::make_shared<InMemorySecureStore>();
    SecureStore::setShared(store);
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, server.caCertificate());
    ApiClient::init();
    AuthRepository auth(ApiClient::sharedPointer(), std::make_unique<LoginStorageService>(store),
                        std::make_unique<UserProfileStorageService>());
    // Waits for the sign-in to finish before any voucher request is made.
    awaitTask(auth.logIn(server.demoUser(), server.demoPassword()));

    auto bloc = std::make_shared<VoucherLinesBloc>(
        std::make_shared<AccountingVoucherRepository>(ApiClient::sharedPointer()));
    AccountingRowEditTable::Services services;
    services.bloc = bloc;
    AccountingRowEditTable table(services);
    table.resize(1400, 2000);  // all 50 rows on show, so all are painted
    table.show();
    // The voucher shown read-only, so that no row opens for editing; then
    // pages of 50.
    bloc->add(ShowVoucherLines{seeded->voucherID, seeded->fiscalYearID, {}, kLines, 0, 0, true});
    // The page size is changed after the voucher is shown; the loop below waits until the first
    // page of 50 is in the table.
    bloc->add(ChangeVoucherLinesPageSize{kPageSize});
    QElapsedTimer first;
    first.start();
    // Waits while the bloc is busy or the table does not hold exactly 50 lines, for at most 30 s,
    // handling events in slices of up to 5 ms.
    while ((bloc->state().busy() || table.lines().size() != kPageSize) && first.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (table.lines().size() != kPageSize) {
        std::fprintf(stderr, "the first page did not load\n");
        return 1;
    }

    // The first paint of the viewport after the page is drawn ends a sample.
    bool drawn = false;
    bool painted = false;
    QElapsedTimer timer;
    double drawnAt = 0;
    // pageDrawn records, in ms since the click, when the reply has come in and the rows are set.
    QObject::connect(&table, &AccountingRowEditTable::pageDrawn, [&] {
        drawn = true;
        drawnAt = double(timer.nsecsElapsed()) / 1e6;
    });
    // Watches the viewport's paint events. A paint counts only after pageDrawn has fired, so
    // repaints of the old page between the click and the reply do not end a sample. It returns
    // false, so every paint still goes through.
    struct PaintWatch : QObject {
        bool* drawn;
        bool* painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && *drawn) *painted = true;
            return false;
        }
    } watch;
    watch.drawn = &drawn;
    watch.painted = &painted;
    table.view()->viewport()->installEventFilter(&watch);

    std::vector<double> samples;
    std::vector<double> untilDrawn;  // reply in and rows set, before the paint
    // The fixed seed makes each run click the same sequence of buttons.
    QRandomGenerator random(7);
    for (int i = 0; i < kSamples; ++i) {
        // Only unchecked page buttons are candidates, so every click asks for a page other than
        // the checked one.
        QList<QPushButton*> others;
        for (auto* button : table.pageButtons())
            if (!button->isChecked()) others.append(button);
        QPushButton* button = others.at(int(random.bounded(others.size())));
        // The flags are cleared and the timer restarted just before the click, so each sample runs
        // from the click to the first paint after the new rows.
        drawn = painted = false;
        timer.start();
        button->click();
        while (!painted && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A sample fails if no paint came within 10 s, or if the page does not hold 50 lines.
        if (!painted || table.lines().size() != kPageSize) {
            std::fprintf(stderr, "page %d was not painted\n", bloc->state().pageIndex);
            return 1;
        }
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        untilDrawn.push_back(drawnAt);
    }
    // Sorted so that fixed indexes give the percentiles, as traced at kSamples.
    std::sort(samples.begin(), samples.end());
    std::sort(untilDrawn.begin(), untilDrawn.end());
    std::printf(
        "P7 page change (%d-row page, button to painted rows), %d samples: median %.2f ms, p90 %.2f ms, "
        "max %.2f ms (goal: median under 50 ms)\n",
        kPageSize, kSamples, samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back());
    std::printf("P7 of which the request, the reply and the rows set (before the paint): median %.2f ms\n",
                untilDrawn[untilDrawn.size() / 2]);
    table.hide();
    return 0;
}
