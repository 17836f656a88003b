#pragma once

#include <QList>
#include <optional>

#include "datamodel/name_value.h"

// The fixed code lists of the accounts, built once and shared by every screen.

// The entity kind of an account group; the tens digit is the family:
// 1 balance sheet, 2 memorandum accounts, 3 profit and loss.
const QList<NameValue>& entityTypes();
// The nature of an account (accountStateCode).
const QList<NameValue>& accountStates();
// The word of a nature as the lists name it, the one mapping every screen
// uses; "" for an absent or unknown nature.
QString accountStateName(std::optional<int> accountStateCode);
// The level of an account (accountTypeCode), 1 to 4.
const QList<NameValue>& accountTypes();
