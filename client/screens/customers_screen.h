#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// A customer as the list keeps it, in memory only.
struct CustomerEntry {
    qint64 id = 0;
    QString name;
    QString email;
    friend bool operator==(const CustomerEntry&, const CustomerEntry&) = default;
};

// The form of a new customer: a name and an e-mail address. "Save" checks
// both and hands the entry back; closing it otherwise hands back none.
class CustomerFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerFormScreen(QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* emailEdit() const { return email_; }
    QPushButton* saveButton() const { return save_; }
    QString nameError() const;
    QString emailError() const;

signals:
    // Emitted once: with the entry on a valid "Save", with none when closed.
    void finished(std::optional<CustomerEntry> entry);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void trySave();
    void finish(std::optional<CustomerEntry> entry);

    QLineEdit* name_;
    QLineEdit* email_;
    QLabel* nameError_;
    QLabel* emailError_;
    QPushButton* save_;
    std::optional<CustomerEntry> result_;
    bool finished_ = false;
};

// The customers list: two sample customers, "New" to add one, a tap on a
// row says which was tapped.
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    // Opens the customer form over the list and calls back with its result;
    // none: the form opens as a window of its own.
    using OpenForm = std::function<void(CustomerFormScreen*)>;

    explicit CustomersScreen(OpenForm openForm = {}, QWidget* parent = nullptr);

    QPushButton* newButton() const { return new_; }
    QListWidget* list() const { return list_; }
    const QList<CustomerEntry>& customers() const { return customers_; }
    // Taps the row, as a click on it does.
    void tapRow(int row);
    // The form "New" opened last, while it is open.
    CustomerFormScreen* openForm() const;

private:
    void redrawList();

    OpenForm openForm_;
    QList<CustomerEntry> customers_;
    QPushButton* new_;
    QListWidget* list_;
    QPointer<CustomerFormScreen> form_;
};
