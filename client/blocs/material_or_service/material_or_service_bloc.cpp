/*
 * Turns material-or-service form events into repository calls and publishes each outcome as a copy
 * of the current state. Every handler first publishes loading, then awaits the repository; a
 * success often publishes twice, first the message and then mustSetData with the record and the
 * insert or update mode, which pushes the record into the form. Insert and update run inside
 * saves_.run, while the other events call their handlers directly. Refusals and thrown errors,
 * including a missing record turned into a JsonFormatError, end in publishFailure with the error
 * message type.
 */
#include "blocs/material_or_service/material_or_service_bloc.h"

#include "blocs/material_or_service/material_texts.h"
#include "datamodel/json_error.h"

using namespace Qt::StringLiterals;

namespace {
// Turns a MaterialTexts constant into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

MaterialOrServiceBloc::MaterialOrServiceBloc(std::shared_ptr<MaterialRepository> repository)
    : repository_(std::move(repository)) {
    on<NewMaterialOrService>([this](NewMaterialOrService e) { return _onNewMaterialOrService(e); });
    on<InsertMaterialOrService>([this](InsertMaterialOrService e) {
        // The event is copied into the closure, so it stays alive until saves_ runs the handler.
        return saves_.run([this, e] { return _onInsertMaterialOrService(e); });
    });
    on<UpdateMaterialOrService>([this](UpdateMaterialOrService e) {
        return saves_.run([this, e] { return _onUpdateMaterialOrService(e); });
    });
    on<DeleteMaterialOrService>(
        [this](DeleteMaterialOrService e) { return _onDeleteMaterialOrService(std::move(e)); });
    on<CheckIfMaterialOrServiceEists>(
        [this](CheckIfMaterialOrServiceEists e) { return _onCheckIfMaterialOrServiceEists(std::move(e)); });
    on<RefreshMaterialOrService>(
        [this](RefreshMaterialOrService e) { return _onRefreshMaterialOrService(std::move(e)); });
}

void MaterialOrServiceBloc::publishLoading() {
    // mustSetData stays false, so the form keeps what the user typed while the request is out; the
    // previous message is cleared.
    publish(state().copyWith({.isLoading = true, .mustSetData = false, .message = u""_s}));
}

// toInsert also switches the form to insert mode; only the failures of a new record ask for that.
void MaterialOrServiceBloc::publishFailure(const QString& message, bool toInsert) {
    auto next = state().copyWith(
        {.isLoading = false, .mustSetData = false, .messageType = MessageType::error, .message = message});
    if (toInsert) next.showState = FormShowState::insert;
    publish(next);
}

QCoro::Task<> MaterialOrServiceBloc::_onNewMaterialOrService(NewMaterialOrService event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->create(event.tenantID);
        // A refusal, or a success with no record, leaves the form in insert mode with the reply's
        // message as an error.
        if (!reply.succeded || !reply.obj) {
            publishFailure(reply.message, true);
            co_return;
        }
        // The first publish carries the message without setting the form's data; the second pushes
        // the new record into the form in insert mode and clears the message.
        publish(state().copyWith({.isLoading = false,
                                  .data = reply.obj,
                                  .messageType = MessageType::success,
                                  .message = t(MaterialTexts::of(event.kind).creating)}));
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::insert,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()), true);
    }
}

