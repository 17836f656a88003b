/*
 * While an OpenedFiles lives, file URLs the program asks the desktop to open are recorded in
 * paths, in order.
 */
#include "opened_files.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

OpenedFiles::OpenedFiles() {
    QDesktopServices::setUrlHandler(u"file"_s, this, "open");
}

OpenedFiles::~OpenedFiles() {
    QDesktopServices::unsetUrlHandler(u"file"_s);
}

void OpenedFiles::open(const QUrl& url) {
    paths << url.toLocalFile();
}
