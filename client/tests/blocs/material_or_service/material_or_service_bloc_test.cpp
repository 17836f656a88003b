// The material holder against a scripted server: the request each event
// sends (codes trimmed and encoded), and what each reply leaves on show, in
// which mode, with which notice.
#include "blocs/material_or_service/material_or_service_bloc.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>
#include <mutex>

#include "blocs/material_or_service/material_texts.h"
#include "datamodel/material_or_service.h"
#include "datamodel/tenant_material.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "repository/repository_texts.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// Builds the JSON of a stored tenant material: tenant 7 and added point 3, the same ids the check
// events send. The code and name are spliced in without escaping, so callers pass only plain text
// without quotes. For example, held("A1", "kept") gives
// {"tenantID":7,"materialCode":"A1","addedPointID":3,"material":{"code":"A1","name":"kept","description":"d"}}.
std::string held(const std::string& code, const std::string& name) {
    return R"({"tenantID":7,"materialCode":")" + code + R"(","addedPointID":3,"material":{"code":")" + code +
           R"(","name":")" + name + R"(","description":"d"}})";
}

// Wraps obj in the reply shape the server uses, keeping its key spelling "succeded". The extra
// text is appended raw just before the closing brace, so it must start with a comma.
std::string envelope(bool succeded, const std::string& message, const std::string& obj,
                     const std::string& extra = "") {
    return std::string(R"({"succeded":)") + (succeded ? "true" : "false") + R"(,"message":")" + message +
           R"(","obj":)" + obj + extra + "}";
}

// The reply to a check carries the numeric verdict in a "result" field after obj. For example,
// checked(true, 10, "null") gives {"succeded":true,"message":"","obj":null,"result":10}.
std::string checked(bool succeded, int result, const std::string& obj) {
    return envelope(succeded, "", obj, R"(,"result":)" + std::to_string(result));
}

// Turns a UTF-16 text constant from the texts headers into a QString, so an expected notice can be
// compared with what the holder publishes.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The holder with the state of a form that shows a material already.
struct SeededBloc : MaterialOrServiceBloc {
    using MaterialOrServiceBloc::MaterialOrServiceBloc;
    // Publishes the given state directly. The test seeds before it subscribes, so the seeded state
    // adds nothing to the notices it records.
    void seed(const BaseState<TenantMaterial>& state) { publish(state); }
};

// A holder over a scripted server that answers every request with one reply
// and keeps the raw targets it was sent.
struct Rig {
    // Members are built in declaration order and destroyed in reverse. The environment is
    // therefore set up before the server and the holder, and torn down after them.
    TestEnvironment environment;
    TestCertificates certificates;
    // The server is held by pointer because it can only be built once the certificates exist. It
    // is started in the constructor.
    std::unique_ptr<ScriptedHttpsServer> server;
    // The handler runs on the server's thread, and sent() reads from the test thread. This mutex
    // guards both lists.
    std::mutex mutex;
    QStringList targets;
    // Request bodies are kept in order of arrival. aSaveSendsTheMaterialAndItsGroup reads indexes
    // 0 and 1 as the insert and the update.
    QByteArrayList bodies;
    // Declared last, so it is destroyed first, while the server it talks to is still up.
    std::shared_ptr<SeededBloc> bloc;

    // The order matters here. The secure store is replaced first. The server is started before its
    // base URL is written. ApiClient is reset and initialised only after the URL and CA
    // certificate are in QSettings. The repository then takes ApiClient::sharedPointer(), so the
    // holder talks to this server.
    Rig(int status, const QByteArray& body) {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        // Records each request as "METHOD target". The target is the raw, still percent-encoded
        // form, which is why the expected targets show the encoding.
        const auto reply = [this, status, body](const httplib::Request& request,
                                                httplib::Response& response) {
            {
                std::lock_guard lock(mutex);
                targets.append(QString::fromStdString(request.method + " " + request.target));
                bodies.append(QByteArray::fromStdString(request.body));
            }
            response.status = status;
            response.set_content(body.toStdString(), "application/json");
        };
        // The ".*" patterns answer every GET and POST path with the same reply. A request to a
        // wrong path still completes and is caught only by the comparison of its recorded target.
        server->routes().Get(".*", reply);
        server->routes().Post(".*", reply);
        server->start();
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        // Resetting before init drops any client left by an earlier data row.
        ApiClient::reset();
        ApiClient::init();
        bloc = std::make_shared<SeededBloc>(std::make_shared<MaterialRepository>(ApiClient::sharedPointer()));
    }
    // Resets the client so the next row's Rig initialises a new one against its own server.
    ~Rig() { ApiClient::reset(); }

