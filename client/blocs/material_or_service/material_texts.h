/*
 * Holds the texts of the goods and services forms as UTF-16 literals, which the forms wrap in
 * QString. The messages that change with the kind are grouped per kind in KindTexts, and `of`
 * returns the set for a kind. The other constants are single labels; where goods and services
 * differ they come in material and service pairs, and the form's text() picks the one for its
 * kind.
 */
#pragma once

#include "blocs/material_or_service/material_or_service_event.h"

// Texts the user reads.
namespace MaterialTexts {
// What the holder says after an event, in the words of the form's own kind.
struct KindTexts {
    // Each field points at a literal with static storage, so a KindTexts can be copied or
    // referenced freely.
    const char16_t* creating;
    const char16_t* inserted;
    const char16_t* updated;
    const char16_t* deleted;
    const char16_t* deleteQuestion;
    const char16_t* deleteTitle;
};
// The goods set; the services set below fills the same six fields in the same order.
inline constexpr KindTexts goods{
    .creating = u"در حال ایجاد کالای جدید",
    .inserted = u"افزودن کالای جدید انجام شد",
    .updated = u"به روز رسانی کالا انجام شد",
    .deleted = u"حذف کالا انجام شد",
    .deleteQuestion = u"آیا از حذف این کالا مطمئن هستید؟",
    .deleteTitle = u"حذف کالا",
};
inline constexpr KindTexts services{
    .creating = u"در حال ایجاد خدمت جدید",
    .inserted = u"افزودن خدمت جدید انجام شد",
    .updated = u"به روز رسانی خدمت انجام شد",
    .deleted = u"حذف خدمت انجام شد",
    .deleteQuestion = u"آیا از حذف این خدمت مطمئن هستید؟",
    .deleteTitle = u"حذف خدمت",
};
// Returns a reference to one of the two constant sets; any kind other than goods gets the services
// texts.
inline constexpr const KindTexts& of(MaterialKind kind) {
    return kind == MaterialKind::goods ? goods : services;
}
inline constexpr const char16_t* materialTitle = u"معرفی کالا";
inline constexpr const char16_t* serviceTitle = u"معرفی خدمات";
inline constexpr const char16_t* materialCode = u"کد کالا";
inline constexpr const char16_t* materialName = u"نام کالا";
inline constexpr const char16_t* materialGroup = u"گروه کالا";
inline constexpr const char16_t* packaging = u"الگوی بسته بندی";
inline constexpr const char16_t* technicalSpec = u"مشخصات فنی";
inline constexpr const char16_t* description = u"توضیحات";
inline constexpr const char16_t* serviceCode = u"کد خدمت";
inline constexpr const char16_t* serviceName = u"نام خدمت";
inline constexpr const char16_t* serviceGroup = u"گروه خدمات";
// Label of the toolbar search that picks a material to show.
inline constexpr const char16_t* pick = u"انتخاب کنید";
// Between code and name in a search list, and in a picked row.
inline constexpr const char16_t* rowSeparator = u":";
inline constexpr const char16_t* pickedSeparator = u" : ";
// Confirm button of the delete dialog; the question and title come from the kind's set.
inline constexpr const char16_t* deleteConfirm = u"بله، حذف کن";
// The owner prefixes end in a separator because the tenant's name is appended directly after them.
inline constexpr const char16_t* materialOwner = u"مالک سامانه فروش : ";
inline constexpr const char16_t* serviceOwner = u"مالک سامانه : ";
// Shown in place of the owner line when the session has no tenant or the tenant has no name.
inline constexpr const char16_t* materialNoOwner = u"شخص مالک سامانه فروش نامعلوم است!";
inline constexpr const char16_t* serviceNoOwner = u"شخص مالک سامانه نامعلوم است!";
}  // namespace MaterialTexts