QCoro::Task<> MaterialOrServiceBloc::_onInsertMaterialOrService(InsertMaterialOrService event) {
    publishLoading();
    try {
        MaterialSaveRequest request{event.record, event.materialGroupCode};
        const auto reply = co_await repository_->insert(std::move(request));
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        // A success with no record counts as a malformed reply: the throw is caught below and
        // published as a failure.
        if (!reply.obj) throw JsonFormatError(u"obj"_s, u"a record is required"_s);
        publish(state().copyWith({.isLoading = false,
                                  .data = reply.obj,
                                  .messageType = MessageType::success,
                                  .message = t(MaterialTexts::of(event.kind).inserted)}));
        // The stored material is now the tenant's: a second save updates it
        // instead of inserting the same code again.
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> MaterialOrServiceBloc::_onUpdateMaterialOrService(UpdateMaterialOrService event) {
    publishLoading();
    try {
        MaterialSaveRequest request{event.record, event.materialGroupCode};
        const auto reply = co_await repository_->update(std::move(request));
        if (!reply.succeded) {
            publishFailure(reply.message);
            co_return;
        }
        if (!reply.obj) throw JsonFormatError(u"obj"_s, u"a record is required"_s);
        // Unlike insert, the message publish leaves data as it was; the returned record reaches
        // the form only in the second publish.
        publish(state().copyWith({.isLoading = false,
                                  .messageType = MessageType::success,
                                  .message = t(MaterialTexts::of(event.kind).updated)}));
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .message = u""_s}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> MaterialOrServiceBloc::_onDeleteMaterialOrService(DeleteMaterialOrService event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->deleteMaterial(event.code, event.tenantID);
        // A refusal with no message is not treated as a failure; it goes on like a success and is
        // decided by whether a record came back.
        if (!reply.succeded && !reply.message.isEmpty()) {
            publishFailure(reply.message);
            co_return;
        }
        // Without a record, the form is filled with an empty TenantMaterial in insert mode; no
        // deleted message is published on this path.
        if (!reply.obj) {
            // Nothing left to show: empty inputs, so that the deleted material
            // is not stored again by accident.
            publish(state().copyWith({.isLoading = false,
                                      .mustSetData = true,
                                      .data = std::make_shared<const TenantMaterial>(),
                                      .showState = FormShowState::insert,
                                      .message = u""_s}));
            co_return;
        }
        // When a record comes back, it is shown in update mode together with the deleted message.
        publish(state().copyWith({.isLoading = false,
                                  .mustSetData = true,
                                  .data = reply.obj,
                                  .showState = FormShowState::update,
                                  .messageType = MessageType::success,
                                  .message = t(MaterialTexts::of(event.kind).deleted)}));
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> MaterialOrServiceBloc::_onCheckIfMaterialOrServiceEists(CheckIfMaterialOrServiceEists event) {
    // Loading without copying the shown record back: the typed code and
    // inputs must survive the check.
    publishLoading();
    try {
        const auto reply = co_await repository_->checkExists(event.code, event.tenantID, event.pointID);
        // A failed check only ends loading: no message is shown and the form is left as it was.
        if (!reply.succeded) {
            publish(state().copyWith({.isLoading = false}));
            co_return;
        }
        switch (reply.result) {
            case MaterialCheckReply::heldByTenant:
            case MaterialCheckReply::heldElsewhere:
                // The found record fills the form either way: a record the tenant already holds
                // opens for update, and one held elsewhere opens for insert, so the tenant can add
                // it.
                publish(state().copyWith({.isLoading = false,
                                          .mustSetData = true,
                                          .data = reply.obj,
                                          .showState = reply.result == MaterialCheckReply::heldByTenant
                                                           ? FormShowState::update
                                                           : FormShowState::insert,
                                          .message = u""_s}));
                break;
            case MaterialCheckReply::unknown:
                // An unknown code keeps the user's inputs, since mustSetData is false, and
                // switches the form to insert mode.
                publish(state().copyWith({.isLoading = false,
                                          .mustSetData = false,
                                          .showState = FormShowState::insert,
                                          .message = u""_s}));
                break;
            default:
                // Any other result only ends loading.
                publish(state().copyWith({.isLoading = false}));
        }
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> MaterialOrServiceBloc::_onRefreshMaterialOrService(RefreshMaterialOrService event) {
    publishLoading();
    try {
        const auto reply = co_await repository_->refresh(event.code, event.tenantID, event.materialType);
        // Even a refusal must carry a record, or the reply counts as malformed and goes to
        // publishFailure.
        if (!reply.obj) throw JsonFormatError(u"obj"_s, u"a record is required"_s);
        // A refusal with a reason is shown; without one (a tenant without
        // materials) the record simply opens for insert.
        const bool refused = !reply.succeded && !reply.message.isEmpty();
        // For example, succeded false with an empty message loads the record in insert mode with
        // no message, while succeded false with a reason shows that reason in insert mode.
        auto next =
            state().copyWith({.isLoading = false,
                              .mustSetData = true,
                              .data = reply.obj,
                              .showState = reply.succeded ? FormShowState::update : FormShowState::insert,
                              .message = refused ? reply.message : u""_s});
        // The error type is set only for a refusal with a reason; otherwise messageType is left as
        // copyWith produced it.
        if (refused) next.messageType = MessageType::error;
        publish(next);
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}
