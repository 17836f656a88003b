#pragma once

#include <QString>
#include <stdexcept>

// A record that cannot be read from its JSON form. what() is the text shown to
// the user and names the key, with the path through the nested records
// ("person.tenant.tenantID", "accountingVoucherLines[3].debit").
class JsonFormatError : public std::runtime_error {
public:
    JsonFormatError(QString path, QString reason);

    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

    // The same failure seen from the record that holds the failed value.
    JsonFormatError within(const QString& outerKey) const;
    JsonFormatError withinElement(const QString& outerKey, qsizetype index) const;

private:
    QString m_path;
    QString m_reason;
};
