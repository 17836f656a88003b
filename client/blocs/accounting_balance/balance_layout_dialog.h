#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class KEZSearch;
class KEZSearchBloc;
class KEZSearchController;
class QPushButton;

// The balance sheet's layout: one account picker per line, 11 lines of the
// first column then 10 of the second. Each picker adds the accounts picked
// to its line in order; the pickers draw the screen's selections, so the
// dialog shows what is stored or last chosen each time it opens.
class BalanceLayoutDialog : public QDialog {
    Q_OBJECT
public:
    struct Settings {
        QList<KEZSearchController*> lines;
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        int tenantID = 0;
        std::function<void()> save;
    };
    explicit BalanceLayoutDialog(Settings settings, QWidget* parent = nullptr);

    const QList<KEZSearch*>& pickers() const { return pickers_; }
    QPushButton* saveButton() const { return save_; }

private:
    QList<KEZSearch*> pickers_;
    QPushButton* save_;
};
