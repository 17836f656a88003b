#pragma once

#include <QString>

// Whether a person is a natural one or a legal one (a company, a school...).
enum class PersonType { real, legal };

// "PersonType.real", "PersonType.legal".
QString toString(PersonType type);
