#pragma once

// The updater's user-visible texts, UTF-8. Each front converts them for its
// toolkit; tests compare them byte for byte.

namespace kez::updater::texts {

// the window and its buttons
inline constexpr const char* kWindowTitle = "بهروزرسان نرم اقزار حسابداری پیلسار";
inline constexpr const char* kStartButton = "آغاز بهروزرسانی";
inline constexpr const char* kLaterButton = "بعدا بهروز میکنم";
// status line
inline constexpr const char* kDownloading = "در حال دانلود بهروزرسانی...";
inline constexpr const char* kInstalling = "در حال نصب...";
inline constexpr const char* kFinished = "بهروزرسانی تمام شد";
inline constexpr const char* kDownloadFailed = "دانلود ناموفق بود";
// An installation that failed and put the previous client back.
inline constexpr const char* kInstallFailed = "نصب ناموفق بود";
// title of the error boxes
inline constexpr const char* kErrorTitle = "خطا";
inline constexpr const char* kVersionUnreadable = "خطا در خواندن نسخه نرم افزار موجود";
// message boxes
inline constexpr const char* kWindowFailed = "وقوع خطا در نمایش رابط کاربری";
inline constexpr const char* kConnectionErrorTitle = "خطای ارتباط با سرور";
inline constexpr const char* kConnectionError = "در ارتباط با سرور خطا روی داده از اتصال خود به اینترنت اطمینان حاصل نموده و دوباره برنامه را باز کنید";
inline constexpr const char* kMandatoryTitle = "بهروزرسانی اجباری";
inline constexpr const char* kMandatoryText = "بهروزرسانی اجباری است و بهصورت خودکار آغاز شد";
inline constexpr const char* kWorkerFailed = "وقوع خطا در آغاز عملیات بهروزرسانی";
inline constexpr const char* kExpandFailed = "باز کردن فایل فشرده شده با خطا مواجه شد!";
// progress text pieces, in this order
inline constexpr const char* kProgressSpeed = "%   سرعت دانلود: ";
inline constexpr const char* kProgressRemaining = " KB/s   زمان باقی مانده: ";
inline constexpr const char* kProgressSeconds = " ثانیه";

// Not translated: the window class, the title of the two English boxes and
// the agent named in requests.
inline constexpr const char* kWindowClass = "KEZUpdater";
inline constexpr const char* kEnglishErrorTitle = "Error";
inline constexpr const char* kUserAgent = "KEZ-Updater";

}  // namespace kez::updater::texts
