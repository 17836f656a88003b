/*
 * Defines the fixed tree of side-menu entries and filters it by the user's permission levels.
 * buildMenu creates the tree once, and mainMenu keeps it in a function-local static. visibleMenu
 * makes a fresh filtered copy on each call, dropping entries, and children of groups, that the
 * levels do not allow. keys tells which route keys an entry or group answers to, and icon picks
 * how that entry is drawn. Both work the same on the full tree and on filtered copies, and no
 * other state is shared between these functions.
 */
#include "screens/main_menu.h"

#include "app_style.h"
#include "blocs/audit_trail/audit_trail_texts.h"
#include "reports/report_texts.h"
#include "screens/shell_texts.h"

using namespace Qt::StringLiterals;

namespace {
// Turns a null-terminated UTF-16 text constant into a QString. It is used for every label except
// the audit-trail one, which calls QString::fromUtf16 directly.
QString text(const char16_t* t) {
    return QString::fromUtf16(t);
}

// The list order is the top-to-bottom order of the side menu. An entry with an empty materialIcon
// always has a non-zero fontAwesome here, so icon never looks up an empty icon name. A group has
// an empty key and a non-empty children list. Its own permissions gate the whole group before any
// child is checked. Six entries below share the key "material" and differ only in label and icon.
QList<MenuItem> buildMenu() {
    return {MenuItem{.key = u"dashboar"_s,
                     .label = text(ShellTexts::dashboard),
                     .materialIcon = u"dashboard"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"dashboard.show"_s},
                     .children = {}},
            MenuItem{.key = u"material"_s,
                     .label = text(ShellTexts::persons),
                     .materialIcon = u""_s,
                     .fontAwesome = 0xF183,
                     .brand = false,
                     .permissions = {u"material.read"_s},
                     .children = {}},
            MenuItem{.key = u"material"_s,
                     .label = text(ShellTexts::shops),
                     .materialIcon = u""_s,
                     .fontAwesome = 0xF494,
                     .brand = false,
                     .permissions = {u"material.read"_s},
                     .children = {}},
            MenuItem{.key = u"material"_s,
                     .label = text(ShellTexts::booths),
                     .materialIcon = u""_s,
                     .fontAwesome = 0xF54E,
                     .brand = false,
                     .permissions = {u"material.read"_s},
                     .children = {}},
            MenuItem{.key = u"material"_s,
                     .label = text(ShellTexts::counters),
                     .materialIcon = u""_s,
                     .fontAwesome = 0xF756,
                     .brand = false,
                     .permissions = {u"material.read"_s},
                     .children = {}},
            MenuItem{.key = u"material"_s,
                     .label = text(ShellTexts::cashAndBank),
                     .materialIcon = u""_s,
                     .fontAwesome = 0xF19C,
                     .brand = false,
                     .permissions = {u"material.read"_s},
                     .children = {}},
            MenuItem{.key = u"material"_s,
                     .label = text(ShellTexts::goods),
                     .materialIcon = u""_s,
                     .fontAwesome = 0xF02A,
                     .brand = false,
                     .permissions = {u"material.read"_s},
                     .children = {}},
            MenuItem{.key = u"service"_s,
                     .label = text(ShellTexts::services),
                     .materialIcon = u""_s,
                     .fontAwesome = 0xF3EC,
                     .brand = true,
                     .permissions = {u"service.read"_s},
                     .children = {}},
            MenuItem{.key = u"sales_invoice"_s,
                     .label = text(ShellTexts::invoice),
                     .materialIcon = u"receipt_long"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"sales_invoice.read"_s},
                     .children = {}},
            MenuItem{.key = u"accounting_voucher"_s,
                     .label = text(ShellTexts::voucher),
                     .materialIcon = u"edit_note"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"accounting_voucher.read"_s},
                     .children = {}},
            MenuItem{.key = u"accounting_code"_s,
                     .label = text(ShellTexts::accountCode),
                     .materialIcon = u"people"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"accounting_code.read"_s},
                     .children = {}},
            MenuItem{.key = u"accounting_code_group"_s,
                     .label = text(ShellTexts::accountCodeGroup),
                     .materialIcon = u"people"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"accounting_code_group.read"_s},
                     .children = {}},
            MenuItem{.key = u"accounting_fiscal_year"_s,
                     .label = text(ShellTexts::fiscalYear),
                     .materialIcon = u"people"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"accounting_fiscal_year.read"_s},
                     .children = {}},
            MenuItem{.key = {},
                     .label = text(ShellTexts::statements),
                     .materialIcon = u"bar_chart"_s,
                     .fontAwesome = 0,
                     .brand = false,
                     .permissions = {u"accounting_balance.show"_s, u"accounting_profit_and_loss.show"_s},
                     .children = {MenuItem{.key = u"accounting_balance"_s,
                                           .label = text(ShellTexts::balanceSheet),
                                           .materialIcon = u"bar_chart"_s,
                                           .fontAwesome = 0x0,
                                           .brand = false,
                                           .permissions = {u"accounting_balance.show"_s},
                                           .children = {}},
                                  MenuItem{.key = u"trial_balance"_s,
                                           .label = text(ShellTexts::trialBalance),
                                           .materialIcon = u"bar_chart"_s,
                                           .fontAwesome = 0x0,
                                           .brand = false,
                                           .permissions = {u"accounting_profit_and_loss.show"_s},
                                           .children = {}},
                                  MenuItem{.key = u"profit_and_loss"_s,
                                           .label = text(ShellTexts::profitAndLoss),
                                           .materialIcon = u"bar_chart"_s,
                                           .fontAwesome = 0x0,
                                           .brand = false,
                                           .permissions = {u"accounting_profit_and_loss.show"_s},
                                           .children = {}}}},
            MenuItem{.key = u"audit_trail"_s,
                     .label = QString::fromUtf16(AuditTrailTexts::title),
                     .materialIcon = u"history"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"audit_trail.read"_s},
                     .children = {}},
            MenuItem{.key = u"brows_accounts"_s,
                     .label = text(ShellTexts::browseAccounts),
                     .materialIcon = u"people"_s,
                     .fontAwesome = 0x0,
                     .brand = false,
                     .permissions = {u"brows_accounts.show"_s},
                     .children = {}},
            MenuItem{.key = {},
                     .label = text(ShellTexts::reports),
                     .materialIcon = u"bar_chart"_s,
                     .fontAwesome = 0,
                     .brand = false,
                     .permissions = {u"accounting_profit_and_loss.show"_s},
                     .children = {MenuItem{.key = u"accounting_profit_and_loss"_s,
                                           .label = text(ShellTexts::voucherReport),
                                           .materialIcon = u"bar_chart"_s,
                                           .fontAwesome = 0x0,
                                           .brand = false,
                                           .permissions = {u"accounting_profit_and_loss.show"_s},
                                           .children = {}},
                                  MenuItem{.key = u"journal_book"_s,
                                           .label = text(AccountBookTexts::journalTitle),
                                           .materialIcon = u"book"_s,
                                           .fontAwesome = 0x0,
                                           .brand = false,
                                           .permissions = {u"accounting_profit_and_loss.show"_s},
                                           .children = {}},
                                  MenuItem{.key = u"general_ledger_book"_s,
                                           .label = text(AccountBookTexts::generalLedgerTitle),
                                           .materialIcon = u"book"_s,
                                           .fontAwesome = 0x0,
                                           .brand = false,
                                           .permissions = {u"accounting_profit_and_loss.show"_s},
                                           .children = {}}}}};
}
}  // namespace

