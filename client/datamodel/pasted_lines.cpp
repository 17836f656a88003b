#include "datamodel/pasted_lines.h"

#include <QStringList>

#include "datamodel/json_write.h"
#include "datamodel/text_runs.h"

namespace {

constexpr qint64 kMaxAmount = 1'000'000'000'000'000LL;

bool isGroupSeparator(QChar c) {
    return c == u',' || c == QChar(0x066C) || c == QChar(0x060C) || c == u'\'' || c.isSpace() ||
           c == QChar(0x200C) || c == QChar(0x202F);
}

}  // namespace

std::optional<qint64> pastedRials(const QString& cell) {
    const QString text = withAsciiDigits(cell).trimmed();
    qint64 value = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (isGroupSeparator(c)) continue;
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (++digits > 16 || value > kMaxAmount) return std::nullopt;
    }
    return value;
}

QList<PastedLine> parsePastedLines(const QString& text) {
    QList<PastedLine> out;
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& line : normal.split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList cells = line.split(u'\t');
        const auto cell = [&](int i) { return i < cells.size() ? cells[i].trimmed() : QString(); };
        PastedLine row;
        row.row = static_cast<int>(out.size()) + 1;
        row.accountCode = withAsciiDigits(cell(0));
        row.description = cell(1);
        const auto debit = pastedRials(cell(2));
        const auto credit = pastedRials(cell(3));
        row.debit = debit.value_or(0);
        row.credit = credit.value_or(0);
        if (row.accountCode.isEmpty())
            row.problem = PastedLine::Problem::noAccount;
        else if (!debit)
            row.problem = PastedLine::Problem::badDebit;
        else if (!credit)
            row.problem = PastedLine::Problem::badCredit;
        out.append(row);
    }
    return out;
}

CheckedLine CheckedLine::read(const JsonValue& o) {
    CheckedLine r;
    r.row = kjson::requiredInt(o, "row");
    r.accountID = kjson::optionalInt(o, "accountID");
    r.fullCode = kjson::textOr(o, "fullCode");
    r.fullName = kjson::textOr(o, "fullName");
    r.problem = kjson::optionalText(o, "problem");
    return r;
}

void CheckedLine::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("row").value(row);
    out.key("accountID").value(accountID);
    out.key("fullCode").value(fullCode);
    out.key("fullName").value(fullName);
    out.key("problem").value(problem);
    out.endObject();
}

CheckedLines readCheckedLines(const JsonValue& obj) {
    CheckedLines c;
    c.lines = kjson::listOrEmpty<CheckedLine>(obj, "lines");
    c.refused = kjson::intOr(obj, "refused", 0);
    return c;
}

void CheckLinesRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("voucherID").value(voucherID);
    out.key("fiscalYearID").value(fiscalYearID);
    out.key("lines").beginArray();
    for (const PastedLine& line : lines) {
        out.beginObject();
        out.key("accountCode").value(line.accountCode);
        out.key("lineDescription").value(line.description);
        out.key("debit").value(line.debit);
        out.key("credit").value(line.credit);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}
