#pragma once

#include <QString>
#include <optional>
#include <type_traits>
#include <variant>

#include "blocs/base_state.h"
#include "datamodel/person_type.h"
#include "datamodel/user_data.h"

struct AuthInitial {
    friend bool operator==(const AuthInitial&, const AuthInitial&) = default;
};

struct AuthLoading {
    friend bool operator==(const AuthLoading&, const AuthLoading&) = default;
};

struct AuthAuthenticated {
    UserData userData;
    QString message;  // always empty
    friend bool operator==(const AuthAuthenticated&, const AuthAuthenticated&) = default;
};

struct AuthUnauthenticated {
    QString message;  // empty except after a tenant registration
    std::optional<MessageType> messageType;
    friend bool operator==(const AuthUnauthenticated&, const AuthUnauthenticated&) = default;
};

struct AuthFailure {
    QString message;
    std::optional<MessageType> messageType;  // always none
    friend bool operator==(const AuthFailure&, const AuthFailure&) = default;
};

struct AuthSignUp {
    QString message;
    std::optional<MessageType> messageType;
    friend bool operator==(const AuthSignUp&, const AuthSignUp&) = default;
};

// What the user typed into the tenant form, carried by the state that shows
// the form again after a refused registration.
struct TenantEntry {
    QString title;
    QString name;
    QString phoneNumber;
    bool sexuality = false;
    friend bool operator==(const TenantEntry&, const TenantEntry&) = default;
};

struct AuthTenant {
    QString message;
    std::optional<MessageType> messageType;
    int personCode = 0;  // the person who registered
    QString firstName;
    QString lastName;
    QString phoneNumber;
    bool sexuality = false;
    bool representorIsOwner = false;
    PersonType personType = PersonType::legal;
    // The form's own values to show again; none: the form fills from the
    // fields above.
    std::optional<TenantEntry> entered;
    friend bool operator==(const AuthTenant&, const AuthTenant&) = default;
};

struct AuthForgetCredentials {
    QString message;  // always empty
    friend bool operator==(const AuthForgetCredentials&, const AuthForgetCredentials&) = default;
};

// One of the authentication states; compares by kind and fields.
class AuthState {
public:
    using Value = std::variant<AuthInitial, AuthLoading, AuthAuthenticated, AuthUnauthenticated, AuthFailure,
                               AuthSignUp, AuthTenant, AuthForgetCredentials>;

    AuthState() = default;
    // A state of any kind converts to an AuthState.
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, AuthState>) AuthState(T state) : value_(std::move(state)) {}

    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }
    // The state as its kind, or null when it is of another kind.
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    const Value& value() const { return value_; }
    // The kind's name, for test failures.
    QString kindName() const;

    friend bool operator==(const AuthState&, const AuthState&) = default;

private:
    Value value_;
};
