// Reading and writing the records: tables of JSON cases per record, then the
// derived texts.

#include <QJsonDocument>
#include <QTest>
#include <functional>

#include "datamodel/account_brows.h"
#include "datamodel/account_brows_payload_params.h"
#include "datamodel/account_node.h"
#include "datamodel/account_tree_params.h"
#include "datamodel/accounting_balance_id.h"
#include "datamodel/accounting_code.h"
#include "datamodel/accounting_code_group.h"
#include "datamodel/accounting_code_id.h"
#include "datamodel/accounting_code_lists.h"
#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/accounting_voucher.h"
#include "datamodel/accounting_voucher_line.h"
#include "datamodel/balance_data.h"
#include "datamodel/department.h"
#include "datamodel/department_dependency.h"
#include "datamodel/department_dependent.h"
#include "datamodel/department_workshift.h"
#include "datamodel/material_group_data.h"
#include "datamodel/material_group_material_data.h"
#include "datamodel/material_or_service.h"
#include "datamodel/material_property_data.h"
#include "datamodel/material_property_item_data.h"
#include "datamodel/measure_unit_data.h"
#include "datamodel/measure_unit_define_data.h"
#include "datamodel/measure_unit_define_det_data.h"
#include "datamodel/orgchart_point.h"
#include "datamodel/orgchart_position.h"
#include "datamodel/permission_level.h"
#include "datamodel/permission_name.h"
#include "datamodel/person.h"
#include "datamodel/person_email_address.h"
#include "datamodel/person_phone_number.h"
#include "datamodel/personnel.h"
#include "datamodel/point_simple_data.h"
#include "datamodel/search_result.h"
#include "datamodel/tenant.h"
#include "datamodel/tenant_material.h"
#include "datamodel/work_shift.h"

namespace {

using Codec = std::function<QByteArray(QByteArrayView)>;

// Reads the text as the record and writes it back with the keys in order.
template <class T>
Codec codec() {
    // Reads the text into T with fromJsonText and writes it straight back with toJsonText. A
    // JsonFormatError from reading passes out to the caller, which rejected() relies on.
    return [](QByteArrayView text) { return T::fromJsonText(text).toJsonText(); };
}

// Built once, on the first call, as a function-local static. Its keys are the names used in the
// "record" column of the data tables. roundTrip checks that the name is present before it looks it
// up.
const QHash<QString, Codec>& codecs() {
    static const QHash<QString, Codec> table{
        {"AccountingFiscalYear", codec<AccountingFiscalYear>()},
        {"AccountingCodeGroup", codec<AccountingCodeGroup>()},
        {"AccountingCode", codec<AccountingCode>()},
        {"AccountingVoucher", codec<AccountingVoucher>()},
        {"AccountingVoucherLine", codec<AccountingVoucherLine>()},
        {"PointSimpleData", codec<PointSimpleData>()},
        {"Tenant", codec<Tenant>()},
        {"Person", codec<Person>()},
        {"Personnel", codec<Personnel>()},
        {"Department", codec<Department>()},
        {"DepartmentDependency", codec<DepartmentDependency>()},
        {"DepartmentDependent", codec<DepartmentDependent>()},
        {"DepartmentWorkShift", codec<DepartmentWorkShift>()},
        {"WorkShift", codec<WorkShift>()},
        {"OrgChartPosition", codec<OrgChartPosition>()},
        {"OrgChartPoint", codec<OrgChartPoint>()},
        {"PersonEmailAddress", codec<PersonEmailAddress>()},
        {"PersonPhoneNumber", codec<PersonPhoneNumber>()},
        {"MaterialOrService", codec<MaterialOrService>()},
        {"TenantMaterial", codec<TenantMaterial>()},
        {"MeasureUnitDefineData", codec<MeasureUnitDefineData>()},
        {"MeasureUnitDefineDetData", codec<MeasureUnitDefineDetData>()},
        {"MeasureUnitData", codec<MeasureUnitData>()},
        {"MaterialPropertyData", codec<MaterialPropertyData>()},
        {"MaterialPropertyItemData", codec<MaterialPropertyItemData>()},
        {"MaterialGroupMaterialData", codec<MaterialGroupMaterialData>()},
        {"MaterialGroupData", codec<MaterialGroupData>()},
        {"AccountBrows", codec<AccountBrows>()},
        {"BalanceData", codec<BalanceData>()},
        {"PermissionName", codec<PermissionName>()},
        {"PermissionLevel", codec<PermissionLevel>()},
    };
    return table;
}

// Marker for the output column: the written text must equal the input byte for byte.
const char* const kSame = "same";

// The JSON of a minimal account with the given id and parent text.
QByteArray account(int id, const QByteArray& code, const QByteArray& name,
                   const QByteArray& parent = "null") {
    // Code, name and parent are pasted in as raw JSON text with no escaping. So the parent may be
    // "null", a nested account(...) text or any other literal such as "5", and quotes in a name
    // must already be escaped by the caller.
    return R"({"accountID":)" + QByteArray::number(id) + R"(,"accountCode":")" + code +
           R"(","accountName":")" + name + R"(","accountTypeCode":1,"tenantID":1,"parentAccountingCode":)" +
           parent + "}";
}

// The run of null keys that a written Person carries between "Code" and "PersonName".
const QByteArray kPersonNulls =
    R"("PersonTypeCode":null,"AuthenticatedState":null,"CitizenshipState":null,"PersonFirstName":null,)";

QByteArray writtenPerson(int code, const QByteArray& name) {
    // The exact text a Person writes. Keys are in upper camel case, only Code and PersonName carry
    // values, and every other key, including personnel and tenant, is null. An input bedAccount of
    // "b" therefore comes back as "BedAccount":null, and the phone list is not written at all.
    return R"({"Code":)" + QByteArray::number(code) + "," + kPersonNulls + R"("PersonName":")" + name +
           R"(",)" +
           R"("Sex":null,"GroupCode":null,"NationalCode":null,"EconomicNo":null,"IDNo":null,"PostalCode":null,)"
           R"("Address":null,"WebSiteUrl":null,"VisitorCode":null,"PositionPath":null,"GiftPoint":null,)"
           R"("HasGift":null,"CustomerCredit":null,"BusinessType":null,"VisitorPercent":null,"InBlackList":null,)"
           R"("BusinessMould":null,"AccCode":null,"BedAccount":null,"BesAccount":null,"VisitorBesAccount":null,)"
           R"("Description":null,"LastBreakePoint":null,"DefaultBankCode":null,"LogoImageId":null,)"
           R"("NewsLetterSetting":null,"SCMCode":null,"BirthDateTime":null,"DeactivateDateTime":null,)"
           R"("DeactivateUserID":null,"ModifiedDateTime":null,"ModifiedUserID":null,"DeletedDateTime":null,)"
           R"("DeletedUserID":null,"DeathDateTime":null,"DeathUserID":null,"DefaultEmailId":null,)"
           R"("DefaultPhoneNumberId":null,"EdjucationCode":null,"personnel":null,"tenant":null})";
}

