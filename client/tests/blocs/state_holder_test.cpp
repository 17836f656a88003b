// The state-holder machinery every entity form relies on.
#include <QCoroTimer>
#include <QtTest>
#include <stdexcept>

#include "await_task.h"
#include "blocs/bloc.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

struct Record {
    QString name;
};
using RecordState = BaseState<Record>;

struct Save {
    QString name;
    std::chrono::milliseconds wait;
};
struct Explode {};
struct PublishTwice {};

// A holder whose handlers wait on timers and log where they are.
class RecordBloc : public FormBloc<Record> {
public:
    RecordBloc() {
        on<Save>([this](Save event) { return onSave(std::move(event)); });
        on<Explode>([this](Explode) { return onExplode(); });
        on<PublishTwice>([this](PublishTwice) -> QCoro::Task<> {
            publish(state().copyWith({.isLoading = true}));
            publish(state().copyWith({.isLoading = true}));
            co_return;
        });
    }
    void set(RecordState next) { publish(std::move(next)); }

    QStringList steps;

private:
    QCoro::Task<> onSave(Save event) {
        steps << u"start "_s + event.name;
        publish(state().copyWith({.isLoading = true, .message = u""_s}));
        co_await QCoro::sleepFor(event.wait);
        steps << u"end "_s + event.name;
        publish(state().copyWith({.isLoading = false,
                                  .data = std::make_shared<const Record>(Record{event.name}),
                                  .messageType = MessageType::success,
                                  .message = event.name}));
    }
    QCoro::Task<> onExplode() {
        publish(state().copyWith({.isLoading = true}));
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("سرور پاسخ نداد");
    }
};

}  // namespace

class StateHolderTest : public QObject {
    Q_OBJECT

private slots:
    void copyWithKeepsWhatIsNotGiven();
    void recordsCompareByIdentity();
    void equalStateIsNotDeliveredTwice();
    void statesArriveInPublicationOrder();
    void senderIsNotBlockedAndHandlersInterleave();
    void throwingHandlerEndsInAnErrorState();
    void subscriptionConditionsCompareWithThePreviousDelivery();
    void listenerOfAClosedScreenIsDropped();
    void runningHandlerKeepsItsHolderAlive();
};

void StateHolderTest::copyWithKeepsWhatIsNotGiven() {
    const auto record = std::make_shared<const Record>(Record{u"a"_s});
    const RecordState state{.isLoading = true,
                            .mustSetData = true,
                            .data = record,
                            .showState = FormShowState::insert,
                            .messageType = MessageType::warning,
                            .message = u"m"_s};
    QVERIFY(state.copyWith() == state);
    QVERIFY(state.copyWith({.data = nullptr}) == state);
    QCOMPARE(state.copyWith({.data = nullptr}).data, record);

    const RecordState changed = state.copyWith({.isLoading = false, .message = u""_s});
    QCOMPARE(changed.isLoading, false);
    QCOMPARE(changed.message, QString());
    QCOMPARE(changed.mustSetData, true);
    QCOMPARE(changed.showState, FormShowState::insert);
    QCOMPARE(changed.messageType, MessageType::warning);
    QCOMPARE(changed.data, record);

    const RecordState initial;
    QCOMPARE(initial.showState, FormShowState::update);
    QCOMPARE(initial.messageType, MessageType::info);
    QVERIFY(!initial.isLoading && !initial.mustSetData && !initial.data && initial.message.isEmpty());
}

void StateHolderTest::recordsCompareByIdentity() {
    const auto first = std::make_shared<const Record>(Record{u"same"_s});
    const auto twin = std::make_shared<const Record>(Record{u"same"_s});
    QVERIFY(RecordState{}.copyWith({.data = first}) == RecordState{}.copyWith({.data = first}));
    QVERIFY(!(RecordState{}.copyWith({.data = first}) == RecordState{}.copyWith({.data = twin})));
}

void StateHolderTest::equalStateIsNotDeliveredTwice() {
    auto bloc = std::make_shared<RecordBloc>();
    QObject screen;
    QList<RecordState> delivered;
    bloc->subscribe(&screen, [&](const RecordState&, const RecordState& next) { delivered << next; });

    bloc->set(RecordState{});  // equal to the initial state, but the first publication
    bloc->add(PublishTwice{});
    bloc->set(bloc->state());
    QCOMPARE(delivered.size(), 2);
    QCOMPARE(delivered.last().isLoading, true);
}

