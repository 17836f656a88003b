#include "datamodel/account_node.h"

AccountNode AccountNode::read(const JsonValue& o) {
    AccountNode r;
    r.nodeCode = kjson::truncatedInt(o, "nodeCode");
    r.tenantID = kjson::truncatedInt(o, "tenantID");
    r.fiscalYearID = kjson::truncatedInt(o, "fiscalYearID");
    r.nodeType = kjson::requiredBool(o, "nodeType");
    r.accountCode = kjson::requiredText(o, "accountCode");
    r.accountName = kjson::requiredText(o, "accountName");
    r.fullAccountCode = kjson::requiredText(o, "fullAccountCode");
    r.fullAccountName = kjson::requiredText(o, "fullAccountName");
    r.accountDescription = kjson::optionalText(o, "accountDescription");
    r.nodeLevel = kjson::truncatedInt(o, "nodeLevel");
    r.hasChild = kjson::requiredBool(o, "hasChild");
    r.sumDebit = kjson::optionalRials(o, "sumDebit");
    r.sumCredit = kjson::optionalRials(o, "sumCredit");
    return r;
}

qint64 AccountNode::remainedDebit() const {
    const qint64 d = sumDebit.value_or(0);
    const qint64 c = sumCredit.value_or(0);
    return d > c ? d - c : 0;
}

qint64 AccountNode::remainedCredit() const {
    const qint64 d = sumDebit.value_or(0);
    const qint64 c = sumCredit.value_or(0);
    return c > d ? c - d : 0;
}

QString AccountNode::nodeLevelName() const {
    switch (nodeLevel) {
        case 0:
            return QString::fromUtf16(u"گروه حساب");
        case 1:
            return QString::fromUtf16(u"حساب کل");
        case 2:
            return QString::fromUtf16(u"حساب معین");
        case 3:
            return QString::fromUtf16(u"حساب تفصیل");
        default:
            if (nodeLevel < 0) return {};
            return QString::fromUtf16(u"حساب تفصیل سطح ") + QString::number(qint64(nodeLevel) - 2);
    }
}
