/*
 * Runs the fiscal year form's events against the repository and publishes the states the form
 * redraws from. Each handler first publishes loading, awaits one repository call, then publishes
 * either a failure or, usually, two states: the first carries the success message for the snack,
 * and the second sets mustSetData so the form refills its inputs. Inserts and updates pass through
 * saves_, so only one runs at a time. Refreshes are numbered so that a stale reply is dropped. An
 * exception from a call becomes an error message through describeFailure.
 */
#include "blocs/account_fiscal_year/account_fiscal_year_bloc.h"

#include "blocs/account_fiscal_year/account_fiscal_year_texts.h"
#include "datamodel/json_error.h"

using namespace Qt::StringLiterals;

AccountFiscalYearBloc::AccountFiscalYearBloc(std::shared_ptr<FiscalYearRepository> repository)
    : repository_(std::move(repository)) {
    // New, delete and refresh bypass saves_; only the two save events are serialized.
    on<NewAccountFiscalYear>([this](NewAccountFiscalYear e) { return _onNew(e); });
    on<InsertAccountFiscalYear>(
        [this](InsertAccountFiscalYear e) { return saves_.run([this, e] { return _onInsert(e); }); });
    on<UpdateAccountFiscalYear>(
        [this](UpdateAccountFiscalYear e) { return saves_.run([this, e] { return _onUpdate(e); }); });
    on<DeleteAccountFiscalYear>([this](DeleteAccountFiscalYear e) { return _onDelete(e); });
    on<RefreshAccountFiscalYear>([this](RefreshAccountFiscalYear e) { return _onRefresh(e); });
}

void AccountFiscalYearBloc::publishLoading() {
    // mustSetData is false and the message is empty, so the form neither refills its inputs nor
    // shows a snack, and text typed during the wait survives.
    publish(state().copyWith({.isLoading = true, .mustSetData = false, .message = u""_s}));
}

// toInsert switches the mode to insert, so the toolbar rebuilds with the insert actions. It is
// used when a new book could not be created.
void AccountFiscalYearBloc::publishFailure(const QString& message, bool toInsert) {
    auto next = state().copyWith(
        {.isLoading = false, .mustSetData = false, .messageType = MessageType::error, .message = message});
    if (toInsert) next.showState = FormShowState::insert;
    publish(next);
}

QCoro::Task<> AccountFiscalYearBloc::_onNew(NewAccountFiscalYear event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->create(event.tenantID);
        // A success without a record counts as a failure, because the next state needs a book to
        // fill the inputs.
        if (!reply.succeded || !reply.obj) {
            publishFailure(reply.message, true);
            co_return;
        }
        // The first state carries the creating message for the snack. The second, with an empty
        // message and mustSetData, refills the inputs in insert mode. The form's notify skips the
        // session reload for the creating message even though it is a success.
        publish(state().copyWith({.isLoading = false,
                                  .data = reply.obj,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(FiscalYearTexts::creating)}));
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::insert,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()), true);
    }
}

QCoro::Task<> AccountFiscalYearBloc::_onInsert(InsertAccountFiscalYear event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->insert(event.record);
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        publish(state().copyWith({.isLoading = false,
                                  .data = reply.obj,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(FiscalYearTexts::inserted)}));
        // After an insert the form gets an empty book in insert mode, ready for the next entry.
        // The stored record went out only with the success message.
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = std::make_shared<const AccountingFiscalYear>(),
                                  .showState = FormShowState::insert,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountFiscalYearBloc::_onUpdate(UpdateAccountFiscalYear event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->update(event.record);
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        // The success state leaves data as it was; only the second state carries the server's
        // record, in update mode.
        publish(state().copyWith({.isLoading = false,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(FiscalYearTexts::updated)}));
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountFiscalYearBloc::_onDelete(DeleteAccountFiscalYear event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->deleteYear(event.fiscalYearID, event.tenantID);
        // When the reply has no record, whatever succeded says, the form is cleared to an empty
        // book in insert mode with no message.
        if (!reply.obj) {
            publish(state().copyWith({.isLoading = false,
                                      .mustSetData = true,
                                      .data = std::make_shared<const AccountingFiscalYear>(),
                                      .showState = FormShowState::insert,
                                      .message = u""_s}));
            co_return;
        }
        // A returned record is shown in update mode with the deleted message, and the form's
        // notify then reloads the session's roles.
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .messageType = MessageType::success,
                                  .message = QString::fromUtf16(FiscalYearTexts::deleted)}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> AccountFiscalYearBloc::_onRefresh(RefreshAccountFiscalYear event) {
    // Two quick picks: the first takes mine 1 and the second mine 2. When the first reply arrives
    // refreshes_ is 2, so that reply returns without publishing and the second one's state wins.
    // The catch runs the same test, so a stale failure stays silent too.
    const quint64 mine = ++refreshes_;
    publishLoading();
    try {
        const auto reply = co_await repository_->refresh(event.fiscalYearID, event.tenantID);
        if (mine != refreshes_) co_return;  // a later pick is on its way: its reply is shown
        // A refusal without a book to show, or a reply without one, cannot be shown.
        if (!reply.obj) throw JsonFormatError(u"obj"_s, u"a record is required"_s);
        // A refusal with a reason is shown; without one (a tenant with no book yet)
        // the template book simply opens for insert.
        const bool refused = !reply.succeded && !reply.message.isEmpty();
        // Example: succeded true shows update mode with no snack. succeded false with an empty
        // message shows reply.obj in insert mode with no snack. succeded false with a message
        // shows the book in insert mode and the message as an error.
        auto next =
            state().copyWith({.isLoading = false,
                              .mustSetData = true,
                              .data = reply.obj,
                              .showState = reply.succeded ? FormShowState::update : FormShowState::insert,
                              .message = refused ? reply.message : u""_s});
        if (refused) next.messageType = MessageType::error;
        publish(next);
    } catch (...) {
        if (mine == refreshes_) publishFailure(describeFailure(std::current_exception()));
    }
}
