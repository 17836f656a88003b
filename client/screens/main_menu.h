#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include "blocs/session/session_cubit.h"

// One entry of the side menu, or a group of entries.
struct MenuItem {
    QString key;  // also the route; empty for a group
    QString label;
    QString materialIcon;      // a bundled standard icon, or empty
    char32_t fontAwesome = 0;  // else a code point of the icon font
    bool brand = false;        // the code point is from the brands font
    QStringList permissions;   // all needed
    QList<MenuItem> children;  // a group's entries

    bool isGroup() const { return !children.isEmpty(); }
    // The keys that highlight the entry or group.
    QStringList keys() const;
    QIcon icon(const QColor& color) const;
};

// The whole side menu, top to bottom.
const QList<MenuItem>& mainMenu();

// The entries and groups the permissions allow; a group only with every one
// of its permissions, an entry only with its own.
QList<MenuItem> visibleMenu(const PermissionLevels& levels);
