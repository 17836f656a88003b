#pragma once

#include "repository/repository_texts.h"

// Texts of the sign-in, sign-up, tenant and recovery forms and their messages.
namespace AuthTexts {
inline constexpr const char16_t* signUpSuccess =
    u"در صورتیکه هنوز برای شخص حقیقی یا حقوقی خود حساب تعریف نکرده اید این را تکمیل کنید و در غبر این صورت از یک حساب ادمین بخواهید شما را به چارت سازمان اضافه کند.";
inline constexpr const char16_t* tenantSuccess =
    u"ایجاد حساب کاربری با موفقیت به انجام رسید. برای ورود نام کاربری و رمز عبور را وارد کنید.";
inline constexpr const char16_t* loginTitle = u"ورود";
inline constexpr const char16_t* signIn = u"ورود";
inline constexpr const char16_t* userName = u"نام کاربری";
inline constexpr const char16_t* password = u"رمز عبور";
inline constexpr const char16_t* rememberPassword = u"رمز را به خاطر بسپار";
inline constexpr const char16_t* signUpLink = u"اگر هنوز ثبت نام نکرده اید اینجا را کلیک کنید";
inline constexpr const char16_t* forgotLink = u"اگر یادتان رفته اینجا را کلیک کنید";
inline constexpr const char16_t* signUpTitle = u"ثبت نام";
inline constexpr const char16_t* signUp = u"ثبت نام";
inline constexpr const char16_t* firstName = u"نام";
inline constexpr const char16_t* lastName = u"نام خانوادگی";
inline constexpr const char16_t* sex = u"جنسیت";
inline constexpr const char16_t* female = u"زن";
inline constexpr const char16_t* male = u"مرد";
inline constexpr const char16_t* mobile = u"تلفن همراه";
inline constexpr const char16_t* passwordRepeat = u"تکرار رمز عبور";
inline constexpr const char16_t* passwordsDiffer = u"رمز عبور با تکرار آن یکسان نیست!";
inline constexpr const char16_t* chooseHint = u"انتخاب کنید";
inline constexpr const char16_t* backToLogin = u"صفحه ورود";
inline constexpr const char16_t* tenantTitle = u"معرفی شخص صاحب دفتر";
inline constexpr const char16_t* introducer = u"معرف: ";
inline constexpr const char16_t* mister = u"آقای ";
inline constexpr const char16_t* madam = u"خانم ";
inline constexpr const char16_t* personType = u"نوع شخص";
inline constexpr const char16_t* realPerson = u"حقیقی";
inline constexpr const char16_t* legalPerson = u"حقوقی";
inline constexpr const char16_t* introducerIsOwner = u"معرف خودش صاحب دفتر است";
inline constexpr const char16_t* legalTitle = u"عنوان (مثل شرکت، آموزشگاه یا موسسه)";
inline constexpr const char16_t* personName = u"نام شخص";
inline constexpr const char16_t* phone = u"تلفن";
inline constexpr const char16_t* registerTenant = u"معرفی شخص";
inline constexpr const char16_t* forgotTitle = u"بازیابی اطلاعات حساب کاربری";
inline constexpr const char16_t* email = u"ایمیل";
inline constexpr const char16_t* recover = u"بازیابی اطلاعات";
inline constexpr const char16_t* connectionError = RepositoryTexts::connectionError;
}  // namespace AuthTexts