// The measure unit nested inside the unit-definition row below.
const QByteArray kUnit = R"({"code":3,"unitName":"kg"})";

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void rejected_data();
    void rejected();

    void readsFromQJsonObject();
    void deepNestingIsRefused();
    void accountFullCodeAndName();
    void emptyAccountAndCopies();
    void codeLists();
    void voucherDefaultsAndLineMap();
    void pointTexts_data();
    void pointTexts();
    void fiscalYearDatesAreFixedWhenFirstRead();
    void departmentDependentKinds();
    void workShiftTimes();
    void accountNodeValues();
    void materialGroupTree();
    void searchResultDecodesByKey();
    void permissionSearch();
    void requestBodies();
    void balanceFigures();
};

// Each row names a record in codecs(), gives the text to read, and gives the exact text it must
// write, or kSame.
void TestRecords::roundTrip_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // Fiscal year: null texts read as "", dates come back as local ISO text.
    QTest::newRow("fiscal year, null name")
        << "AccountingFiscalYear"
        << QByteArray(
               R"({"fiscalYearID":3,"tenantID":1,"name":null,"description":"d","startDate":"2024-03-20T00:00:00","endDate":"2025-03-20T23:59:59.500"})")
        << QByteArray(
               R"({"fiscalYearID":3,"tenantID":1,"name":"","description":"d","startDate":"2024-03-20T00:00:00.000","endDate":"2025-03-20T23:59:59.500"})");
    // A UTC time keeps its Z and gains milliseconds, and a null endDate stays null.
    QTest::newRow("fiscal year, UTC date")
        << "AccountingFiscalYear"
        << QByteArray(
               R"({"fiscalYearID":3,"tenantID":1,"name":"n","description":"","startDate":"2024-03-20T10:00:00Z","endDate":null})")
        << QByteArray(
               R"({"fiscalYearID":3,"tenantID":1,"name":"n","description":"","startDate":"2024-03-20T10:00:00.000Z","endDate":null})");

    // Account group: "" for the list reads as no list, written back as null;
    // a list is written as one JSON text.
    QTest::newRow("group, empty text list")
        << "AccountingCodeGroup"
        << QByteArray(
               R"({"code":1,"tenantID":2,"accountGroupName":null,"entityType":11,"description":"x","accountingCodes":""})")
        << QByteArray(
               R"({"code":1,"tenantID":2,"accountGroupName":"","entityType":11,"description":"x","accountingCodes":null})");
    // The array under accountingCodes is written back as a single JSON string. Inside it, the
    // account gains every one of its keys, with defaults for the absent ones: "" for texts and
    // null for optionals.
    QTest::newRow("group, list as text")
        << "AccountingCodeGroup"
        << QByteArray(
               R"({"code":1,"tenantID":2,"entityType":11,"accountingCodes":[{"accountID":5,"accountTypeCode":1,"tenantID":2}]})")
        << QByteArray(
               R"({"code":1,"tenantID":2,"accountGroupName":"","entityType":11,"description":"","accountingCodes":"[{\"accountID\":5,\"accountCode\":\"\",\"accountName\":\"\",\"accountTypeCode\":1,\"tenantID\":2,\"parentAccountID\":null,\"formalType\":null,\"relatedObjCode\":null,\"description\":\"\",\"accountGroupCode\":null,\"accountStateCode\":null,\"parentAccountingCode\":null,\"accountingCodeGroup\":null}]"})");

    // Account: all thirteen keys, "" for the parent reads as none.
    QTest::newRow("account, parent empty text")
        << "AccountingCode"
        << QByteArray(
               R"({"accountID":9,"accountTypeCode":2,"tenantID":1,"parentAccountingCode":"","accountingCodeGroup":null,"formalType":0})")
        << QByteArray(
               R"({"accountID":9,"accountCode":"","accountName":"","accountTypeCode":2,"tenantID":1,"parentAccountID":null,"formalType":0,"relatedObjCode":null,"description":"","accountGroupCode":null,"accountStateCode":null,"parentAccountingCode":null,"accountingCodeGroup":null})");

    // Voucher: no lines give [], a numeric text sum reads as whole rials.
    QTest::newRow("voucher, text sum, no lines")
        << "AccountingVoucher"
        << QByteArray(
               R"({"voucherNumber":4,"tenantID":1,"fiscalYearID":2,"sumCredit":0,"sumDebit":"1500","voucherDateTime":"2024-03-23T10:20:30.040"})")
        << QByteArray(
               R"({"voucherID":null,"voucherNumber":4,"tenantID":1,"fiscalYearID":2,"voucherCreatorType":null,"description":null,"longDescription":null,"voucherType":null,"reality":null,"voucherOwner":null,"createdPointId":null,"certainedPointId":null,"deletedPointId":null,"voucherDateTime":"2024-03-23T10:20:30.040","certainedDateTime":null,"createdDateTime":null,"deletedDateTime":null,"createdPointData":null,"certainedPointData":null,"deletedPointData":null,"accountingVoucherLines":[],"accountingVoucherLinesCount":null,"sumCredit":0,"sumDebit":1500})");
    // Line: amounts are whole rials, a null credit is 0.
    QTest::newRow("line, integer debit, null credit")
        << "AccountingVoucherLine"
        << QByteArray(
               R"({"voucherLineID":1,"voucherID":2,"lineNumber":1,"accountID":0,"debit":1500,"credit":null})")
        << QByteArray(
               R"({"voucherLineID":1,"voucherID":2,"lineNumber":1,"accountID":0,"lineDescription":null,"debit":1500,"credit":0,"lineDateTime":null,"referToLineGroup":null,"linePointId":null,"accountingVoucher":null,"accountingCode":null})");
    // Only two keys are given, yet all fourteen are written and the missing twelve are null.
    QTest::newRow("point, all keys")
        << "PointSimpleData" << QByteArray(R"({"personSex":true,"personLastName":"L"})")
        << QByteArray(
               R"({"pointPositionID":null,"pointDepartmentCode":null,"pointWorkShiftCode":null,"pointPersonnelCode":null,"pointStartDate":null,"pointEndDate":null,"pointDescription":null,"pointIsSubstitute":null,"personFirstName":null,"personLastName":"L","personSex":true,"positionName":null,"departmentTitle":null,"departmentName":null})");

    // Organisation: absent nested records and lists are written as null.
    QTest::newRow("tenant without person and books")
        << "Tenant" << QByteArray(R"({"tenantID":4})")
        << QByteArray(
               R"({"tenantID":4,"name":null,"startDateTime":null,"endDateTime":null,"description":null,"person":null,"accountingFiscalYears":null})");
    // A Person is read from lower camel case keys but written under upper camel case ones. The
    // input's phone list and bedAccount do not reach the written text.
    QTest::newRow("person, upper camel case, no phone lists")
        << "Person" << QByteArray(R"({"code":7,"personName":"x","personPhoneNumbers":[],"bedAccount":"b"})")
        << writtenPerson(7, "x");
    // A dependent already in written form comes back unchanged.
    QTest::newRow("dependent") << "DepartmentDependent"
                               << QByteArray(
                                      R"({"dependentCode":1,"departmentCode":2,"dependencyTypeCode":2})")
                               << QByteArray(kSame);
    // The optional keys the input left out are written as null, and so is the nested person.
    QTest::newRow("email")
        << "PersonEmailAddress" << QByteArray(R"({"emailAddressID":1,"personCode":2,"emailAddress":"a@b"})")
        << QByteArray(
               R"({"emailAddressID":1,"personCode":2,"emailAddress":"a@b","emailAddressPrefix":null,"emailAddressType":null,"testCodeSentDateTime":null,"testCodeReceiveDateTime":null,"testCode":null,"testCodeConfirmed":null,"person":null})");
    // Minutes past 59 carry into the hours, so 25:75 becomes 26:15. The seconds 07 are kept, and
    // the fourth part, 99, does not appear in what is written. A two-part 08:30 gains :00.
    QTest::newRow("work shift times")
        << "WorkShift" << QByteArray(R"({"code":1,"startTime":"08:30","endTime":"25:75:07:99"})")
        << QByteArray(
               R"({"code":1,"shiftName":null,"startTime":"08:30:00","endTime":"26:15:07","description":null})");
    // A time with no colon reads as no time and is written as null, not refused.
    QTest::newRow("work shift time without colon")
        << "WorkShift" << QByteArray(R"({"code":1,"startTime":"8"})")
        << QByteArray(R"({"code":1,"shiftName":null,"startTime":null,"endTime":null,"description":null})");

    // Materials: the defaults, the fifteen written keys, read-only lists.
    QTest::newRow("material defaults")
        << "MaterialOrService"
        << QByteArray(R"({"code":"A1","name":"n","description":"d","materialGroupList":null})")
        << QByteArray(
               R"({"code":"A1","name":"n","description":"d","technicalSpec":"","measureUnitDefineCode":1,"companyUnitDefineDetID":1,"productName":"","producerName":"","proName":"","scmCode":"","irCode":"","gtItemNumber":"","supplierName":"","imageIden":-1,"imageGroupID":-1})");
    // A given technicalSpec replaces its "" default.
    QTest::newRow("material technical specification")
        << "MaterialOrService"
        << QByteArray(R"({"code":"A1","name":"n","description":"d","technicalSpec":"220 V"})")
        << QByteArray(
               R"({"code":"A1","name":"n","description":"d","technicalSpec":"220 V","measureUnitDefineCode":1,"companyUnitDefineDetID":1,"productName":"","producerName":"","proName":"","scmCode":"","irCode":"","gtItemNumber":"","supplierName":"","imageIden":-1,"imageGroupID":-1})");
    // A null tenantID reads as 0, and addedPointID defaults to 1.
    QTest::newRow("tenant material defaults")
        << "TenantMaterial" << QByteArray(R"({"materialCode":"A1","tenantID":null})")
        << QByteArray(
               R"({"tenantID":0,"materialCode":"A1","tenantNameForMaterial":null,"addedDateTime":null,"addedPointID":1,"tenant":null,"material":null})");
    // The list of steps is written as one JSON string. Inside it, convertRate 1000 comes back as
    // 1000.0, and the nested unit gains its defaults.
    QTest::newRow("unit definition, details as text")
        << "MeasureUnitDefineData"
        << QByteArray(
               R"({"idenCode":1,"unitDefineName":"w","measureUnitDefineDets":[{"idenCode":2,"defineIdenCode":1,"measureUnitCode":3,"convertRate":1000,"measureUnit":)" +
               kUnit + "}]}")
        << QByteArray(
               R"({"idenCode":1,"unitDefineName":"w","description":"","measureUnitDefineDets":"[{\"idenCode\":2,\"defineIdenCode\":1,\"measureUnitCode\":3,\"stepNo\":null,\"relatedDefineDetID\":null,\"convertRate\":1000.0,\"description\":\"\",\"measureUnit\":{\"code\":3,\"unitName\":\"kg\",\"description\":\"\",\"parentUnitCode\":null,\"parentConvertRate\":null,\"engBriefName\":\"\",\"engName\":\"\",\"isScientificUnit\":false}}]"})");
    // The price keeps its fraction form 12.0, and the items list read from the input is not
    // written. Compare the row that refuses a price written as the integer 12.
    QTest::newRow("property, price with fraction")
        << "MaterialPropertyData"
        << QByteArray(
               R"({"idenCode":1,"propertyName":"p","propertyDescription":"d","materialCode":"A1","materialPropDescValue":"v","materialPropDefaultPrice":12.0,"materialPropertyItems":[{"propertyIdenCode":1,"propertyValue":2,"propertyType":3,"propertyName":"i","itemIsSelected":false}]})")
        << QByteArray(
               R"({"idenCode":1,"propertyName":"p","propertyDescription":"d","isForced":null,"canCompare":null,"isQuality":null,"valueType":null,"minValue":null,"maxValue":null,"unitCode":null,"propGroupCode":null,"canSearch":null,"isInSideBar":null,"isComboParam":null,"materialCode":"A1","materialPropDescValue":"v","materialPropDefault":null,"materialPropDefaultPrice":12.0,"materialPropValue":null,"matteredPrice":null,"matteredSelect":null})");
    // The membership gains a null defaultMaterialGroup ahead of its two codes.
    QTest::newRow("group membership")
        << "MaterialGroupMaterialData" << QByteArray(R"({"materialGroupCode":4,"materialCode":"A1"})")
        << QByteArray(R"({"defaultMaterialGroup":null,"materialGroupCode":4,"materialCode":"A1"})");
    // Children given as "" read as none and are written as null.
    QTest::newRow("group node, empty text children")
        << "MaterialGroupData" << QByteArray(R"({"code":1,"groupName":"g","hasChild":true,"childGroups":""})")
        << QByteArray(
               R"({"code":1,"groupName":"g","description":null,"imageIden":null,"measureUnitDefineCode":null,"imageGroupID":null,"materialType":null,"tenantID":null,"hasChild":true,"childGroups":null})");

    // Review rows: numbers truncated where the row says so.
    QTest::newRow("browse row")
        << "AccountBrows"
        << QByteArray(
               R"({"accountingCode":12.9,"accountCode":"1","accountName":"a","hasChild":false,"fullAccountCode":"1","fullAccountName":"a","parentTypeCode":2.5,"sumDebit":10,"sumCredit":2250.0})")
        << QByteArray(
               R"({"accountingCode":12,"accountCode":"1","accountName":"a","accountDescription":null,"hasChild":false,"fullAccountCode":"1","fullAccountName":"a","parentTypeCode":2,"parentAccountCode":null,"parentAccountName":null,"sumDebit":10,"sumCredit":2250})");
    QTest::newRow("balance row")
        << "BalanceData"
        << QByteArray(
               R"({"accountID":1,"accountCode":"1","accountName":"a","accountDescription":null,"sumDebit":0,"sumCredit":500,"fiscalYearID":1,"tenantID":1,"groupEntityType":15,"accountGroupCode":3,"accountGroupName":"g","isLeaf":true})")
        << QByteArray(kSame);
    QTest::newRow("permission level")
        << "PermissionLevel"
        << QByteArray(
               R"({"idenCode":1,"name":"n","description":null,"permissionNames":[{"idenCode":2,"permissionNumber":null,"permName":"dashboard.show","permissionDescription":null,"permissionType":null,"isWorkShiftLimited":false}]})")
        << QByteArray(kSame);
}

// The record name is checked first, and any exception from reading is turned into a test failure
// carrying its message. The text written on the first pass must then reproduce itself when read
// and written again.
void TestRecords::roundTrip() {
    QFETCH(QString, record);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QVERIFY2(codecs().contains(record), qPrintable(record));
    QByteArray written;
    try {
        written = codecs()[record](input);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // A kSame row expects the input itself back.
    QCOMPARE(written, output == kSame ? input : output);
    // What we write reads back to the same text; a person is written under
    // other keys than it is read from.
    if (record == QLatin1String("Person")) return;
    try {
        QCOMPARE(codecs()[record](written), written);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

// Each row gives a record, a text it must refuse, and the path that the JsonFormatError reports.
// The path is empty when the text is not JSON at all or is not an object.
void TestRecords::rejected_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("path");

    // The text stops after the colon, so it is not JSON.
    QTest::newRow("not JSON") << "AccountingCode" << QByteArray("{\"accountID\":") << QString();
    QTest::newRow("not an object") << "AccountingCode" << QByteArray("[1]") << QString();
    QTest::newRow("account without level")
        << "AccountingCode" << QByteArray(R"({"accountID":1,"tenantID":1})") << "accountTypeCode";
    // A numeric field given as the text "1" is refused, not converted.
    QTest::newRow("account with a text level")
        << "AccountingCode" << QByteArray(R"({"accountID":1,"accountTypeCode":"1","tenantID":1})")
        << "accountTypeCode";
    // A whole number written as 7.0 or as 7e0 is refused for an int field; only a plain integer
    // literal is read.
    QTest::newRow("account id with a fraction")
        << "AccountingCode" << QByteArray(R"({"accountID":7.0,"accountTypeCode":1,"tenantID":1})")
        << "accountID";
    QTest::newRow("account id with an exponent")
        << "AccountingCode" << QByteArray(R"({"accountID":7e0,"accountTypeCode":1,"tenantID":1})")
        << "accountID";
    // 4,294,967,296 is 2^32, past the range of int.
    QTest::newRow("account id beyond int")
        << "AccountingCode" << QByteArray(R"({"accountID":4294967296,"accountTypeCode":1,"tenantID":1})")
        << "accountID";
    QTest::newRow("account name a number")
        << "AccountingCode"
        << QByteArray(R"({"accountID":1,"accountName":5,"accountTypeCode":1,"tenantID":1})") << "accountName";
    // The fault sits two parents deep, and the path joins the keys with dots down to the null
    // accountID.
    QTest::newRow("bad parent fails the account")
        << "AccountingCode" << account(3, "005", "C", account(2, "01", "B", R"({"accountID":null})"))
        << "parentAccountingCode.parentAccountingCode.accountID";
    // A parent must be an object, null or "", so the number 5 is refused at the parent key itself.
    QTest::newRow("parent not an object")
        << "AccountingCode" << account(3, "005", "C", "5") << "parentAccountingCode";
    // Month 13 and day 40 make the date unreadable.
    QTest::newRow("fiscal year bad date")
        << "AccountingFiscalYear" << QByteArray(R"({"fiscalYearID":1,"tenantID":1,"startDate":"2024-13-40"})")
        << "startDate";
    // Text under accountingCodes is read as JSON, and "x" is not a list.
    QTest::newRow("group list not a list")
        << "AccountingCodeGroup"
        << QByteArray(R"({"code":1,"tenantID":1,"entityType":11,"accountingCodes":"x"})")
        << "accountingCodes";
    QTest::newRow("voucher without sumDebit")
        << "AccountingVoucher"
        << QByteArray(R"({"voucherNumber":1,"tenantID":1,"fiscalYearID":1,"sumCredit":0})") << "sumDebit";
    // Numeric text such as "1500" is read as a sum, but the text "null" is not taken as a null
    // sum.
    QTest::newRow("voucher with text null sum")
        << "AccountingVoucher"
        << QByteArray(R"({"voucherNumber":1,"tenantID":1,"fiscalYearID":1,"sumCredit":"null","sumDebit":0})")
        << "sumCredit";
    // A list element is reported by its index in brackets, followed by the key inside it.
    QTest::newRow("voucher with a bad line")
        << "AccountingVoucher"
        << QByteArray(
               R"({"voucherNumber":1,"tenantID":1,"fiscalYearID":1,"sumCredit":0,"sumDebit":0,"accountingVoucherLines":[{"voucherLineID":1,"voucherID":1,"lineNumber":1,"accountID":1},{"voucherLineID":2,"voucherID":1,"lineNumber":2,"accountID":1.5}]})")
        << "accountingVoucherLines[1].accountID";
    // A list element must be an object.
    QTest::newRow("voucher line not an object")
        << "AccountingVoucher"
        << QByteArray(
               R"({"voucherNumber":1,"tenantID":1,"fiscalYearID":1,"sumCredit":0,"sumDebit":0,"accountingVoucherLines":[7]})")
        << "accountingVoucherLines[0]";
    QTest::newRow("line debit a text")
        << "AccountingVoucherLine"
        << QByteArray(R"({"voucherLineID":1,"voucherID":1,"lineNumber":1,"accountID":1,"debit":"5"})")
        << "debit";
    // Money is whole rials that a double holds exactly.
    QTest::newRow("line credit with a fraction")
        << "AccountingVoucherLine"
        << QByteArray(R"({"voucherLineID":1,"voucherID":1,"lineNumber":1,"accountID":1,"credit":0.5})")
        << "credit";
    // 1e17 is well past 2^53, the largest range a double holds whole, so it is refused.
    QTest::newRow("line debit past 2^53")
        << "AccountingVoucherLine"
        << QByteArray(R"({"voucherLineID":1,"voucherID":1,"lineNumber":1,"accountID":1,"debit":1e17})")
        << "debit";
    // Numeric text is held to whole rials too, so "1500.5" is refused.
    QTest::newRow("voucher sum a text with a fraction")
        << "AccountingVoucher"
        << QByteArray(
               R"({"voucherNumber":1,"tenantID":1,"fiscalYearID":1,"sumCredit":0,"sumDebit":"1500.5"})")
        << "sumDebit";
    QTest::newRow("person code 7.0") << "Person" << QByteArray(R"({"code":7.0})") << "code";
    // A nested person is checked by the same rules, and its path is prefixed with person.
    QTest::newRow("department with a bad person")
        << "Department" << QByteArray(R"({"code":1,"personCode":7,"person":{"code":7.0}})") << "person.code";
    QTest::newRow("tenant with a bad person")
        << "Tenant" << QByteArray(R"({"tenantID":1,"person":{"code":7.0}})") << "person.code";
    // A null element in a list is refused, not skipped.
    QTest::newRow("position list element not an object")
        << "Department" << QByteArray(R"({"code":1,"personCode":7,"orgChartPositions":[null]})")
        << "orgChartPositions[0]";
    QTest::newRow("email without address")
        << "PersonEmailAddress" << QByteArray(R"({"emailAddressID":1,"personCode":2})") << "emailAddress";
    // Each part of a time must be digits, so "3x" fails.
    QTest::newRow("shift time not a number")
        << "WorkShift" << QByteArray(R"({"code":1,"startTime":"08:3x"})") << "startTime";
    // A shift nested in a department shift reports its path under workShift.
    QTest::newRow("shift in a department shift")
        << "DepartmentWorkShift"
        << QByteArray(R"({"departmentCode":1,"workShiftCode":2,"workShift":{"code":2,"endTime":"x:1"}})")
        << "workShift.endTime";
    // description is required for a material, with no default.
    QTest::newRow("material without description")
        << "MaterialOrService" << QByteArray(R"({"code":"A1","name":"n"})") << "description";
    QTest::newRow("material with a bad property")
        << "MaterialOrService"
        << QByteArray(R"({"code":"A1","name":"n","description":"d","materialProperties":[{"idenCode":"1"}]})")
        << "materialProperties[0].idenCode";
    // The nested material is required to be complete, so its missing description is reported under
    // material.
    QTest::newRow("tenant material with a bad material")
        << "TenantMaterial" << QByteArray(R"({"materialCode":"A1","material":{"code":"A1","name":"n"}})")
        << "material.description";
    // A unit step cannot be read without its nested measureUnit.
    QTest::newRow("unit step without unit")
        << "MeasureUnitDefineDetData"
        << QByteArray(R"({"idenCode":2,"defineIdenCode":1,"measureUnitCode":3})") << "measureUnit";
    QTest::newRow("unit definition without steps")
        << "MeasureUnitDefineData" << QByteArray(R"({"idenCode":1,"unitDefineName":"w"})")
        << "measureUnitDefineDets";
    // A price must carry a fraction: the integer literal 12 is refused, the opposite of the int
    // fields above.
    QTest::newRow("price written as an integer")
        << "MaterialPropertyData"
        << QByteArray(
               R"({"idenCode":1,"propertyName":"p","propertyDescription":"d","materialCode":"A1","materialPropDescValue":"v","materialPropDefaultPrice":12})")
        << "materialPropDefaultPrice";
    // itemIsSelected is required, although other optional keys may be absent.
    QTest::newRow("item without selection")
        << "MaterialPropertyItemData"
        << QByteArray(R"({"propertyIdenCode":1,"propertyValue":2,"propertyType":3,"propertyName":"i"})")
        << "itemIsSelected";
    QTest::newRow("node without hasChild")
        << "MaterialGroupData" << QByteArray(R"({"code":1,"groupName":"g"})") << "hasChild";
    QTest::newRow("browse row without sumDebit")
        << "AccountBrows"
        << QByteArray(
               R"({"accountingCode":1,"accountCode":"1","accountName":"a","hasChild":false,"fullAccountCode":"1","fullAccountName":"a","sumCredit":1})")
        << "sumDebit";
    // 2.25 is refused as a fraction of a rial, while 2250.0 in roundTrip reads as 2,250.
    QTest::newRow("browse row with a fraction of a rial")
        << "AccountBrows"
        << QByteArray(
               R"({"accountingCode":1,"accountCode":"1","accountName":"a","hasChild":false,"fullAccountCode":"1","fullAccountName":"a","sumDebit":10,"sumCredit":2.25})")
        << "sumCredit";
    QTest::newRow("balance row without isLeaf")
        << "BalanceData"
        << QByteArray(
               R"({"accountID":1,"accountCode":"1","accountName":"a","sumDebit":0,"sumCredit":0,"fiscalYearID":1,"tenantID":1,"groupEntityType":15,"accountGroupCode":3,"accountGroupName":"g"})")
        << "isLeaf";
    // The permissionNames list is required, and each name inside it needs its permName.
    QTest::newRow("level without names")
        << "PermissionLevel" << QByteArray(R"({"idenCode":1,"name":"n"})") << "permissionNames";
    QTest::newRow("permission without name")
        << "PermissionLevel" << QByteArray(R"({"idenCode":1,"name":"n","permissionNames":[{"idenCode":2}]})")
        << "permissionNames[0].permName";
}

// A row passes only if reading throws a JsonFormatError whose path matches. When the path is not
// empty, the error message must also contain it.
void TestRecords::rejected() {
    QFETCH(QString, record);
    QFETCH(QByteArray, input);
    QFETCH(QString, path);
    try {
        codecs()[record](input);
        QFAIL("read without an error");
    } catch (const JsonFormatError& e) {
        QCOMPARE(e.path(), path);
        if (!path.isEmpty()) QVERIFY(QString::fromStdString(e.what()).contains(path));
    }
}

// Reads straight from a QJsonObject. The full code joins the parent's code and the account's own
// with "/", and toJson writes the parent as a nested object. An object holding only accountID
// lacks required keys and throws.
void TestRecords::readsFromQJsonObject() {
    const QJsonObject o = QJsonDocument::fromJson(account(3, "005", "C", account(2, "01", "B"))).object();
    const AccountingCode a = AccountingCode::fromJson(o);
    QCOMPARE(a.accountFullCode(), QStringLiteral("01/005"));
    QCOMPARE(a.toJson().value("parentAccountingCode").toObject().value("accountID").toInt(), 2);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, AccountingCode::fromJson(QJsonObject{{"accountID", 1}}));
}

void TestRecords::deepNestingIsRefused() {
    QByteArray text = account(0, "0", "n");
    // Wraps the innermost account in 199 parents in turn, giving 200 levels. The read is refused,
    // with the reported path somewhere down the parentAccountingCode chain.
    for (int i = 1; i < 200; ++i) text = account(i, "c", "n", text);
    try {
        AccountingCode::fromJsonText(text);
        QFAIL("read without an error");
    } catch (const JsonFormatError& e) {
        QVERIFY(e.path().startsWith(QStringLiteral("parentAccountingCode.parentAccountingCode")));
    }
}

void TestRecords::accountFullCodeAndName() {
    // Three levels deep, so the codes join from the root down as 1/01/005 and the names join with
    // " - ".
    const AccountingCode a =
        AccountingCode::fromJsonText(account(3, "005", "C", account(2, "01", "B", account(1, "1", "A"))));
    QCOMPARE(a.accountFullCode(), QStringLiteral("1/01/005"));
    QCOMPARE(a.accountFullName(), QStringLiteral("A - B - C"));
    const AccountingCode noCode =
        AccountingCode::fromJsonText(R"({"accountID":1,"accountTypeCode":1,"tenantID":1})");
    // With no code anywhere, the full code is empty.
    QCOMPARE(noCode.accountFullCode(), QString());
}

void TestRecords::emptyAccountAndCopies() {
    AccountingCode a = AccountingCode::fromJsonText(account(3, "005", "C", account(2, "01", "B")));
    // getAccount resets the record to an empty account: numbers and optional ids become 0 rather
    // than null, texts become "", and the parent is dropped.
    a.getAccount();
    QCOMPARE(
        a.toJsonText(),
        QByteArray(
            R"({"accountID":0,"accountCode":"","accountName":"","accountTypeCode":0,"tenantID":0,"parentAccountID":0,"formalType":0,"relatedObjCode":0,"description":"","accountGroupCode":0,"accountStateCode":0,"parentAccountingCode":null,"accountingCodeGroup":null})"));

    const auto parent = std::make_shared<AccountingCode>(AccountingCode::fromJsonText(account(7, "1", "A")));
    // copyWith(2, parent) sets the type and the parent pointer and keeps the other fields, so
    // parentAccountID stays the 0 left by getAccount.
    const AccountingCode copy = a.copyWith(2, parent);
    QCOMPARE(copy.accountTypeCode, 2);
    QCOMPARE(copy.parentAccountingCode, parent);  // the same record, not a copy
    QCOMPARE(copy.parentAccountID, std::optional<int>(0));
    // With no arguments, copyWith keeps the values as they are, here the type 0.
    QCOMPARE(a.copyWith().accountTypeCode, 0);

    AccountingCodeGroup group = AccountingCodeGroup::fromJsonText(
        R"({"code":1,"tenantID":2,"accountGroupName":"g","entityType":11,"description":"d","accountingCodes":[]})");
    // A copy keeps the type and name, but its accountingCodes is absent although the text held [].
    const AccountingCodeGroup same = group.copyWith();
    QCOMPARE(same.entityType, 11);
    QCOMPARE(same.accountGroupName, QStringLiteral("g"));
    QVERIFY(!same.accountingCodes);
    // copyWith(31) replaces only entityType.
    QCOMPARE(group.copyWith(31).entityType, 31);
    QVERIFY(AccountingCodeGroup().accountingCodes.has_value());  // the fresh group has an empty list
}

void TestRecords::codeLists() {
    // Ten entity types in a fixed order, each with a Persian name, picked here by index.
    QCOMPARE(entityTypes().size(), 10);
    QList<int> values;
    for (const NameValue& item : entityTypes()) values << item.value;
    QCOMPARE(values, (QList<int>{11, 12, 13, 15, 16, 17, 21, 22, 31, 32}));
    QCOMPARE(entityTypes()[2].name, QString::fromUtf16(u"تراز نامه ای - استهلاک انباشته"));
    QCOMPARE(entityTypes()[5].name, QString::fromUtf16(u"تراز نامه ای - حقوق صاحبان سهام"));
    QCOMPARE(accountStates()[3].name, QString::fromUtf16(u"ماهیتا بستانکار"));
    QCOMPARE(accountTypes()[3].name, QString::fromUtf16(u"تفصیل سطح چندم"));
    // Each call returns the same list object.
    QCOMPARE(&entityTypes(), &entityTypes());  // one shared list
}

void TestRecords::voucherDefaultsAndLineMap() {
    const QDateTime before = QDateTime::currentDateTime();
    // getVoucher fills a new voucher: number, fiscal year and type are all 1, the voucher date is
    // the current time, the creation time is the same value, there are no lines, sumDebit is 0,
    // and the voucher is not certained.
    const AccountingVoucher v = AccountingVoucher::getVoucher();
    QCOMPARE(v.voucherNumber, 1);
    QCOMPARE(v.fiscalYearID, 1);
    QCOMPARE(v.voucherType, std::optional<int>(1));
    QVERIFY(v.voucherDateTime && *v.voucherDateTime >= before);
    QCOMPARE(v.voucherDateTime, v.createdDateTime);
    QVERIFY(v.accountingVoucherLines.isEmpty());
    QCOMPARE(v.sumDebit, std::optional<qint64>(0));
    QVERIFY(!v.isCertained());

    // getVoucherLine(9, 3) sets the voucher id and line number and zeroes the rest. toMapText
    // writes the same keys as the record and adds accountName, which is "" while the line has no
    // account.
    AccountingVoucherLine line = AccountingVoucherLine::getVoucherLine(9, 3);
    QCOMPARE(
        line.toMapText(),
        QByteArray(
            R"({"voucherLineID":0,"voucherID":9,"lineNumber":3,"accountID":0,"lineDescription":"","debit":0,"credit":0,"lineDateTime":null,"referToLineGroup":0,"linePointId":0,"accountingVoucher":null,"accountingCode":null,"accountName":""})"));
    // In the JSON the name reads A\"x, which decodes to A"x. The line's accountName in toMap is
    // taken from this account.
    line.accountingCode =
        std::make_shared<AccountingCode>(AccountingCode::fromJsonText(account(7, "1", "A\\\"x")));
    QCOMPARE(line.toMap().value("accountName").toString(), QStringLiteral("A\"x"));
}

void TestRecords::pointTexts_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("fullDescription");
    // The title depends on personSex: true gives the first title, while false or absent gives the
    // second.
    const QString mr = QString::fromUtf16(u"آقای");
    const QString mrs = QString::fromUtf16(u"خانم");
    const QString dept = QString::fromUtf16(u" واحد:  ");
    const QString pos = QString::fromUtf16(u" سمت:  ");
    QTest::newRow("both names, a man")
        << QByteArray(R"({"personSex":true,"personFirstName":"F","personLastName":"L","departmentName":"D"})")
        << mr + " F L" << mr + " F L" + dept + "D";
    // With no first name, the empty name still sits between two spaces, giving the title then two
    // spaces then L. A departmentName of blanks counts as none, so the description falls back to
    // the position.
    QTest::newRow("last name only, sex absent")
        << QByteArray(R"({"personLastName":"L","departmentName":"  ","positionName":"X"})") << mrs + "  L"
        << mrs + "  L" + pos + "X";
    QTest::newRow("first name only") << QByteArray(R"({"personSex":false,"personFirstName":"F"})")
                                     << mrs + " F" << mrs + " F";
    // With no names at all, both texts are one fixed phrase.
    QTest::newRow("no names") << QByteArray("{}") << QString::fromUtf16(u"شخص نامعلوم")
                              << QString::fromUtf16(u"شخص نامعلوم");
}

void TestRecords::pointTexts() {
    QFETCH(QByteArray, json);
    QFETCH(QString, fullName);
    QFETCH(QString, fullDescription);
    const PointSimpleData p = PointSimpleData::fromJsonText(json);
    QCOMPARE(p.pointFullName(), fullName);
    QCOMPARE(p.pointFullDescription(), fullDescription);
}

void TestRecords::fiscalYearDatesAreFixedWhenFirstRead() {
    // The year is not const because startDateOrNow stores the time it returns.
    AccountingFiscalYear year =
        AccountingFiscalYear::fromJsonText(R"({"fiscalYearID":1,"tenantID":1,"startDate":null})");
    QVERIFY(!year.startDate);
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime start = year.startDateOrNow();
    QVERIFY(start >= before && start <= QDateTime::currentDateTime());
    QTest::qWait(5);
    // The second call, 5 ms later, returns the stored time, and toJson writes that time in local
    // ISO form with milliseconds.
    QCOMPARE(year.startDateOrNow(), start);
    QCOMPARE(year.toJson().value("startDate").toString(), start.toString("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void TestRecords::departmentDependentKinds() {
    // dependencyTypeCode picks the kind read: 1 gives a master and 2 an observer, while 3 or an
    // absent code gives the plain base type.
    const Department d = Department::fromJsonText(
        R"({"code":1,"personCode":2,"departmentDependents":[{"dependentCode":1,"departmentCode":1,"dependencyTypeCode":1},{"dependentCode":2,"departmentCode":1,"dependencyTypeCode":2},{"dependentCode":3,"departmentCode":1,"dependencyTypeCode":3},{"dependentCode":4,"departmentCode":1}]})");
    const auto& list = *d.departmentDependents;
    QVERIFY(std::dynamic_pointer_cast<MasterDepartmentDependent>(list[0]));
    QVERIFY(std::dynamic_pointer_cast<ObserverDepartmentDependent>(list[1]));
    QVERIFY(!std::dynamic_pointer_cast<MasterDepartmentDependent>(list[2]) &&
            !std::dynamic_pointer_cast<ObserverDepartmentDependent>(list[2]));
    QVERIFY(!std::dynamic_pointer_cast<MasterDepartmentDependent>(list[3]) &&
            !std::dynamic_pointer_cast<ObserverDepartmentDependent>(list[3]));
    // The subclass still writes the same three keys it was read from.
    QCOMPARE(list[0]->toJsonText(),
             QByteArray(R"({"dependentCode":1,"departmentCode":1,"dependencyTypeCode":1})"));
    QVERIFY(!d.orgChartPositions);  // absent list stays absent
}

void TestRecords::workShiftTimes() {
    using std::chrono::microseconds;
    // Times are held as microseconds. 08:30 is 8 × 3,600,000,000 + 30 × 60,000,000, and 25:75
    // carries to 26:15.
    const WorkShift s = WorkShift::fromJsonText(R"({"code":1,"startTime":"08:30","endTime":"25:75"})");
    QCOMPARE(s.startTime, std::optional<microseconds>(microseconds(8LL * 3600'000'000 + 30LL * 60'000'000)));
    QCOMPARE(s.endTime, std::optional<microseconds>(microseconds(26LL * 3600'000'000 + 15LL * 60'000'000)));
    // Hours are not wrapped at 24, so 26 hours prints as 26:00:00.
    QCOMPARE(formatDuration(microseconds(26LL * 3600'000'000)), std::optional<QString>("26:00:00"));
    // A negative 90 seconds prints as 00:59:30.
    QCOMPARE(formatDuration(microseconds(-90'000'000)), std::optional<QString>("00:59:30"));
    QCOMPARE(formatDuration(std::nullopt), std::nullopt);
}

void TestRecords::accountNodeValues() {
    // nodeCode 5.9 is cut to 5. With no sums given, both remainders are 0. A level of 5 is named
    // as the sub-account level with 3 appended.
    const AccountNode n = AccountNode::fromJsonText(
        R"({"nodeCode":5.9,"tenantID":1,"fiscalYearID":1,"nodeType":true,"accountCode":"1","accountName":"a","fullAccountCode":"1","fullAccountName":"a","nodeLevel":5,"hasChild":true})");
    QCOMPARE(n.nodeCode, 5);
    QCOMPARE(n.remainedDebit(), qint64(0));
    QCOMPARE(n.remainedCredit(), qint64(0));
    QCOMPARE(n.nodeLevelName(), QString::fromUtf16(u"حساب تفصیل سطح ") + "3");
    QVERIFY(!n.children);
    QVERIFY(!n.isLoadingChildren);
    AccountNode m = n;
    m.sumDebit = 100;
    m.sumCredit = 40;
    // 100 − 40 = 60 remains on the debit side, and the credit remainder is 0 because debit is
    // larger.
    QCOMPARE(m.remainedDebit(), qint64(60));
    QCOMPARE(m.remainedCredit(), qint64(0));
    // Level 0 has its own name, level 4 appends 2, and a level of −1 has no name.
    m.nodeLevel = 0;
    QCOMPARE(m.nodeLevelName(), QString::fromUtf16(u"گروه حساب"));
    m.nodeLevel = 4;
    QCOMPARE(m.nodeLevelName(), QString::fromUtf16(u"حساب تفصیل سطح ") + "2");
    m.nodeLevel = -1;
    QCOMPARE(m.nodeLevelName(), QString());
    // An object with only nodeCode lacks the required keys and throws.
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, AccountNode::fromJsonText(R"({"nodeCode":1})"));
    // Sums are whole rials: a fraction is refused, not rounded.
    QVERIFY_THROWS_EXCEPTION(
        JsonFormatError,
        AccountNode::fromJsonText(
            R"({"nodeCode":5,"tenantID":1,"fiscalYearID":1,"nodeType":true,"accountCode":"1","accountName":"a","fullAccountCode":"1","fullAccountName":"a","nodeLevel":1,"hasChild":true,"sumDebit":0.5})"));
}

void TestRecords::materialGroupTree() {
    // Children given as "" read as not yet loaded, so hasChild true with no children counts as
    // children not loaded.
    MaterialGroupData node =
        MaterialGroupData::fromJsonText(R"({"code":4,"groupName":"g","hasChild":true,"childGroups":""})");
    QCOMPARE(node.getID(), 4);
    QVERIFY(node.getChildren().isEmpty());
    QVERIFY(node.hasChildrenButNotLoaded());
    const auto child = std::make_shared<MaterialGroupData>(
        MaterialGroupData::fromJsonText(R"({"code":5,"groupName":"c","hasChild":false})"));
    // Adding children marks them loaded, and toJson writes them as one JSON string.
    node.addChildren({child});
    QVERIFY(!node.hasChildrenButNotLoaded());
    QCOMPARE(node.getChildren().size(), 1);
    QVERIFY(node.toJson().value("childGroups").toString().startsWith(R"([{"code":5,)"));
    // Clearing leaves an empty loaded list, written as "[]" rather than null.
    node.clearChildren();
    QCOMPARE(node.toJson().value("childGroups").toString(), QStringLiteral("[]"));
}

void TestRecords::searchResultDecodesByKey() {
    const QByteArray reply =
        R"({"succeded":true,"message":"","allCount":10,"filteredCount":2,"pageNumber":1,"results":[{"fiscalYearID":1,"tenantID":1,"name":"a"},{"fiscalYearID":2,"tenantID":1,"name":"b"}]})";
    // The key names the record type each result is read as, here fiscal years.
    const SearchResult r = SearchResult::fromJsonText(reply, "accountingFiscalYear");
    QVERIFY(r.succeded);
    QCOMPARE(r.allCount, 10);
    QCOMPARE(r.filteredCount, 2);
    QCOMPARE(r.results.size(), 2);
    const auto year = std::dynamic_pointer_cast<AccountingFiscalYear>(r.results[1]);
    QVERIFY(year);
    QCOMPARE(year->name, QStringLiteral("b"));

    // An unknown key still reads the counts but gives no results.
    const SearchResult unknown = SearchResult::fromJsonText(reply, "noSuchKey");
    QCOMPARE(unknown.allCount, 10);
    QVERIFY(unknown.results.isEmpty());

    try {
        // Reading fiscal years as accounts fails at the first result's missing accountID.
        SearchResult::fromJsonText(reply, "accountingCode");
        QFAIL("fiscal years read as accounts");
    } catch (const JsonFormatError& e) {
        QCOMPARE(e.path(), QStringLiteral("results[0].accountID"));
    }
    // This reply has no "message" key, and reading it throws.
    QVERIFY_THROWS_EXCEPTION(
        JsonFormatError,
        SearchResult::fromJsonText(
            R"({"succeded":true,"allCount":1,"filteredCount":1,"pageNumber":1,"results":[]})", "x"));
    // failed() gives a result on page 1.
    QCOMPARE(SearchResult::failed().pageNumber, 1);
}

void TestRecords::permissionSearch() {
    // The second stored name keeps its trailing space.
    const auto level = std::make_shared<PermissionLevel>(PermissionLevel::fromJsonText(
        R"({"idenCode":1,"name":"n","permissionNames":[{"idenCode":2,"permName":"dashboard.show"},{"idenCode":3,"permName":"material.read "}]})"));
    // The query is trimmed and matched without regard to case, so " Dashboard.Show " finds
    // dashboard.show.
    QCOMPARE(searchPermissions({level}, " Dashboard.Show ").size(), 1);
    QCOMPARE(searchPermissions({level}, "material.read").size(), 0);  // stored names are not trimmed
    QCOMPARE(searchPermissions({}, "dashboard.show").size(), 0);
}

void TestRecords::requestBodies() {
    // Every key is written, with null for the unset ones. A fromNumber of 9,000,000,000, past the
    // range of int, is kept as given, and masterLevel defaults to 0.
    AccountBrowsPayloadParams p;
    p.fromNumber = 9'000'000'000LL;
    p.voucherType = {5, 2};
    p.voucherState = true;
    p.tenantID = 3;
    p.masterCode = -1;
    p.includeEmptyCodes = true;
    QCOMPARE(
        p.toJsonText(),
        QByteArray(
            R"({"fromDate":null,"toDate":null,"fromNumber":9000000000,"toNumber":null,"voucherType":[5,2],"voucherState":true,"tenantID":3,"masterCode":-1,"masterLevel":0,"slaveLevel":null,"includeEmptyCodes":true})"));

    // queryParam defaults to "", and the unset node keys are null.
    AccountTreeParams t;
    t.tenantID = 1;
    t.fiscalYearID = 2;
    QCOMPARE(
        t.toJsonText(),
        QByteArray(R"({"queryParam":"","tenantID":1,"fiscalYearID":2,"nodeCode":null,"nodeType":null})"));

    AccountingBalanceId b;
    b.tenantID = 1;
    b.fiscalYearID = 0;
    // A fiscal year of 0 is written as 0, not left out.
    QCOMPARE(b.toJsonText(), QByteArray(R"({"tenantID":1,"fiscalYearID":0})"));

    const AccountingCode a =
        AccountingCode::fromJsonText(R"({"accountID":8,"accountTypeCode":1,"tenantID":3})");
    // of() keeps only the account's id and tenant.
    QCOMPARE(AccountingCodeId::of(a).toJsonText(), QByteArray(R"({"accountID":8,"tenantID":3})"));
}

void TestRecords::balanceFigures() {
    // The balance is debit minus credit, 0 − 500 = −500, so the 500 remains on the credit side and
    // nothing on the debit side, all as doubles.
    const BalanceData row = BalanceData::fromJsonText(
        R"({"accountID":1,"accountCode":"1","accountName":"a","sumDebit":0,"sumCredit":500,"fiscalYearID":1,"tenantID":1,"groupEntityType":15,"accountGroupCode":3,"accountGroupName":"g","isLeaf":true})");
    QCOMPARE(row.balance(), -500.0);
    QCOMPARE(row.remainingDebit(), 0.0);
    QCOMPARE(row.remainingCredit(), 500.0);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
