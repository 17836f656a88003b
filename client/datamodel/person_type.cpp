#include "datamodel/person_type.h"

QString toString(PersonType type) {
    return type == PersonType::real ? QStringLiteral("PersonType.real") : QStringLiteral("PersonType.legal");
}