    // Returns a copy taken under the lock, so the handler thread may keep appending.
    QStringList sent() {
        std::lock_guard lock(mutex);
        return targets;
    }
};

// What the form had on show before the event: a stored material.
std::shared_ptr<const TenantMaterial> shown() {
    // The material on show before each event has code OLD. Later checks compare state.data with
    // this exact pointer, which proves an event replaced nothing.
    TenantMaterial record = TenantMaterial::fromJsonText(held("OLD", "old"));
    return std::make_shared<const TenantMaterial>(record);
}

// A record as typed into the form. Its name "typed" matches the name in the insert rows' replies.
std::shared_ptr<const MaterialOrService> typed(const QString& code) {
    auto record = std::make_shared<MaterialOrService>();
    record->code = code;
    record->name = u"typed"_s;
    record->description = u""_s;
    return record;
}

}  // namespace

class MaterialOrServiceBlocTest : public QObject {
    Q_OBJECT

private slots:
    void eventsSendTheirRequestAndRepliesLeaveTheRightMaterial_data();
    void eventsSendTheirRequestAndRepliesLeaveTheRightMaterial();
    void aSaveSendsTheMaterialAndItsGroup();
};

// Each row names an event, the code it carries and the scripted reply. It then gives the single
// request expected, the material left on show, the mode and the notices.
void MaterialOrServiceBlocTest::eventsSendTheirRequestAndRepliesLeaveTheRightMaterial_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("code");  // given to the event
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("target");  // the request as sent
    // "OLD" means the very pointer that was seeded. "" means no record, or a record without a
    // material.
    QTest::addColumn<QString>("onShow");  // code of the material on show ("OLD": unchanged, "": none)
    QTest::addColumn<bool>("mustSetData");
    // Stored as an int because the enum is compared after an int cast.
    QTest::addColumn<int>("mode");  // FormShowState
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<int>("noticeType");  // MessageType of the last notice

    // Converts the std::string replies built above into the QByteArray the Rig needs.
    const auto b = [](const std::string& s) { return QByteArray::fromStdString(s); };
    const int insert = int(FormShowState::insert);
    const int update = int(FormShowState::update);
    const int error = int(MessageType::error);
    const int success = int(MessageType::success);
    const int info = int(MessageType::info);

    // The blanks around " A1 " are trimmed before the code goes into the path, followed by tenant
    // 7 and point 3. Result 100 leaves the returned record on show with data to set, in update
    // mode.
    QTest::newRow("check 100: this tenant's material, for update")
        << u"check"_s << u" A1 "_s << 200 << b(checked(true, 100, held("A1", "kept")))
        << u"GET /api/material/checkexists/A1/7/3"_s << u"A1"_s << true << update << QStringList{} << info;
    // Result 20 loads the returned record but keeps insert mode, so saving adds it for this
    // tenant.
    QTest::newRow("check 20: known elsewhere, loaded for adoption")
        << u"check"_s << u"B2"_s << 200 << b(checked(true, 20, held("B2", "theirs")))
        << u"GET /api/material/checkexists/B2/7/3"_s << u"B2"_s << true << insert << QStringList{} << info;
    // Result 10 with a null record changes no data and does not ask for the inputs to be set. Only
    // the mode becomes insert.
    QTest::newRow("check 10: unknown, the typed inputs stay for insert")
        << u"check"_s << u"C3"_s << 200 << b(checked(true, 10, "null"))
        << u"GET /api/material/checkexists/C3/7/3"_s << u"OLD"_s << false << insert << QStringList{} << info;
    // With succeded false, even a result of 100 leaves the seeded state as it was, with no notice.
    // Only loading ends.
    QTest::newRow("check refused: loading ends, nothing else changes")
        << u"check"_s << u"C3"_s << 200 << b(checked(false, 100, held("C3", "x")))
        << u"GET /api/material/checkexists/C3/7/3"_s << u"OLD"_s << false << update << QStringList{} << info;
    // The slash goes out as %2F, so the code stays a single path segment. The letter goes out as
    // its percent-encoded UTF-8 bytes.
    QTest::newRow("check of a code with a slash and Persian letters travels as one segment")
        << u"check"_s << u"ک/1"_s << 200 << b(checked(true, 10, "null"))
        << u"GET /api/material/checkexists/%DA%A9%2F1/7/3"_s << u"OLD"_s << false << insert << QStringList{}
        << info;
    // The record lacks the tenant and point fields, so reading it fails. "*" asks for exactly one
    // notice of any non-empty text.
    QTest::newRow("check answered with a record that cannot be read")
        << u"check"_s << u"A1"_s << 200
        << b(checked(true, 100, R"({"materialCode":"A1","material":{"code":"A1"}})"))
        << u"GET /api/material/checkexists/A1/7/3"_s << u"OLD"_s << false << update << QStringList{u"*"_s}
        << error;
    // A 404 with an empty body gives the repository's not-found text as an error. The shown
    // material stays.
    QTest::newRow("check not answered with 200")
        << u"check"_s << u"A1"_s << 404 << QByteArray() << u"GET /api/material/checkexists/A1/7/3"_s
        << u"OLD"_s << false << update << QStringList{t(RepositoryTexts::materialNotFound)} << error;

    // Only the outer blanks of " A 1 " are trimmed, and the inner one goes out as %20. The next
    // material returned, N1, is shown in update mode.
    QTest::newRow("delete sends the shown code and shows the next material")
        << u"delete"_s << u" A 1 "_s << 200 << b(envelope(true, "", held("N1", "next")))
        << u"GET /api/material/delete/A%201/7"_s << u"N1"_s << true << update
        << QStringList{t(MaterialTexts::goods.deleted)} << success;
    // With the last material deleted, a null obj clears the data and switches to insert mode. No
    // notice is shown.
    QTest::newRow("delete of the last material clears the inputs for insert")
        << u"delete"_s << u"A1"_s << 200 << b(envelope(true, "", "null"))
        << u"GET /api/material/delete/A1/7"_s << u""_s << true << insert << QStringList{} << info;
    // A 409 gives the server's own message as an error notice. The test only requires that the
    // notice starts with it.
    QTest::newRow("delete refused: the server's word, the material stays")
        << u"delete"_s << u"A1"_s << 409 << QByteArray(R"({"succeded":false,"message":"in use","obj":null})")
        << u"GET /api/material/delete/A1/7"_s << u"OLD"_s << false << update << QStringList{u"in use"_s}
        << error;

    // The code "-" is sent as typed, as a path segment.
    QTest::newRow("refresh of the first material")
        << u"refresh"_s << u"-"_s << 200 << b(envelope(true, "", held("F1", "first")))
        << u"GET /api/material/refresh/-/7"_s << u"F1"_s << true << update << QStringList{} << info;
    // Asking for services adds the query materialType=2 after the tenant.
    QTest::newRow("refresh of the first service asks for its kind")
        << u"refresh services"_s << u"-"_s << 200 << b(envelope(true, "", held("S1", "service")))
        << u"GET /api/material/refresh/-/7?materialType=2"_s << u"S1"_s << true << update << QStringList{}
        << info;
    // With succeded false and an empty record, the form is cleared for insert. This is not treated
    // as an error.
    QTest::newRow("refresh of a tenant without materials: an empty form for insert")
        << u"refresh"_s << u"-"_s << 200 << b(envelope(false, "", held("", "")))
        << u"GET /api/material/refresh/-/7"_s << u""_s << true << insert << QStringList{} << info;
    // A success without a record is an error, and the seeded material stays.
    QTest::newRow("refresh answered without a record")
        << u"refresh"_s << u"X"_s << 200 << b(envelope(true, "", "null"))
        << u"GET /api/material/refresh/X/7"_s << u"OLD"_s << false << update << QStringList{u"*"_s} << error;

    // A template request carries only the tenant. The returned empty record is shown for insert
    // with the "creating" notice.
    QTest::newRow("new: the server's template for insert")
        << u"new"_s << u""_s << 200 << b(envelope(true, "", held("", ""))) << u"GET /api/material/create/7"_s
        << u""_s << true << insert << QStringList{t(MaterialTexts::goods.creating)} << success;

    // After a stored insert the mode becomes update, so the next save of the same form is sent as
    // an update.
    QTest::newRow("insert stores and switches to update, so a second save updates")
        << u"insert"_s << u"S1"_s << 200 << b(envelope(true, "", held("S1", "typed")))
        << u"POST /api/material/insert"_s << u"S1"_s << true << update
        << QStringList{t(MaterialTexts::goods.inserted)} << success;
    // A refusal inside a 200 reply still gives an error notice and leaves the seeded state.
    QTest::newRow("insert refused: the server's word, the typed inputs stay")
        << u"insert"_s << u"S1"_s << 200 << b(envelope(false, "duplicate", "null"))
        << u"POST /api/material/insert"_s << u"OLD"_s << false << update << QStringList{u"duplicate"_s}
        << error;
    // A 422 carries the server's message in the body. The notice starts with that message.
    QTest::newRow("insert refused with a status")
        << u"insert"_s << u"S1"_s << 422 << b(envelope(false, "no group", "null"))
        << u"POST /api/material/insert"_s << u"OLD"_s << false << update << QStringList{u"no group"_s}
        << error;
    // The stored record from the reply replaces the seeded one, with the goods "updated" notice.
    QTest::newRow("update stores and shows the stored material")
        << u"update"_s << u"S1"_s << 200 << b(envelope(true, "", held("S1", "stored")))
        << u"POST /api/material/update"_s << u"S1"_s << true << update
        << QStringList{t(MaterialTexts::goods.updated)} << success;

    // The services form's events speak of a service, never of a good.
    QTest::newRow("new service") << u"new service"_s << u""_s << 200 << b(envelope(true, "", held("", "")))
                                 << u"GET /api/material/create/7"_s << u""_s << true << insert
                                 << QStringList{t(MaterialTexts::services.creating)} << success;
    // These rows repeat the goods rows with the services kind. Only the notice text changes.
    QTest::newRow("insert service") << u"insert service"_s << u"S1"_s << 200
                                    << b(envelope(true, "", held("S1", "typed")))
                                    << u"POST /api/material/insert"_s << u"S1"_s << true << update
                                    << QStringList{t(MaterialTexts::services.inserted)} << success;
    // The update target stays the same for both kinds.
    QTest::newRow("update service") << u"update service"_s << u"S1"_s << 200
                                    << b(envelope(true, "", held("S1", "stored")))
                                    << u"POST /api/material/update"_s << u"S1"_s << true << update
                                    << QStringList{t(MaterialTexts::services.updated)} << success;
    // Delete sends the same target for either kind, and only the notice differs.
    QTest::newRow("delete service") << u"delete service"_s << u"A1"_s << 200
                                    << b(envelope(true, "", held("N1", "next")))
                                    << u"GET /api/material/delete/A1/7"_s << u"N1"_s << true << update
                                    << QStringList{t(MaterialTexts::services.deleted)} << success;
}

