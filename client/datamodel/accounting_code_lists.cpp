/*
 * Holds the fixed name-value lists behind the account screens and looks up the name of a nature.
 * Each list is a function-local static, built on the first call and then returned by reference, so
 * every caller shares one instance for the life of the program.
 */
#include "datamodel/accounting_code_lists.h"

const QList<NameValue>& entityTypes() {
    // The coding the group form stores and the balance sheet reads, so that
    // filtering by a kind finds exactly the groups stored with it.
    static const QList<NameValue> list{
        {QString::fromUtf16(u"تراز نامه ای - دارایی های جاری"), 11},
        {QString::fromUtf16(u"تراز نامه ای - دارایی های غیر جاری"), 12},
        {QString::fromUtf16(u"تراز نامه ای - استهلاک انباشته"), 13},
        {QString::fromUtf16(u"تراز نامه ای - بدهی های جاری"), 15},
        {QString::fromUtf16(u"تراز نامه ای - بدهی های غیر جاری"), 16},
        {QString::fromUtf16(u"تراز نامه ای - حقوق صاحبان سهام"), 17},
        {QString::fromUtf16(u"انتظامی"), 21},
        {QString::fromUtf16(u"طرف انتظامی"), 22},
        {QString::fromUtf16(u"سود و زیانی - درآمد"), 31},
        {QString::fromUtf16(u"سود و زیانی - هزینه"), 32},
    };
    return list;
}

const QList<NameValue>& accountStates() {
    static const QList<NameValue> list{
        {QString::fromUtf16(u"بدهکار"), 1},
        {QString::fromUtf16(u"بستانکار"), 2},
        {QString::fromUtf16(u"ماهیتا بدهکار"), 3},
        {QString::fromUtf16(u"ماهیتا بستانکار"), 4},
    };
    return list;
}

// Linear search over accountStates(): 3 gives the name stored with 3, while an absent code or one
// not in the list, such as 7, gives an empty string.
QString accountStateName(std::optional<int> accountStateCode) {
    if (!accountStateCode) return QString();
    for (const NameValue& item : accountStates())
        if (item.value == *accountStateCode) return item.name;
    return QString();
}

// The values run 1 to 4 in the order listed and match accountTypeCode.
const QList<NameValue>& accountTypes() {
    static const QList<NameValue> list{
        {QString::fromUtf16(u"کل"), 1},
        {QString::fromUtf16(u"معین"), 2},
        {QString::fromUtf16(u"تفصیل"), 3},
        {QString::fromUtf16(u"تفصیل سطح چندم"), 4},
    };
    return list;
}
