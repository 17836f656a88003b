#include "datamodel/accounting_code_lists.h"

const QList<NameValue>& entityTypes() {
    // 16 is accumulated depreciation: the one balance sheet section (a contra
    // asset the balance sheet subtracts) that has no kind of its own otherwise.
    static const QList<NameValue> list{
        {QString::fromUtf16(u"تراز نامه ای - دارایی های جاری"), 11},
        {QString::fromUtf16(u"تراز نامه ای - دارایی های غیر جاری"), 12},
        {QString::fromUtf16(u"تراز نامه ای - حقوق صاحبان سهام"), 13},
        {QString::fromUtf16(u"تراز نامه ای - بدهی های جاری"), 14},
        {QString::fromUtf16(u"تراز نامه ای - بدهی های غیر جاری"), 15},
        {QString::fromUtf16(u"تراز نامه ای - استهلاک انباشته"), 16},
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

const QList<NameValue>& accountTypes() {
    static const QList<NameValue> list{
        {QString::fromUtf16(u"کل"), 1},
        {QString::fromUtf16(u"معین"), 2},
        {QString::fromUtf16(u"تفصیل"), 3},
        {QString::fromUtf16(u"تفصیل سطح چندم"), 4},
    };
    return list;
}
