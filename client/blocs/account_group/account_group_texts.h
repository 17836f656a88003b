/*
 * UTF-16 literals shown by the account group form: the snack messages after saves, the title,
 * labels and tenant fallback, the delete dialog, the search texts, and the names of the parent
 * kinds and their kinds. Each becomes a QString through QString::fromUtf16 where it is used.
 */
#pragma once

// Texts the user reads.
namespace AccountGroupTexts {
inline constexpr const char16_t* inserted = u"افزودن گروه سرفصل جدید انجام شد";
inline constexpr const char16_t* updated = u"به روز رسانی گروه سرفصل انجام شد";
inline constexpr const char16_t* title = u"تعاریف گروه های حساب ها";
// Shown in the tenant label when the session has no tenant or the tenant has no name.
inline constexpr const char16_t* noTenant = u"شخص صاحب دفتر نامعلوم است!";
inline constexpr const char16_t* name = u"نام گروه حساب";
inline constexpr const char16_t* description = u"توضیحات";
inline constexpr const char16_t* chooseType = u"نوع گروه حساب را مشخص کنید:";
inline constexpr const char16_t* deleteTitle = u"حذف گروه سرفصل";
inline constexpr const char16_t* deleteQuestion = u"آیا از حذف این گروه سرفصل مطمئن هستید؟";
inline constexpr const char16_t* deleteConfirm = u"بله، حذف کن";
// Label of the search field, which only the menu mode has.
inline constexpr const char16_t* pick = u"انتخاب کنید";
inline constexpr const char16_t* typeFilter = u"نوع گروه حساب";
inline constexpr const char16_t* balance = u"تراز نامه ای";
// Used as the label of parent kind 2 and also of its kind 21.
inline constexpr const char16_t* memo = u"انتظامی";
inline constexpr const char16_t* profitLoss = u"سود و زیانی";
inline constexpr const char16_t* currentAssets = u"دارایی های جاری";
inline constexpr const char16_t* fixedAssets = u"دارایی های غیر جاری";
inline constexpr const char16_t* depreciation = u"استهلاک انباشته";
inline constexpr const char16_t* currentLiabilities = u"بدهی های جاری";
inline constexpr const char16_t* longLiabilities = u"بدهی های غیر جاری";
inline constexpr const char16_t* equity = u"حقوق صاحبان سهام";
inline constexpr const char16_t* memoSide = u"طرف انتظامی";
inline constexpr const char16_t* income = u"درآمد";
inline constexpr const char16_t* expense = u"هزینه";
}  // namespace AccountGroupTexts
