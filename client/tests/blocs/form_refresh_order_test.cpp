// The entity forms' holders when the user picks record 1 and then record 2
// before the first answer is in, the first answer coming last: the record on
// show is 2, the latest pick, for the account, group and book holders alike.
#include <httplib.h>

#include <QSettings>
#include <QtTest>
#include <chrono>
#include <functional>
#include <thread>

#include "blocs/account/account_bloc.h"
#include "blocs/account_fiscal_year/account_fiscal_year_bloc.h"
#include "blocs/account_group/account_group_bloc.h"
#include "repository/account_group_repository.h"
#include "repository/account_repository.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "repository/fiscal_year_repository.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a record of the given kind whose identifying field is the id. Any kind other than account
// or accountgroup gets a fiscal-year record. For example, account 2 gets accountID 2 and
// accountCode "2".
std::string record(const std::string& kind, int id) {
    const std::string n = std::to_string(id);
    if (kind == "account")
        return R"({"accountID":)" + n + R"(,"accountCode":")" + n + R"(","accountName":"a)" + n +
               R"(","accountTypeCode":1,"tenantID":1,"accountGroupCode":3,"accountStateCode":1})";
    if (kind == "accountgroup")
        return R"({"code":)" + n + R"(,"tenantID":1,"accountGroupName":"g)" + n +
               R"(","entityType":11,"description":""})";
    return R"({"fiscalYearID":)" + n + R"(,"tenantID":1,"name":"b)" + n +
           R"(","description":"","startDate":"2025-03-21T00:00:00","endDate":"2026-03-20T00:00:00"})";
}

// Answers GET /api/<kind>/refresh/<id>/1 with that record; record 1 after 700 ms.
struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;

    // Unlike the other fixtures, it builds no holder, because each data row makes its own.
    bool start() {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        // The first capture is the path segment, which is the data row's kind, and the second is
        // the record id.
        server->routes().Get(R"(/api/(\w+)/refresh/(\d+)/1)", [](const httplib::Request& request,
                                                                 httplib::Response& response) {
            const std::string kind = request.matches[1];
            const int id = std::stoi(request.matches[2]);
            // Record 1 waits 700 ms, so its answer comes after record 2's even though it was asked
            // for first.
            if (id == 1) std::this_thread::sleep_for(std::chrono::milliseconds(700));
            response.set_content(R"({"succeded":true,"message":"","obj":)" + record(kind, id) + "}",
                                 "application/json");
        });
        if (!server->start()) return false;
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        return true;
    }
    ~Fixture() { ApiClient::reset(); }
};

}  // namespace

class FormRefreshOrderTest : public QObject {
    Q_OBJECT

private slots:
    void theLatestPickIsShown_data();
    void theLatestPickIsShown();
};

// Each kind is also the path segment of its refresh route.
void FormRefreshOrderTest::theLatestPickIsShown_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("account") << u"account"_s;
    QTest::newRow("group") << u"accountgroup"_s;
    QTest::newRow("book") << u"fiscalyear"_s;
}

void FormRefreshOrderTest::theLatestPickIsShown() {
    QFETCH(QString, kind);
    Fixture f;
    QVERIFY(f.start());
    const auto api = ApiClient::sharedPointer();
    // Asks for record 1 then 2; returns the id on show (0: none) and whether a request runs.
    std::function<void(int)> pick;
    std::function<int()> shown;
    std::function<bool()> loading;
    // Holds the holder as a shared_ptr<void>, so it lives to the end of the test whatever its
    // type.
    std::shared_ptr<void> keep;
    if (kind == u"account") {
        auto bloc = std::make_shared<AccountBloc>(std::make_shared<AccountApi>(api));
        pick = [bloc](int id) { bloc->add(RefreshAccount{id, 1}); };
        // Returns 0 while the holder has no data yet.
        shown = [bloc] { return bloc->state().data ? bloc->state().data->accountID : 0; };
        loading = [bloc] { return bloc->state().isLoading; };
        keep = bloc;
    } else if (kind == u"accountgroup") {
        auto bloc = std::make_shared<AccountGroupBloc>(std::make_shared<AccountGroupRepository>(api));
        pick = [bloc](int id) { bloc->add(RefreshAccountGroup{id, 1}); };
        shown = [bloc] { return bloc->state().data ? bloc->state().data->code : 0; };
        loading = [bloc] { return bloc->state().isLoading; };
        keep = bloc;
    } else {
        auto bloc = std::make_shared<AccountFiscalYearBloc>(std::make_shared<FiscalYearRepository>(api));
        pick = [bloc](int id) { bloc->add(RefreshAccountFiscalYear{id, 1}); };
        shown = [bloc] { return bloc->state().data ? bloc->state().data->fiscalYearID : 0; };
        loading = [bloc] { return bloc->state().isLoading; };
        keep = bloc;
    }
    // The two picks are sent back to back, without waiting between them.
    pick(1);
    pick(2);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), 2, 10000);
    QTRY_VERIFY(!loading());
    // 1200 ms is well past record 1's 700 ms delay, so a late answer would have replaced record 2
    // by now.
    QTest::qWait(1200);  // record 1's answer has come by now, and is not shown
    QCOMPARE(shown(), 2);
    QVERIFY(!loading());
}

QTEST_GUILESS_MAIN(FormRefreshOrderTest)
#include "form_refresh_order_test.moc"
