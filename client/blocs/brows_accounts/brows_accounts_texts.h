/*
 * Holds the user-facing UTF-16 text constants of the account browse screen, its filter panel and
 * the tree dialog. It also holds voucherTypeText, which turns a voucher type code into its display
 * name. Callers turn the constants into QString with QString::fromUtf16.
 */
#pragma once

#include <QString>

// Texts the user reads on the account browse screen and its filter panel.
namespace BrowsAccountsTexts {
inline constexpr const char16_t* menuLabel = u"مرور حساب";
inline constexpr const char16_t* fromDate = u"از تاریخ";
inline constexpr const char16_t* toDate = u"تا تاریخ";
inline constexpr const char16_t* fromNumber = u"از کد سند";
inline constexpr const char16_t* toNumber = u"تا کد سند";
inline constexpr const char16_t* showEmptyItems = u"نمایش موارد بدون گردش";
inline constexpr const char16_t* certified = u"قطعی شده";
inline constexpr const char16_t* typeOpening = u"افتتاحیه";
inline constexpr const char16_t* typeNormal = u"عادی";
inline constexpr const char16_t* typeClosingAccounts = u"بستن حساب";
inline constexpr const char16_t* typeClosing = u"اختتامیه";
inline constexpr const char16_t* settingsTitle = u"تنظیمات مرور حساب ها";
inline constexpr const char16_t* show = u"مشاهده";
inline constexpr const char16_t* title = u"مرور سرفصل های حسابداری";
inline constexpr const char16_t* treeButton = u"مرور درختی";
inline constexpr const char16_t* ledgerButton = u"دفتر معین";
inline constexpr const char16_t* noTenant = u"شخص صاحب دفتر نامعلوم است!";
inline constexpr const char16_t* voucherState = u"وضعیت سند";
inline constexpr const char16_t* allStates = u"همه موارد";
inline constexpr const char16_t* chooseHint = u"انتخاب کنید";
inline constexpr const char16_t* turnoverCard = u"وضعیت گردش";
inline constexpr const char16_t* voucherTypeCard = u"نوع سند";
inline constexpr const char16_t* sumDebit = u"جمع بدهکار";
inline constexpr const char16_t* sumCredit = u"جمع بستانکار";
inline constexpr const char16_t* treeTitle = u"مرور درختی حساب ها";
inline constexpr const char16_t* close = u"بستن";
// Used as the log prefix when a tree node is chosen in the tree dialog.
inline constexpr const char16_t* selectedLeaf = u"Selected leaf: ";
// Texts of this screen beyond the ones above.
inline constexpr const char16_t* failedPrefix = u"دریافت اطلاعات انجام نشد: ";
inline constexpr const char16_t* retry = u"تلاش دوباره";
// Shown in a snack when no request params could be built from the filters.
inline constexpr const char16_t* numberTooLarge = u"کد سند بیش از اندازه بزرگ است و جستجو انجام نشد.";
// Shown beside the tenant name whenever the session has no fiscal year.
inline constexpr const char16_t* noBook =
    u"دفتری انتخاب نشده است؛ سندهای همه دفترها در بازه تاریخ داده شده جمع زده می‌شوند.";

// A voucher type as the review and report screens name it; a type they do
// not know, as its number.
inline QString voucherTypeText(int type) {
    // Only codes 2, 3, 5 and 7 have names; any other is shown as its number, e.g.
    // voucherTypeText(4) gives "4".
    switch (type) {
        case 2:
            return QString::fromUtf16(typeOpening);
        case 3:
            return QString::fromUtf16(typeNormal);
        case 5:
            return QString::fromUtf16(typeClosingAccounts);
        case 7:
            return QString::fromUtf16(typeClosing);
        default:
            return QString::number(type);
    }
}
}  // namespace BrowsAccountsTexts
