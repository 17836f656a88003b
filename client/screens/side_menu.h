#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "screens/main_menu.h"

class QTreeWidget;

// The drawer with the menu entries the role may open. It takes the focus when
// opened: the arrows move among the entries (right and left open and close a
// group), Enter opens one as a click does, and Escape closes the drawer.
class SideMenu : public QWidget {
    Q_OBJECT
public:
    explicit SideMenu(QWidget* parent = nullptr);
    void setEntries(const QList<MenuItem>& entries, const QString& selectedKey);
    QTreeWidget* tree() const { return tree_; }
    // The labels shown, groups and their entries, top to bottom.
    QStringList labels() const;
    // The labels drawn highlighted.
    QStringList highlighted() const;

signals:
    void tapped(const MenuItem& entry);
    // Escape was pressed while the menu had the focus.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidget* tree_;
    QList<MenuItem> entries_;
};
