#pragma once

#include <QString>

#include "datamodel/person_type.h"

struct AppStarted {
    friend bool operator==(const AppStarted&, const AppStarted&) = default;
};

struct LoginRequested {
    QString username;
    QString password;
    friend bool operator==(const LoginRequested&, const LoginRequested&) = default;
};

struct LogoutRequested {
    friend bool operator==(const LogoutRequested&, const LogoutRequested&) = default;
};

struct SignUpRequested {
    QString firstName;
    QString lastName;
    QString phoneNumber;
    bool sexuality = false;  // true: male
    QString username;
    QString password;
    friend bool operator==(const SignUpRequested&, const SignUpRequested&) = default;
};

struct TenantRequested {
    QString title;
    QString name;
    int representatorCode = 0;
    QString phoneNumber;
    bool personType = false;  // true: legal person
    bool sexuality = false;   // true: male
    bool representorIsOwner = false;
    // Only to show the form again after a failure.
    QString representatorFirstName;
    QString representatorLastName;
    QString representatorPhoneNumber;
    bool representatorSexuality = false;
    friend bool operator==(const TenantRequested&, const TenantRequested&) = default;
};

struct OpenTenantMode {
    QString firstName;
    QString lastName;
    int personCode = 0;
    QString phoneNumber;
    bool sexuality = false;
    bool representorIsOwner = false;
    PersonType personType = PersonType::legal;
    friend bool operator==(const OpenTenantMode&, const OpenTenantMode&) = default;
};

struct OpenSignUpMode {
    friend bool operator==(const OpenSignUpMode&, const OpenSignUpMode&) = default;
};

struct OpenForgetCredentialsMode {
    friend bool operator==(const OpenForgetCredentialsMode&, const OpenForgetCredentialsMode&) = default;
};
