#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes the files the client hands to the system's viewer (a PDF, a sheet)
// while it lives, in the order they were opened.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    OpenedFiles();
    ~OpenedFiles() override;

    QStringList paths;

public slots:
    void open(const QUrl& url);
};
