#pragma once

#include "blocs/session/session_texts.h"

// Texts of the main layout, its menu and dialogs, and the dashboard.
namespace ShellTexts {
inline constexpr const char16_t* menuHeader = u"منو";
inline constexpr const char16_t* dashboard = u"داشبورد";
inline constexpr const char16_t* persons = u"اشخاص";
inline constexpr const char16_t* shops = u"فروشگاه ها";
inline constexpr const char16_t* booths = u"غرفه های فروش";
inline constexpr const char16_t* counters = u"باجه های فروش";
inline constexpr const char16_t* cashAndBank = u"صندوق و بانک";
inline constexpr const char16_t* goods = u"کالا";
inline constexpr const char16_t* services = u"خدمات";
inline constexpr const char16_t* invoice = u"فاکتور";
inline constexpr const char16_t* voucher = u"سند حسابداری";
inline constexpr const char16_t* accountCode = u"سرفصل";
inline constexpr const char16_t* accountCodeGroup = u"گروه سرفصل";
inline constexpr const char16_t* fiscalYear = u"سال مالی";
inline constexpr const char16_t* statements = u"صورتحساب";
inline constexpr const char16_t* balanceSheet = u"تراز نامه";
inline constexpr const char16_t* trialBalance = u"تراز آزمایشی";
inline constexpr const char16_t* profitAndLoss = u"صورت سود و زیان";
inline constexpr const char16_t* browseAccounts = u"مرور حساب";
inline constexpr const char16_t* reports = u"گزارش ها";
inline constexpr const char16_t* voucherReport = u"گزارش اسناد";
inline constexpr const char16_t* notAssigned = SessionTexts::notAssigned;
inline constexpr const char16_t* retry = u"تلاش دوباره";
inline constexpr const char16_t* settings = u" تنظیمات";
inline constexpr const char16_t* exit = u" خروج";
inline constexpr const char16_t* roleDialogTitle = u"نقش و دفتر حسابداری را انتخاب کنید";
inline constexpr const char16_t* close = u"بستن";
inline constexpr const char16_t* securityTitle = u"تغییر مشخصات امنیتی";
inline constexpr const char16_t* ownEventsTitle = u"ورودها و تغییر رمزهای اخیر حساب شما";
inline constexpr const char16_t* ownEventsFailed = u"فهرست ورودها دریافت نشد: ";
inline constexpr const char16_t* eventWhen = u"زمان";
inline constexpr const char16_t* eventWhat = u"رویداد";
inline constexpr const char16_t* eventAddress = u"نشانی";
inline constexpr const char16_t* eventSignIn = u"ورود";
inline constexpr const char16_t* eventSignInFailed = u"ورود ناموفق با رمز نادرست";
inline constexpr const char16_t* eventPassword = u"تغییر رمز عبور";
inline constexpr const char16_t* userName = u"نام کاربری";
inline constexpr const char16_t* currentPassword = u"رمز عبور فعلی";
inline constexpr const char16_t* newPassword = u"رمز عبور جدید";
inline constexpr const char16_t* newPasswordRepeat = u"تکرار رمز عبور جدید";
inline constexpr const char16_t* save = u"ذخیره";
inline constexpr const char16_t* warnUserName = u"نام کاربری فعلی را وارد کنید ";
inline constexpr const char16_t* warnPassword = u"رمز عبور فعلی را وارد کنید. ";
inline constexpr const char16_t* warnNewPassword = u"رمز عبور جدید را وارد کنید. ";
inline constexpr const char16_t* warnRepeat = u"تکرار رمز عبور جدید را وارد کنید. ";
inline constexpr const char16_t* warnMismatch = u"رمز عبور جدید با تکرار رمز عبور یکسان نیست. ";
inline constexpr const char16_t* version = u"نسخه: ";
inline constexpr const char16_t* position = u"پست سازمانی: ";
inline constexpr const char16_t* fullName = u"نام و نام خانوادگی: ";
}  // namespace ShellTexts