// A plain entry answers to its own key alone. A group answers to its children's keys, each listed
// once in child order, and never to its own empty key. For the statements group that gives
// accounting_balance, trial_balance and profit_and_loss. On a copy returned by visibleMenu, only
// the children left after filtering are counted.
QStringList MenuItem::keys() const {
    // isGroup looks only at whether children is empty, so a childless entry is treated as a plain
    // entry even if its key is empty.
    if (!isGroup()) return {key};
    QStringList all;
    for (const MenuItem& child : children)
        if (!all.contains(child.key)) all.append(child.key);
    return all;
}

// A non-zero fontAwesome code point always wins over materialIcon. brand then chooses the brands
// style, otherwise the solid style is used. For example, the services entry has brand set, so it
// draws from the brands font. Only when the code point is 0 is the named material icon looked up.
QIcon MenuItem::icon(const QColor& color) const {
    if (fontAwesome != 0)
        return fontAwesomeIcon(fontAwesome, color,
                               brand ? FontAwesomeStyle::Brands : FontAwesomeStyle::Solid);
    return ::materialIcon(materialIcon, color);
}

// The tree is built on the first call and kept until the program ends. C++ guarantees the static
// is initialized once even under concurrent first calls. Callers get a reference to that single
// list.
const QList<MenuItem>& mainMenu() {
    static const QList<MenuItem> menu = buildMenu();
    return menu;
}

// Worked example: with accounting_balance.show granted but not accounting_profit_and_loss.show,
// the statements group fails its own check and is skipped whole, even though its balance-sheet
// child alone would pass. With both granted, all three statement children stay. The reports group
// needs only accounting_profit_and_loss.show, and so do all of its children, so they show or hide
// together.
QList<MenuItem> visibleMenu(const PermissionLevels& levels) {
    QList<MenuItem> shown;
    for (const MenuItem& item : mainMenu()) {
        // An item whose own list fails canAll is dropped along with all of its children, and its
        // children are never checked.
        if (!canAll(levels, item.permissions)) continue;
        MenuItem copy = item;
        // The copy keeps key, label and icon, but its children are rebuilt so that only the
        // permitted ones remain.
        copy.children.clear();
        for (const MenuItem& child : item.children)
            if (canAll(levels, child.permissions)) copy.children.append(child);
        // The test uses the original item, not the copy. A plain entry has no children and is
        // always kept here, while a group left with no permitted child is dropped instead of
        // showing as an empty heading.
        if (item.isGroup() && copy.children.isEmpty()) continue;
        shown.append(copy);
    }
    return shown;
}
