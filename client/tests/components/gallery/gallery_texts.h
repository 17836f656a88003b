#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Sample texts of the gallery, as the screens use them.
namespace GalleryTexts {
inline const QString groupName = QString::fromUtf16(u"نام گروه حساب");
inline const QString description = QString::fromUtf16(u"توضیحات");
inline const QString fullCode = QString::fromUtf16(u"کد کامل حساب");
inline const QString level = QString::fromUtf16(u"سطح حساب");
inline const QString levelHint = QString::fromUtf16(u"سطح حساب را انتخاب کنید");
inline const QString voucherState = QString::fromUtf16(u"وضعیت سند");
inline const QString fromDate = QString::fromUtf16(u"از تاریخ");
inline const QString toDate = QString::fromUtf16(u"تا تاریخ");
inline const QString fromCode = QString::fromUtf16(u"از کد سند");
inline const QString toCode = QString::fromUtf16(u"تا کد سند");
inline const QString certified = QString::fromUtf16(u"قطعی شده");
inline const QString all = QString::fromUtf16(u"همه موارد");
inline const QString choose = QString::fromUtf16(u"انتخاب کنید");
inline const QString debit = QString::fromUtf16(u"بدهکار");
inline const QString credit = QString::fromUtf16(u"بستانکار");
inline const QString save = QString::fromUtf16(u"ذخیره");
inline const QString voucherCode = QString::fromUtf16(u"کد سند");
inline const QString voucherDate = QString::fromUtf16(u"تاریخ سند");
inline const QString section = QString::fromUtf16(u"ذیل سرفصل");
inline const QString search = QString::fromUtf16(u"جستجو");
inline const QList<QPair<QString, int>> levels = {{QString::fromUtf16(u"کل"), 1},
                                                  {QString::fromUtf16(u"معین"), 2},
                                                  {QString::fromUtf16(u"تفصیل"), 3},
                                                  {QString::fromUtf16(u"تفصیل سطح چندم"), 4}};
}  // namespace GalleryTexts
