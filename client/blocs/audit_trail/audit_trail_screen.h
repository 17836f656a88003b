#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/audit_trail/audit_trail_bloc.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class PersianDateController;
class PersianDateField;
class SessionCubit;

// The audit trail of the company: who changed what in its books and when,
// newest first, filtered by subject and days; for the change picked, each
// changed field's value before and after side by side. Opened from a
// voucher, it shows that voucher's trail.
class AuditTrailScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AuditTrailBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        // Whether the screen reads the whole trail as it opens (from the
        // menu); opened for a voucher, the holder already reads its trail.
        bool openWholeTrail = true;
        // Opens the voucher of a record (Enter or a double-click on it).
        std::function<void(int voucherID, int fiscalYearID)> openVoucher;
    };
    explicit AuditTrailScreen(Services services, QWidget* parent = nullptr);

    static QString titleText();
    // A record's kind in words ("voucher.certify" is "قطعی کردن سند").
    static QString kindText(const QString& kind);
    // A field's name in words, and one of its values as the screen shows it.
    static QString fieldText(const QString& field);
    static QString valueText(const QString& field, const std::optional<QString>& value,
                             const QHash<qint64, QString>& accounts);

    QComboBox* subjectBox() const { return subject_; }
    PersianDateField* fromDateField() const { return fromDate_; }
    PersianDateField* toDateField() const { return toDate_; }
    QPushButton* showButton() const { return show_; }
    QLabel* headingLabel() const { return heading_; }
    QLabel* failureLabel() const { return failure_; }
    QTableWidget* recordsTable() const { return records_; }
    QTableWidget* changesTable() const { return changes_; }
    // The whole trail for the filters on show.
    void showTrail();
    // The voucher of the record on that row, when it has one.
    void openRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw(const AuditTrailState& state);
    void showChanges(int row);
    void askForMoreIfAtEnd();

    Services services_;
    QComboBox* subject_;
    PersianDateController* fromController_;
    PersianDateController* toController_;
    PersianDateField* fromDate_;
    PersianDateField* toDate_;
    QPushButton* show_;
    QLabel* heading_;
    QLabel* failure_;
    QTableWidget* records_;
    QLabel* pick_;
    QTableWidget* changes_;
};
