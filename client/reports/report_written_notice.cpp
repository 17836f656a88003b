/*
 * Builds the non-blocking dialog shown when a report file was written but no viewer opened it. It
 * holds a selectable label with the path and two buttons. One button opens the file's folder
 * through a replaceable FolderOpener and accepts; the other rejects. showFor creates the dialog
 * over a window, makes it delete itself on close and brings it to the front.
 */
#include "reports/report_written_notice.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "datamodel/text_runs.h"
#include "reports/report_texts.h"

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

ReportWrittenNotice::ReportWrittenNotice(const QString& path, FolderOpener openFolder, QWidget* parent)
    : QDialog(parent), path_(path), opener_(std::move(openFolder)) {
    setObjectName(QStringLiteral("reportWrittenNotice"));
    setWindowTitle(t(ReportRunTexts::writtenTitle));
    setLayoutDirection(Qt::RightToLeft);
    // An empty opener, which is showFor's default, falls back to the desktop's URL handler, so
    // opener_ can be called from here on.
    if (!opener_) opener_ = systemFolderOpener();
    auto* layout = new QVBoxLayout(this);
    // The path reads left to right inside the Persian sentence.
    text_ = new QLabel(t(ReportRunTexts::writtenTo) + u'\n' + leftToRightRun(QDir::toNativeSeparators(path)),
                       this);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    openFolder_ = new QPushButton(t(ReportRunTexts::openFolder), this);
    close_ = new QPushButton(t(ReportRunTexts::closeNotice), this);
    openFolder_->setDefault(true);
    buttons->addWidget(openFolder_);
    buttons->addWidget(close_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        // The opener gets the containing folder, not the file. Its bool result is ignored, and the
        // dialog accepts either way.
        opener_(QFileInfo(path_).absolutePath());
        accept();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

QString ReportWrittenNotice::text() const {
    return text_->text();
}

ReportWrittenNotice* ReportWrittenNotice::showFor(QWidget* context, const QString& path,
                                                  FolderOpener openFolder) {
    auto* notice =
        new ReportWrittenNotice(path, std::move(openFolder), context ? context->window() : nullptr);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setMinimumWidth(420);
    notice->show();
    notice->raise();
    notice->activateWindow();
    return notice;
}

ReportWrittenNotice::FolderOpener ReportWrittenNotice::systemFolderOpener() {
    // QUrl::fromLocalFile turns the folder into a file URL, so the desktop's file manager is the
    // handler asked to open it.
    return [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
}
