#pragma once

// Texts of the audit trail screen, in the terms of the voucher and book forms.
namespace AuditTrailTexts {
inline constexpr const char16_t* history = u"تاریخچه";
inline constexpr const char16_t* title = u"تاریخچه تغییرات";
inline constexpr const char16_t* failedPrefix = u"تاریخچه دریافت نشد: ";
inline constexpr const char16_t* show = u"نمایش";
inline constexpr const char16_t* everything = u"همه";
inline constexpr const char16_t* whatChanged = u"موضوع";
inline constexpr const char16_t* fromDate = u"از تاریخ";
inline constexpr const char16_t* toDate = u"تا تاریخ";
inline constexpr const char16_t* wholeTrail = u"همه تغییرات دفاتر";
inline constexpr const char16_t* voucherNumberPrefix = u"سند شماره ";
inline constexpr const char16_t* when = u"زمان";
inline constexpr const char16_t* user = u"کاربر";
inline constexpr const char16_t* change = u"تغییر";
inline constexpr const char16_t* subject = u"شناسه";
inline constexpr const char16_t* address = u"نشانی";
inline constexpr const char16_t* field = u"فیلد";
inline constexpr const char16_t* before = u"پیش از تغییر";
inline constexpr const char16_t* after = u"پس از تغییر";
inline constexpr const char16_t* pickRecord = u"یک تغییر را برگزینید تا مقدارهای پیش و پس از آن را ببینید.";
inline constexpr const char16_t* none = u"هیچ تغییری ثبت نشده است.";
inline constexpr const char16_t* yes = u"بله";
inline constexpr const char16_t* no = u"خیر";

// The kinds of record.
inline constexpr const char16_t* voucherInsert = u"ثبت سند";
inline constexpr const char16_t* voucherUpdate = u"ویرایش سند";
inline constexpr const char16_t* voucherVoid = u"ابطال سند";
inline constexpr const char16_t* voucherCertify = u"قطعی کردن سند";
inline constexpr const char16_t* voucherUncertify = u"غیر قطعی کردن سند";
inline constexpr const char16_t* lineInsert = u"افزودن ردیف سند";
inline constexpr const char16_t* lineUpdate = u"ویرایش ردیف سند";
inline constexpr const char16_t* lineDelete = u"حذف ردیف سند";
inline constexpr const char16_t* accountInsert = u"تعریف حساب";
inline constexpr const char16_t* accountUpdate = u"ویرایش حساب";
inline constexpr const char16_t* groupInsert = u"تعریف گروه حساب";
inline constexpr const char16_t* groupUpdate = u"ویرایش گروه حساب";
inline constexpr const char16_t* groupDelete = u"حذف گروه حساب";
inline constexpr const char16_t* bookInsert = u"تعریف سال مالی";
inline constexpr const char16_t* bookUpdate = u"ویرایش سال مالی";
inline constexpr const char16_t* bookDelete = u"حذف سال مالی";
inline constexpr const char16_t* bookClose = u"بستن سال مالی";
inline constexpr const char16_t* bookReopen = u"بازگشایی سال مالی";
inline constexpr const char16_t* bookLock = u"قفل تاریخ سال مالی";
inline constexpr const char16_t* materialInsert = u"تعریف کالا یا خدمت";
inline constexpr const char16_t* materialUpdate = u"ویرایش کالا یا خدمت";
inline constexpr const char16_t* materialDelete = u"حذف کالا یا خدمت";
inline constexpr const char16_t* balanceLayout = u"چیدمان ترازنامه";
inline constexpr const char16_t* invoiceInsert = u"ثبت فاکتور فروش";

// The subjects a user filters by.
inline constexpr const char16_t* vouchers = u"اسناد";
inline constexpr const char16_t* lines = u"ردیف‌های سند";
inline constexpr const char16_t* accounts = u"حساب‌ها";
inline constexpr const char16_t* groups = u"گروه‌های حساب";
inline constexpr const char16_t* books = u"سال‌های مالی";
inline constexpr const char16_t* materials = u"کالا و خدمات";

// The fields of the records.
inline constexpr const char16_t* fieldNumber = u"شماره سند";
inline constexpr const char16_t* fieldDate = u"تاریخ";
inline constexpr const char16_t* fieldDescription = u"توضیحات";
inline constexpr const char16_t* fieldType = u"نوع سند";
inline constexpr const char16_t* fieldCertified = u"قطعی شده در";
inline constexpr const char16_t* fieldVoided = u"ابطال شده در";
inline constexpr const char16_t* fieldLineNumber = u"ردیف";
inline constexpr const char16_t* fieldAccount = u"حساب";
inline constexpr const char16_t* fieldDebit = u"بدهکار";
inline constexpr const char16_t* fieldCredit = u"بستانکار";
inline constexpr const char16_t* fieldName = u"نام";
inline constexpr const char16_t* fieldCode = u"کد";
inline constexpr const char16_t* fieldStart = u"تاریخ شروع";
inline constexpr const char16_t* fieldEnd = u"تاریخ پایان";
inline constexpr const char16_t* fieldLock = u"قفل تا تاریخ";
inline constexpr const char16_t* fieldClosed = u"بسته شده";
}  // namespace AuditTrailTexts
