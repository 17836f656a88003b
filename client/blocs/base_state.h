#pragma once

#include <QString>
#include <memory>
#include <optional>

// Which toolbar a form shows: a new, unsaved record or a stored one.
enum class FormShowState { insert, update, insertFromOtherForm };

// How a form screen was opened.
enum class FormStartState { showFromMenue, insertFromOtherForm, updateFromOtherForm };

// The kind of a state's message; selects the notice colour.
enum class MessageType { error = 0, success = 1, warning = 2, info = 3 };

// How search results are laid out.
enum class DataStructure { simpleTableData, treeTableData };

// The state every entity form shows. Records are shared, and a state's record
// compares by identity: two states hold the same record only when they hold
// the same object.
template <typename T>
struct BaseState {
    bool isLoading = false;
    bool mustSetData = false;
    std::shared_ptr<const T> data;
    FormShowState showState = FormShowState::update;
    MessageType messageType = MessageType::info;
    QString message;

    // Fields to change; an absent field, or a null record, keeps the old value.
    struct Patch {
        std::optional<bool> isLoading;
        std::optional<bool> mustSetData;
        std::shared_ptr<const T> data;
        std::optional<FormShowState> showState;
        std::optional<MessageType> messageType;
        std::optional<QString> message;
    };

    BaseState copyWith(Patch patch = {}) const {
        BaseState next = *this;
        if (patch.isLoading) next.isLoading = *patch.isLoading;
        if (patch.mustSetData) next.mustSetData = *patch.mustSetData;
        if (patch.data) next.data = std::move(patch.data);
        if (patch.showState) next.showState = *patch.showState;
        if (patch.messageType) next.messageType = *patch.messageType;
        if (patch.message) next.message = *patch.message;
        return next;
    }

    friend bool operator==(const BaseState& a, const BaseState& b) {
        return a.isLoading == b.isLoading && a.mustSetData == b.mustSetData && a.data == b.data &&
               a.showState == b.showState && a.messageType == b.messageType && a.message == b.message;
    }
};