// Runs one data row: seeds the form, sends one event and waits for loading to end. It then checks
// the request, the state and the notices.
void MaterialOrServiceBlocTest::eventsSendTheirRequestAndRepliesLeaveTheRightMaterial() {
    QFETCH(QString, call);
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, target);
    QFETCH(QString, onShow);
    QFETCH(bool, mustSetData);
    QFETCH(int, mode);
    QFETCH(QStringList, notices);
    QFETCH(int, noticeType);

    // A fresh Rig per row, so the server answers with this row's status and body.
    Rig rig(status, body);
    QVERIFY(rig.certificates.isValid());
    // The form shows a stored material when the event comes.
    const auto before = shown();
    // Start from a stored material in update mode, as a form showing an existing record would.
    BaseState<TenantMaterial> start;
    start.data = before;
    start.showState = FormShowState::update;
    rig.bloc->seed(start);
    const auto& bloc = rig.bloc;

    QStringList seen;
    bool loaded = false;
    QObject context;
    // Collects each non-empty message that differs from the previous one, so a repeated identical
    // message counts once. loaded becomes true on the step from loading to not loading.
    bloc->subscribe(&context, [&](const auto& previous, const auto& next) {
        if (!next.message.isEmpty() && next.message != previous.message) seen.append(next.message);
        if (previous.isLoading && !next.isLoading) loaded = true;
    });
    const QString service = u" service"_s;
    // A trailing " service" selects the services kind and is chopped off. "refresh services" ends
    // in "services" without that leading blank, so it keeps its name and reaches its own branch.
    const MaterialKind kind = call.endsWith(service) ? MaterialKind::services : MaterialKind::goods;
    if (kind == MaterialKind::services) call.chop(service.size());
    // Tenant 7 and point 3 match held(). Group 12 goes with every insert and update.
    if (call == u"check")
        bloc->add(CheckIfMaterialOrServiceEists{code, 7, 3});
    else if (call == u"delete")
        bloc->add(DeleteMaterialOrService{code, 7, kind});
    else if (call == u"refresh")
        bloc->add(RefreshMaterialOrService{code, 7, std::nullopt});
    else if (call == u"refresh services")
        bloc->add(RefreshMaterialOrService{code, 7, 2});
    else if (call == u"new")
        bloc->add(NewMaterialOrService{7, kind});
    else if (call == u"insert")
        bloc->add(InsertMaterialOrService{typed(code), 12, kind});
    else
        bloc->add(UpdateMaterialOrService{typed(code), 12, kind});
    // Waits for the end of loading. The short wait after it lets any later publish land before the
    // state is read.
    QTRY_VERIFY(loaded);
    QTest::qWait(50);

    // Exactly one request, with the exact target, proves the event sent nothing else.
    QCOMPARE(rig.sent(), QStringList{target});
    const auto& state = bloc->state();
    QVERIFY(!state.isLoading);
    QCOMPARE(int(state.showState), mode);
    QCOMPARE(state.mustSetData, mustSetData);
    // A "*" row accepts any single non-empty notice. Other rows compare each notice by prefix,
    // because a status may be appended to the text.
    if (notices == QStringList{u"*"_s}) {
        QCOMPARE(seen.size(), 1);  // a failure's own description
        QVERIFY(!seen.first().isEmpty());
    } else {
        // A refusal by status may add the status to the server's word.
        QCOMPARE(seen.size(), notices.size());
        for (qsizetype i = 0; i < seen.size(); ++i)
            QVERIFY2(seen.at(i).startsWith(notices.at(i)), qPrintable(seen.at(i)));
    }
    // The notice type is checked only when a notice was published, since an unchanged state keeps
    // the seeded type.
    if (!seen.isEmpty()) QCOMPARE(int(state.messageType), noticeType);
    // Pointer equality is needed here: an equal but new record would still mean the holder
    // replaced the data.
    if (onShow == u"OLD"_s) {
        QCOMPARE(state.data, before);
    } else {
        QVERIFY(state.data);
        QVERIFY(state.data != before);
        // A record without a material counts as "", so a cleared form and an empty template both
        // match "".
        QCOMPARE(state.data->material ? state.data->material->code : QString(), onShow);
    }
}