void StateHolderTest::statesArriveInPublicationOrder() {
    auto bloc = std::make_shared<RecordBloc>();
    QObject screen;
    QStringList seen;
    // A listener that publishes while a state is being delivered.
    bloc->subscribe(&screen, [&](const RecordState&, const RecordState& next) {
        seen << u"first:"_s + next.message;
        if (next.message == u"a") bloc->set(next.copyWith({.message = u"b"_s}));
    });
    bloc->subscribe(
        &screen, [&](const RecordState&, const RecordState& next) { seen << u"second:"_s + next.message; });

    bloc->set(RecordState{}.copyWith({.message = u"a"_s}));

    QCOMPARE(seen, (QStringList{u"first:a"_s, u"second:a"_s, u"first:b"_s, u"second:b"_s}));
    QCOMPARE(bloc->state().message, u"b"_s);
}

void StateHolderTest::senderIsNotBlockedAndHandlersInterleave() {
    auto bloc = std::make_shared<RecordBloc>();
    bloc->add(Save{u"slow"_s, 80ms});
    bloc->add(Save{u"fast"_s, 5ms});
    // Both handlers have started and neither has finished: add() did not wait.
    QCOMPARE(bloc->steps, (QStringList{u"start slow"_s, u"start fast"_s}));

    QTRY_COMPARE(bloc->steps.size(), 4);
    QCOMPARE(bloc->steps, (QStringList{u"start slow"_s, u"start fast"_s, u"end fast"_s, u"end slow"_s}));
    // Each handler publishes on the state current when it resumes.
    QCOMPARE(bloc->state().message, u"slow"_s);
    QCOMPARE(bloc->state().data->name, u"slow"_s);
}

void StateHolderTest::throwingHandlerEndsInAnErrorState() {
    auto bloc = std::make_shared<RecordBloc>();
    bloc->add(Explode{});
    QVERIFY(bloc->state().isLoading);
    QTRY_COMPARE(bloc->state().messageType, MessageType::error);
    QCOMPARE(bloc->state().message, u"سرور پاسخ نداد"_s);
    QCOMPARE(bloc->state().isLoading, false);
}

void StateHolderTest::subscriptionConditionsCompareWithThePreviousDelivery() {
    auto bloc = std::make_shared<RecordBloc>();
    QObject screen;
    QStringList redraws, notices;
    bloc->subscribe(
        &screen,
        BlocView<RecordState>{
            .redrawWhen = [](const RecordState& previous,
                             const RecordState& next) { return previous.data != next.data; },
            .redraw = [&](const RecordState& s) { redraws << (s.data ? s.data->name : u"-"_s); },
            .notifyWhen = [](const RecordState&, const RecordState& next) { return !next.message.isEmpty(); },
            .notify = [&](const RecordState& s) { notices << s.message; },
        });
    bloc->add(Save{u"one"_s, 1ms});
    QTRY_COMPARE(notices, QStringList{u"one"_s});
    QCOMPARE(redraws, QStringList{u"one"_s});  // the loading state kept the record: no redraw
    bloc->set(bloc->state().copyWith({.message = u""_s}));
    QCOMPARE(notices, QStringList{u"one"_s});
    QCOMPARE(redraws, QStringList{u"one"_s});
}

void StateHolderTest::listenerOfAClosedScreenIsDropped() {
    auto bloc = std::make_shared<RecordBloc>();
    int calls = 0;
    {
        QObject screen;
        bloc->subscribe(&screen, [&](const RecordState&, const RecordState&) { ++calls; });
        bloc->set(RecordState{}.copyWith({.message = u"1"_s}));
    }
    bloc->set(RecordState{}.copyWith({.message = u"2"_s}));
    QCOMPARE(calls, 1);
}

void StateHolderTest::runningHandlerKeepsItsHolderAlive() {
    auto bloc = std::make_shared<RecordBloc>();
    std::weak_ptr<RecordBloc> weak = bloc;
    bloc->add(Save{u"late"_s, 20ms});
    bloc.reset();  // the screen that owned it is gone
    QVERIFY(!weak.expired());
    QTRY_VERIFY(weak.expired());
}

QTEST_GUILESS_MAIN(StateHolderTest)
#include "state_holder_test.moc"
