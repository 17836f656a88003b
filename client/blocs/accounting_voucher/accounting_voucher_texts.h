/*
 * Holds, as UTF-16 string literals, the texts the voucher form, its line table and the paste
 * dialog show; the shown callers turn one into a QString with QString::fromUtf16. Some begin or
 * end with a space or a colon so that a value can be joined to them, and some carry %1 and %2 for
 * QString::arg. Being inline constexpr pointers, each has one definition however many files
 * include the header.
 */
#pragma once

// Texts the user reads on the voucher form and its line table.
namespace VoucherTexts {
// The certified mark; uncertified is its opposite.
inline constexpr const char16_t* certified = u"قطعی";
inline constexpr const char16_t* notFound = u"خطا در یافتن سر فصل";
// Messages named for an inserted voucher and for an updated one.
inline constexpr const char16_t* inserted = u"افزودن سند جدید انجام شد";
inline constexpr const char16_t* updated = u"به روز رسانی سند انجام شد";
inline constexpr const char16_t* title = u"اسناد حسابداری";
// Each searchType text is the matching type text below it with the same leading word put before
// it, one for each of the four types.
inline constexpr const char16_t* searchTypeOpening = u"سند افتتاحیه";
inline constexpr const char16_t* searchTypeNormal = u"سند عادی";
inline constexpr const char16_t* searchTypeClosing = u"سند بستن حساب";
inline constexpr const char16_t* searchTypeFinal = u"سند اختتامیه";
inline constexpr const char16_t* uncertified = u"غیر قطعی";
// The names of the four voucher types: opening, normal, closing and final.
inline constexpr const char16_t* typeOpening = u"افتتاحیه";
inline constexpr const char16_t* typeNormal = u"عادی";
inline constexpr const char16_t* typeClosing = u"بستن حساب";
inline constexpr const char16_t* typeFinal = u"اختتامیه";
// Labels named after the form's new, save, save-as-new, void and reload actions.
inline constexpr const char16_t* newVoucher = u"جدید";
inline constexpr const char16_t* save = u"ذخیره";
inline constexpr const char16_t* saveNew = u"ذخیره جدید";
inline constexpr const char16_t* voidVoucher = u"ابطال";
inline constexpr const char16_t* refresh = u"بازیابی";
// Warnings named for a book with no tenant and for no current fiscal year.
inline constexpr const char16_t* noTenant = u"شخص صاحب دفتر نامعلوم است!";
inline constexpr const char16_t* noFiscalYear = u"سال مالی جاری را تعیین کنید!";
// Labels of the header inputs: number, date, type and description.
inline constexpr const char16_t* number = u"کد سند";
inline constexpr const char16_t* date = u"تاریخ سند";
inline constexpr const char16_t* type = u"نوع سند";
inline constexpr const char16_t* pick = u"انتخاب کنید";
inline constexpr const char16_t* description = u"توضیحات";
// createdAt and certifiedAt end with a colon and by ends with a space, so a time or a name is
// joined right after them; noCreation stands in when there is no creation record.
inline constexpr const char16_t* createdAt = u"ایجاد سند در:";
inline constexpr const char16_t* noCreation = u"اطلاعات ایجاد وجود ندارد";
inline constexpr const char16_t* by = u"توسط: ";
// Has a space at each end, so it can sit between two other texts without running into them.
inline constexpr const char16_t* certifiedState = u" وضعیت قطعی : ";
inline constexpr const char16_t* certifiedAt = u"قطعی شده در:";
// The print and spreadsheet labels that the form's printRequested and excelRequested go with.
inline constexpr const char16_t* print = u"چاپ";
inline constexpr const char16_t* excel = u"اکسل";
// Warnings named for a missing date and a missing description.
inline constexpr const char16_t* dateMissing = u"تاریخ سند را وارد کنید";
inline constexpr const char16_t* descriptionMissing = u"توضیحات سند را وارد کنید";
inline constexpr const char16_t* cancel = u"انصراف";
// The void confirmation: window title, question and confirming button; certify and uncertify below
// keep the same three-part shape.
inline constexpr const char16_t* voidTitle = u"ابطال سند";
inline constexpr const char16_t* voidQuestion = u"آیا از ابطال این سند مطمئن هستید؟";
inline constexpr const char16_t* voidConfirm = u"بله، ابطال کن";
inline constexpr const char16_t* certifyTitle = u"قطعی کردن سند";
inline constexpr const char16_t* certifyQuestion = u"آیا از قطعی کردن این سند مطمئن هستید؟";
inline constexpr const char16_t* certifyConfirm = u"بله، قطعی کن";
inline constexpr const char16_t* uncertifyTitle = u"غیر قطعی کردن سند";
inline constexpr const char16_t* uncertifyQuestion = u"آیا از غیر قطعی کردن این سند مطمئن هستید؟";
inline constexpr const char16_t* uncertifyConfirm = u"بله، غیر قطعی کن";
inline constexpr const char16_t* voucherState = u"وضعیت سند";
inline constexpr const char16_t* unknownType = u"نامشخص";
// Texts of the settings dialog; rightToLeft names moving across the row and topToBottom down the
// column for the Enter key.
inline constexpr const char16_t* settingsTitle = u"تنظیمات سند حسابداری";
inline constexpr const char16_t* enterMove = u"حرکت کلید (Enter)";
inline constexpr const char16_t* rightToLeft = u"راست به چپ";
inline constexpr const char16_t* topToBottom = u"بالا به پایین";
// Heads the first column of the paste dialog's table; the five texts after it head its account
// code, account name, description, debit and credit columns.
inline constexpr const char16_t* columnNumber = u"#";
inline constexpr const char16_t* accountCode = u"کد حساب";
inline constexpr const char16_t* accountName = u"نام حساب";
inline constexpr const char16_t* lineDescription = u"شرح";
inline constexpr const char16_t* debit = u"بدهکار";
inline constexpr const char16_t* credit = u"بستانکار";
// Texts of the line table's operations column and its add-row button.
inline constexpr const char16_t* operations = u"عملیات";
inline constexpr const char16_t* edit = u"ویرایش";
inline constexpr const char16_t* remove = u"حذف";
inline constexpr const char16_t* cancelEdit = u"لغو";
inline constexpr const char16_t* addRow = u"افزودن ردیف";
// These end with spaces, two for the sums, so that the count or amount joined after them stands
// apart.
inline constexpr const char16_t* rowCount = u"تعداد ردیف: ";
inline constexpr const char16_t* sumDebit = u"جمع بدهکار:  ";
inline constexpr const char16_t* sumCredit = u"جمع بستانکار:  ";
// Both have a space at each end, so page numbers joined between them stay apart.
inline constexpr const char16_t* page = u" صفحه ";
inline constexpr const char16_t* of = u" از ";
// The balance mark, and the question asked of an unbalanced voucher with its yes and no answers.
inline constexpr const char16_t* unbalanced = u"نا تراز";
inline constexpr const char16_t* balanced = u"تراز";
inline constexpr const char16_t* balanceTitle = u"سند ناتراز";
inline constexpr const char16_t* balanceQuestion = u"مایلید یک ردیف به اندازه ما به التفاوت اضافه کنید؟";
inline constexpr const char16_t* yes = u"بله";
inline constexpr const char16_t* no = u"خیر";
inline constexpr const char16_t* accountLevel = u"سطح حساب";
inline constexpr const char16_t* accountState = u"وضعیت حساب";
// A store that succeeded but whose reply does not carry the stored voucher.
inline constexpr const char16_t* storedWithoutVoucher =
    u"سند ذخیره شد اما پاسخ سرور آن را نداشت؛ بازیابی کنید";
// A line store or delete refused without a message of the server's own.
inline constexpr const char16_t* lineNotStored = u"ردیف ذخیره نشد";
inline constexpr const char16_t* lineNotDeleted = u"ردیف حذف نشد";
// A page of lines that could not be loaded.
inline constexpr const char16_t* pageNotLoaded = u"بارگیری ردیف‌ها انجام نشد";
// The band of a voided voucher: when and by whom.
inline constexpr const char16_t* voidedAt = u"این سند باطل شده است؛ ابطال در: ";
// Joined around a value: lockedUntil ends with a space and lockedSuffix begins with one.
inline constexpr const char16_t* lockedUntil = u"اسناد این سال مالی تا ";
inline constexpr const char16_t* lockedSuffix =
    u" قفل شده‌اند؛ این سند فقط خواندنی است.";
// Asked before a header save, a new voucher, a reload or a search pick
// would lose a typed line.
inline constexpr const char16_t* unsavedTitle = u"ردیف ذخیره نشده";
// Its three answers follow: store the line, let it go, or stay on it.
inline constexpr const char16_t* unsavedQuestion =
    u"ردیفی که در حال ویرایش است ذخیره نشده است. با آن چه کنیم؟";
inline constexpr const char16_t* storeLine = u"ذخیره ردیف";
inline constexpr const char16_t* discardLine = u"رها کردن ردیف";
inline constexpr const char16_t* stayOnLine = u"ماندن در ردیف";
// Lines pasted from a spreadsheet.
inline constexpr const char16_t* pasteRows =
    u"چسباندن ردیف‌های کپی‌شده از صفحه‌گسترده (کد حساب، شرح، بدهکار، بستانکار)";
// The paste dialog's window title.
inline constexpr const char16_t* pasteTitle = u"چسباندن ردیف‌ها از صفحه‌گسترده";
// Set as the failure when reading the pasted text yields no row.
inline constexpr const char16_t* pasteEmpty = u"در حافظه ردیفی برای چسباندن نیست.";
// The reasons a row can be refused while reading, one for each problem problemText maps.
inline constexpr const char16_t* pasteNoAccount = u"کد حساب خالی است.";
inline constexpr const char16_t* pasteBadDebit = u"مبلغ بدهکار عدد درستی نیست.";
inline constexpr const char16_t* pasteBadCredit = u"مبلغ بستانکار عدد درستی نیست.";
// Shown while the server checks the rows.
inline constexpr const char16_t* pasteChecking = u"در حال بررسی ردیف‌ها...";
// %1 takes the number of rows read and %2 the number refused, filled in that order by the paste
// dialog.
inline constexpr const char16_t* pasteSummary =
    u"%1 ردیف خوانده شد؛ %2 ردیف ایراد دارد و هیچ ردیفی ثبت نمی‌شود.";
// %1 takes the number of rows read.
inline constexpr const char16_t* pasteAllGood = u"%1 ردیف خوانده شد و همه درست است.";
// Heads the paste table's last column, where each row's reason is shown.
inline constexpr const char16_t* pasteProblem = u"ایراد";
inline constexpr const char16_t* pasteStore = u"ثبت ردیف‌ها در سند";
// Takes one count through %1.
inline constexpr const char16_t* pasteStored = u"%1 ردیف به سند افزوده شد.";
// The book or role changed while a voucher of the previous book was open.
inline constexpr const char16_t* bookChanged = u"دفتر عوض شد؛ سند دفتر قبلی بسته شد";
}  // namespace VoucherTexts
