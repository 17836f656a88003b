/*
 * Holds the Persian texts of the customers and invoice screens as UTF-16 literals. The screens
 * turn them into QStrings with QString::fromUtf16.
 */
#pragma once

// Texts the user reads.
namespace InvoiceTexts {
inline constexpr const char16_t* customersTitle = u"مشتریان";
inline constexpr const char16_t* newCustomer = u"جدید";
// Ends in a space because tapRow appends the customer's name directly after it.
inline constexpr const char16_t* tapped = u"مشتری انتخاب شده: ";
inline constexpr const char16_t* customerFormTitle = u"مشتری جدید";
inline constexpr const char16_t* name = u"نام";
inline constexpr const char16_t* email = u"پست الکترونیک";
inline constexpr const char16_t* save = u"ذخیره";
inline constexpr const char16_t* enterName = u"نام مشتری را وارد کنید";
inline constexpr const char16_t* enterEmail = u"نشانی پست الکترونیک معتبر وارد کنید";
inline constexpr const char16_t* invoiceTitle = u"فاکتور فروش";
inline constexpr const char16_t* invoiceTitleElement = u"فاکتور جدید";
inline constexpr const char16_t* noCustomer = u"مشتری انتخاب نشده است";
inline constexpr const char16_t* memo = u"یادداشت";
inline constexpr const char16_t* addLine = u"افزودن ردیف";
inline constexpr const char16_t* description = u"شرح";
inline constexpr const char16_t* quantity = u"تعداد";
inline constexpr const char16_t* unitPrice = u"بهای واحد";
// Also ends in a space, because the bloc's failure text is appended after it.
inline constexpr const char16_t* saveFailed = u"ذخیره فاکتور انجام نشد: ";
inline constexpr const char16_t* saved = u"فاکتور فروش ذخیره شد";
// Shown by saveInvoice when no line has any content.
inline constexpr const char16_t* emptyInvoice =
    u"فاکتور خالی است: دست کم یک ردیف با شرح، تعداد یا بهای واحد وارد کنید";
// %1 the line's number, %2 what was typed.
inline constexpr const char16_t* badQuantity = u"ردیف %1: تعداد باید عددی صحیح و صفر یا بیشتر باشد، نه «%2»";
// parseInvoiceLine fills it the same way as badQuantity, passing the typed text through a
// left-to-right run inside the quote marks.
inline constexpr const char16_t* badUnitPrice = u"ردیف %1: بهای واحد باید عددی صفر یا بیشتر باشد، نه «%2»";
// Names of the two sample customers that CustomersScreen seeds with ids 1 and 2.
inline constexpr const char16_t* sampleCustomer1 = u"شرکت آلفا";
inline constexpr const char16_t* sampleCustomer2 = u"بازرگانی پارس";
}  // namespace InvoiceTexts
