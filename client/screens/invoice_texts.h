#pragma once

// Texts the user reads.
namespace InvoiceTexts {
inline constexpr const char16_t* customersTitle = u"Customers";
inline constexpr const char16_t* newCustomer = u"New";
inline constexpr const char16_t* tapped = u"Tapped ";
inline constexpr const char16_t* customerFormTitle = u"New Customer";
inline constexpr const char16_t* name = u"Name";
inline constexpr const char16_t* email = u"Email";
inline constexpr const char16_t* save = u"Save";
inline constexpr const char16_t* enterName = u"Enter a name";
inline constexpr const char16_t* enterEmail = u"Enter valid email";
inline constexpr const char16_t* invoiceTitle = u"فاکتور فروش";
inline constexpr const char16_t* invoiceTitleElement = u"New Invoice";
inline constexpr const char16_t* noCustomer = u"No customer selected";
inline constexpr const char16_t* memo = u"Memo";
inline constexpr const char16_t* addLine = u"Add line";
inline constexpr const char16_t* description = u"Description";
inline constexpr const char16_t* quantity = u"Quantity";
inline constexpr const char16_t* unitPrice = u"Unit price";
inline constexpr const char16_t* saveFailed = u"Failed to create invoice: ";
inline constexpr const char16_t* sampleCustomer1 = u"Acme Corp";
inline constexpr const char16_t* sampleCustomer2 = u"Globex";
}  // namespace InvoiceTexts