// Checks the JSON bodies of an insert and then an update of the same record.
void MaterialOrServiceBlocTest::aSaveSendsTheMaterialAndItsGroup() {
    Rig rig(200, QByteArray::fromStdString(envelope(true, "", held("S1", "typed"))));
    QVERIFY(rig.certificates.isValid());
    // A copy of the typed record with a unit and a company unit added, so these fields can be seen
    // in the body.
    auto record = std::make_shared<MaterialOrService>(*typed(u"S1"_s));
    record->measureUnitDefineCode = 4;
    record->companyUnitDefineDetID = 9;
    // No kind is given here, so the event's default kind is used.
    rig.bloc->add(InsertMaterialOrService{record, 12});
    // Waiting for the insert to finish keeps the two requests in order, so bodies 0 and 1 are the
    // insert and the update.
    QTRY_VERIFY(!rig.bloc->state().isLoading && rig.bloc->state().data);
    // An update without a group.
    rig.bloc->add(UpdateMaterialOrService{record, std::nullopt});
    // The second request is recorded before loading ends. The test waits for both conditions.
    QTRY_COMPARE(rig.sent().size(), 2);
    QTRY_VERIFY(!rig.bloc->state().isLoading);
    // The insert body carries the record's fields at top level, plus the group code 12.
    const QJsonObject inserted = QJsonDocument::fromJson(rig.bodies.at(0)).object();
    QCOMPARE(inserted.value(u"code"_s).toString(), u"S1"_s);
    QCOMPARE(inserted.value(u"measureUnitDefineCode"_s).toInt(), 4);
    QCOMPARE(inserted.value(u"companyUnitDefineDetID"_s).toInt(), 9);
    QCOMPARE(inserted.value(u"materialGroupCode"_s).toInt(), 12);
    const QJsonObject updated = QJsonDocument::fromJson(rig.bodies.at(1)).object();
    // A missing group is sent as an explicit JSON null, not left out.
    QVERIFY(updated.contains(u"materialGroupCode"_s));
    QVERIFY(updated.value(u"materialGroupCode"_s).isNull());
    // The material's own keys come first, in their order.
    QVERIFY(rig.bodies.at(0).startsWith(R"({"code":"S1","name":"typed","description":"")"));
}

// Builds a main without a GUI application that runs every private slot.
QTEST_GUILESS_MAIN(MaterialOrServiceBlocTest)
#include "material_or_service_bloc_test.moc"
