#pragma once

#include <QObject>

// The paging state of a table. A setter given the value the field already has
// does nothing; any other value is stored and changed() is emitted once.
class TablePagingController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY changed)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount NOTIFY changed)

public:
    explicit TablePagingController(QObject* parent = nullptr);

    int pageSize() const { return m_pageSize; }
    int pageIndex() const { return m_pageIndex; }
    int rowCount() const { return m_rowCount; }

    void setPageSize(int value);
    void setPageIndex(int value);
    void setRowCount(int value);

signals:
    void changed();

private:
    int m_pageSize = 20;
    int m_pageIndex = 0;
    int m_rowCount = 0;
};
