/*
 * Persian texts the server sends to the user, as constants grouped by area: requests and sign-in,
 * account groups and fiscal years, accounts, goods and services, invoices, vouchers and the
 * account review. Most are whole sentences. A few are halves or heads that are joined to a value,
 * such as a field name between kBadFieldPrefix and kBadFieldSuffix, or a row number after
 * kBatchRow. Being inline constexpr pointers to literals, each has a single definition shared by
 * every file that includes the header.
 */
#pragma once

// The server's own texts for the user; the client shows them unchanged.
namespace kez::server::msg {

// For a body that does not parse as a JSON object, as the text says. A wrong or missing field
// inside a valid object has its own pair below.
inline constexpr const char* kMalformedJson = "بدنه درخواست یک شیء JSON معتبر نیست.";
// Ends with an opening guillemet that kBadFieldSuffix closes, so a field name placed between the
// two shows up quoted. Change the two together.
inline constexpr const char* kBadFieldPrefix = "مقدار «";
inline constexpr const char* kBadFieldSuffix = "» وارد نشده یا نوع آن نادرست است.";
inline constexpr const char* kTooLarge = "حجم درخواست بیش از حد مجاز است.";
inline constexpr const char* kNotFound = "چنین مسیری در سرور وجود ندارد.";
// A general refusal that names no field or limit.
inline constexpr const char* kBadRequest = "درخواست نامعتبر است.";
// Asks the user to try again and reveals nothing about the failure.
inline constexpr const char* kInternal = "خطای داخلی سرور؛ لطفا دوباره تلاش کنید.";
inline constexpr const char* kSignInFirst = "برای این درخواست ابتدا وارد شوید.";
inline constexpr const char* kSessionExpired = "نشست شما به پایان رسیده است؛ دوباره وارد شوید.";
// A single text covers both a bad refresh token and an expired one, so the reply does not tell
// them apart.
inline constexpr const char* kRefreshRefused = "توکن تمدید نامعتبر است یا منقضی شده است.";
// One text covers a wrong user name and a wrong password alike.
inline constexpr const char* kBadCredentials = "نام کاربری یا رمز عبور نادرست است.";
inline constexpr const char* kEmptyCredentials = "نام کاربری و رمز عبور نباید خالی باشند.";
inline constexpr const char* kUsernameTaken = "این نام کاربری قبلا ثبت شده است.";
inline constexpr const char* kTooLong = "یکی از مقادیر بیش از حد طولانی است.";
// Says a tenant can be registered only once, and only by a user who has just signed up.
inline constexpr const char* kTenantRefused =
    "ثبت صاحب دفتر فقط یک بار و برای کاربری که تازه ثبت نام کرده ممکن است.";
inline constexpr const char* kTenantTitleMissing = "نام یا عنوان صاحب دفتر را وارد کنید.";
inline constexpr const char* kLegalNotOwner = "شخص حقوقی نمی‌تواند خودش معرف باشد.";
inline constexpr const char* kPositionRefused = "این سمت سازمانی به شما تعلق ندارد.";
inline constexpr const char* kTenantForbidden = "به این دفتر دسترسی ندارید.";
inline constexpr const char* kChangePassRefused = "نام کاربری یا رمز عبور فعلی نادرست است.";
inline constexpr const char* kNewPasswordEmpty = "رمز عبور جدید نباید خالی باشد.";
inline constexpr const char* kTenantUnknown =
    "معلوم نیست این درخواست به کدام دفتر مربوط است؛ ابتدا یک سمت سازمانی را انتخاب کنید.";
inline constexpr const char* kTenantMismatch = "صاحب دفتری که درخواست نام می‌برد با صاحب این مورد یکی نیست.";
inline constexpr const char* kObjectNotFound = "مورد خواسته شده پیدا نشد.";
inline constexpr const char* kPermissionDenied = "سمت شما اجازه این کار را ندارد.";
// kBusy and the limit texts below give no numbers, so the limits they report can change without
// touching the text.
inline constexpr const char* kBusy = "سرور در حال حاضر مشغول است؛ چند لحظه دیگر دوباره تلاش کنید.";
inline constexpr const char* kTooManyRequests = "درخواست‌های شما در این دقیقه از حد مجاز بیشتر شده است؛ کمی بعد دوباره تلاش کنید.";
// Names the Content-Length header in Latin letters inside the Persian text.
inline constexpr const char* kLengthRequired = "طول بدنه درخواست (Content-Length) باید مشخص باشد.";
// Refuses bodies sent with compression or with transfer encoding.
inline constexpr const char* kEncodingRefused = "بدنه درخواست باید بدون فشرده‌سازی و بدون رمزگذاری انتقال فرستاده شود.";
inline constexpr const char* kTooManyFailures =
    "تعداد تلاش‌های ناموفق برای ورود زیاد بوده است؛ چند دقیقه صبر کنید و دوباره تلاش کنید.";
inline constexpr const char* kTooManyInFlight =
    "درخواست‌های در جریان شما بیش از حد مجاز است؛ چند لحظه صبر کنید و دوباره تلاش کنید.";
inline constexpr const char* kTooManyHeavy =
    "تعداد گزارش‌های سنگین شما در این دقیقه بیش از حد مجاز است؛ کمی صبر کنید و دوباره تلاش کنید.";
inline constexpr const char* kHeadersTooLarge = "تعداد یا حجم سرآیندهای درخواست بیش از حد مجاز است.";
inline constexpr const char* kPasswordEmpty = "رمز عبور نباید خالی باشد.";

// Account groups and fiscal years.
inline constexpr const char* kGroupNameEmpty = "نام گروه حساب را وارد کنید.";
inline constexpr const char* kGroupTypeInvalid = "نوع گروه حساب را مشخص کنید.";
inline constexpr const char* kGroupNotFound = "گروه سرفصل پیدا نشد.";
inline constexpr const char* kFiscalYearNameEmpty = "عنوان سال مالی را وارد کنید.";
inline constexpr const char* kFiscalYearDatesMissing = "تاریخ شروع و تاریخ پایان سال مالی را وارد کنید.";
inline constexpr const char* kFiscalYearBadDate = "تاریخ سال مالی نامعتبر است.";
inline constexpr const char* kFiscalYearOrder = "تاریخ شروع سال مالی باید پیش از تاریخ پایان آن باشد.";
// Ends with an opening guillemet, and kFiscalYearOverlapSuffix closes it, so the name of the
// overlapping book goes between them.
inline constexpr const char* kFiscalYearOverlapPrefix = "بازه این سال مالی با دفتر «";
inline constexpr const char* kFiscalYearOverlapSuffix = "» هم‌پوشانی دارد.";
inline constexpr const char* kFiscalYearNameTaken = "دفتر حسابداری دیگری با همین عنوان ثبت شده است.";
inline constexpr const char* kFiscalYearNotFound = "دفتر حسابداری پیدا نشد.";
inline constexpr const char* kFiscalYearOnlyBook = "این تنها دفتر حسابداری این صاحب دفتر است و حذف نمی‌شود.";
// Ends in a space so a value can be appended straight after it.
inline constexpr const char* kFiscalYearTemplatePrefix = "سال مالی ";

// Accounts and the account tree.
inline constexpr const char* kAccountCodeEmpty = "کد حساب را وارد کنید.";
inline constexpr const char* kAccountNameEmpty = "نام حساب را وارد کنید.";
inline constexpr const char* kAccountLevelInvalid = "سطح حساب نامعتبر است.";
inline constexpr const char* kAccountStateInvalid = "ماهیت حساب نامعتبر است.";
inline constexpr const char* kAccountGroupRequired = "حساب کل باید در یکی از گروه‌های حساب این دفتر باشد؛ گروه حساب را انتخاب کنید.";
// States that a parent must be an account of the same book exactly one level higher.
inline constexpr const char* kAccountParentInvalid = "حساب بالاتر باید حسابی از همین دفتر و درست یک سطح بالاتر باشد.";
inline constexpr const char* kAccountCodeTaken = "این کد زیر همین حساب بالاتر پیش از این ثبت شده است.";
inline constexpr const char* kAccountNotFound = "سرفصل پیدا نشد.";
inline constexpr const char* kAccountHasChildren = "این حساب زیرحساب دارد؛ سطح و حساب بالاتر آن تغییر نمی‌کند.";
inline constexpr const char* kGroupHasAccounts = "این گروه حساب، حساب دارد و حذف نمی‌شود؛ ابتدا حساب‌های آن را به گروه دیگری ببرید.";

// Goods and services.
inline constexpr const char* kMaterialCodeEmpty = "کد کالا یا خدمت را وارد کنید.";
inline constexpr const char* kMaterialCodeDash = "«-» نمی‌تواند کد کالا یا خدمت باشد.";
inline constexpr const char* kMaterialNameEmpty = "نام کالا یا خدمت را وارد کنید.";
inline constexpr const char* kMaterialGroupRequired = "گروه کالا یا خدمات را از گروه‌های همین دفتر انتخاب کنید.";
inline constexpr const char* kMaterialPackagingInvalid = "الگوی بسته بندی باید یکی از الگوهای همین دفتر باشد.";
inline constexpr const char* kMaterialCodeTaken =
    "کالا یا خدمتی با این کد پیش از این ثبت شده است؛ برای تغییر آن را به روز رسانی کنید.";
inline constexpr const char* kMaterialNotFound = "کالا یا خدمتی با این کد پیدا نشد.";
inline constexpr const char* kMaterialDeletePlaceholder =
    "برای حذف، کد کالا یا خدمتی را بفرستید که نمایش داده می‌شود.";
inline constexpr const char* kMaterialTypeInvalid = "نوع کالا یا خدمت نامعتبر است.";

// Sales invoices.
inline constexpr const char* kInvoiceNoLines = "فاکتور باید دست کم یک ردیف داشته باشد.";
inline constexpr const char* kInvoiceTooManyLines = "تعداد ردیف‌های فاکتور بیش از حد مجاز است.";
inline constexpr const char* kInvoiceQuantityInvalid = "تعداد هر ردیف فاکتور باید عددی صحیح و نامنفی باشد.";
inline constexpr const char* kInvoicePriceInvalid = "قیمت واحد هر ردیف فاکتور باید مبلغی نامنفی به ریال و بدون اعشار باشد.";
inline constexpr const char* kInvoiceAmountTooLarge = "مبلغ فاکتور بیش از حد بزرگ است.";
inline constexpr const char* kInvoiceBadDate = "تاریخ فاکتور نامعتبر است.";
inline constexpr const char* kInvoiceAccountInvalid = "حساب ردیف فاکتور باید حسابی از همین دفتر باشد.";
// Vouchers and their lines.
inline constexpr const char* kFiscalYearHasVouchers = "این دفتر حسابداری سند دارد و حذف نمی‌شود.";
inline constexpr const char* kAccountHasLines = "به این حساب ردیف سند ثبت شده است؛ سطح و حساب بالاتر آن تغییر نمی‌کند.";
inline constexpr const char* kAccountParentHasLines = "به حساب بالاتر ردیف سند ثبت شده است و زیرحساب نمی‌گیرد.";
inline constexpr const char* kVoucherNotFound = "سند حسابداری پیدا نشد.";
inline constexpr const char* kVoucherCertified = "این سند قطعی شده است و تغییر نمی‌کند؛ ابتدا آن را غیر قطعی کنید.";
inline constexpr const char* kVoucherVoided = "این سند ابطال شده است و تغییر نمی‌کند.";
inline constexpr const char* kVoucherCertifyEmpty = "سند بدون ردیف قطعی نمی‌شود.";
inline constexpr const char* kVoucherCertifyUnbalanced = "جمع بدهکار و بستانکار سند برابر نیست؛ سند ناتراز قطعی نمی‌شود.";
inline constexpr const char* kVoucherDateMissing = "تاریخ سند را وارد کنید.";
inline constexpr const char* kVoucherBadDate = "تاریخ نامعتبر است.";
inline constexpr const char* kVoucherDateOutsideBook = "تاریخ سند باید در بازه سال مالی دفتر باشد.";
inline constexpr const char* kVoucherTypeInvalid = "نوع سند نامعتبر است.";
// The text states the range 1 to 10000 itself, so a change to the page size limit needs the same
// change here.
inline constexpr const char* kPageSizeInvalid = "تعداد ردیف‌های هر صفحه باید بین 1 و 10000 باشد؛ سند بلندتر را صفحه به صفحه بخوانید.";
inline constexpr const char* kPageInvalid = "شماره صفحه نامعتبر است.";
inline constexpr const char* kLineNotFound = "ردیف سند پیدا نشد.";
// Requires an account of the same tenant that has no sub-accounts.
inline constexpr const char* kLineAccountInvalid = "حساب ردیف باید حسابی بدون زیرحساب از حساب‌های همین صاحب دفتر باشد.";
inline constexpr const char* kLineAmountInvalid = "مبلغ بدهکار و بستانکار باید عددی صحیح و نامنفی به ریال باشد.";
// States that each line is only debit or only credit, with an amount above zero.
inline constexpr const char* kLineOneSide = "هر ردیف باید فقط بدهکار یا فقط بستانکار باشد و مبلغ آن بیشتر از صفر.";
inline constexpr const char* kVoucherTooManyLines =
    "تعداد ردیف‌های سند به حد مجاز رسیده است؛ ردیف‌های بیشتر را در سند دیگری ثبت کنید.";
inline constexpr const char* kBatchEmpty = "ردیفی برای ثبت فرستاده نشده است.";
// Also states a limit in its text, 10000 lines per request.
inline constexpr const char* kBatchTooLong = "در هر درخواست حداکثر 10000 ردیف ثبت می‌شود؛ بقیه را در درخواست بعدی بفرستید.";
// Put before a refusal of one line of a batch: "ردیف 3: ...".
inline constexpr const char* kBatchRow = "ردیف ";
// Ends with a colon and a space so the unknown code can follow it.
inline constexpr const char* kLineAccountCodeUnknown = "حسابی با این کد در دفتر نیست: ";
// Also ends with a colon and a space for the code. It tells the user to separate levels with «/».
inline constexpr const char* kLineAccountCodeAmbiguous =
    "این کد به بیش از یک حساب می‌خورد؛ کد را با «/» میان سطح‌ها بنویسید: ";
inline constexpr const char* kVoucherTotalOverflow = "جمع مبالغ سند از حد مجاز بیشتر می‌شود.";
// States the per-line cap in rials with thousands separators. It must be edited with any change to
// that cap.
inline constexpr const char* kLineAmountTooLarge = "مبلغ هر ردیف سند حداکثر 1,000,000,000,000,000 ریال است.";
inline constexpr const char* kBookSumOverflow = "با این کار جمع گردش یک حساب در این دفتر از حد مجاز بیشتر می‌شود.";
// Asks the user to limit the report to one book.
inline constexpr const char* kSumTooLarge = "جمع مبالغ این گزارش از حد مجاز بیشتر می‌شود؛ گزارش را به یک دفتر محدود کنید.";
// States a range of years from 1900 to 2200, as kFilterDateRange does for filters.
inline constexpr const char* kFiscalYearDateRange = "تاریخ‌های سال مالی باید میان سال‌های 1900 و 2200 میلادی باشد.";
inline constexpr const char* kFiscalYearPastVouchers =
    "این دفتر سندهایی بیرون از بازه تازه دارد؛ بازه سال مالی باید همه سندهای آن را در بر بگیرد.";
inline constexpr const char* kFilterDateRange = "تاریخ فیلتر باید میان سال‌های 1900 و 2200 میلادی باشد.";

// Account review: the browse and the balance sheet.
inline constexpr const char* kFilterBadDate = "تاریخ فیلتر نامعتبر است.";
inline constexpr const char* kBrowseLevelInvalid = "سطح درخواست شده برای مرور حساب‌ها نامعتبر است.";
inline constexpr const char* kBalanceLayoutEmpty =
    "چیدمان ترازنامه خالی است؛ دست‌کم یک حساب را در آن بگذارید تا چیدمان ذخیره‌شده پاک نشود.";
// States a cap of eleven rows in the first column and ten in the second.
inline constexpr const char* kBalanceLayoutTooLong =
    "چیدمان ترازنامه بیش از یازده سطر در ستون اول یا ده سطر در ستون دوم دارد.";
// For an account named twice in the balance sheet layout, as kDashboardAccountTwice is for the
// dashboard accounts.
inline constexpr const char* kBalanceLayoutTwice = "یک حساب بیش از یک بار در چیدمان ترازنامه آمده است.";
inline constexpr const char* kDashboardAccountTwice =
    "یک حساب بیش از یک بار در حساب‌های داشبورد آمده است.";
// The equity row of the current result, while profit and loss is not closed.
inline constexpr const char* kCurrentResultName = "سود (زیان) دوره جاری";
// The group label shown with kCurrentResultName's row.
inline constexpr const char* kCurrentResultGroup = "سود و زیان جاری";

}  // namespace kez::server::msg
