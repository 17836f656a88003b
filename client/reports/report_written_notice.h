#pragma once

// What "اکسل", "چاپ" and "پیشنمایش" say when their file is written but no
// viewer took it: where the file is, with a button that opens its folder.
// When a viewer opens the file nothing more is said.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

class ReportWrittenNotice : public QDialog {
    Q_OBJECT
public:
    // Opens a folder in the system's file manager; false when none took it.
    using FolderOpener = std::function<bool(const QString& folder)>;

    ReportWrittenNotice(const QString& path, FolderOpener openFolder, QWidget* parent = nullptr);

    // Shows the notice over `context`'s window, without blocking it; it
    // stays until the user closes it (it deletes itself then).
    static ReportWrittenNotice* showFor(QWidget* context, const QString& path, FolderOpener openFolder = {});
    static FolderOpener systemFolderOpener();

    QString path() const { return path_; }
    QString text() const;
    QPushButton* openFolderButton() const { return openFolder_; }
    QPushButton* closeButton() const { return close_; }

private:
    QString path_;
    FolderOpener opener_;
    QLabel* text_;
    QPushButton* openFolder_;
    QPushButton* close_;
};
