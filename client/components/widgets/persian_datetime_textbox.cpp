#include "components/widgets/persian_datetime_textbox.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "app_style.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_date_picker.h"
#include "components/widgets/text_filters.h"
#include "components/widgets/widget_texts.h"
#include "datamodel/text_runs.h"

namespace {

constexpr int kMaskLength = 10;  // "####/##/##"

QToolButton* trailingButton(const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(materialIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Year, month and day of a typed text, when it names a date that exists.
std::optional<JalaliDate> parseTyped(QString text) {
    text.replace(QLatin1Char('-'), QLatin1Char('/'));
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3) return std::nullopt;
    int ymd[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        ymd[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || ymd[i] <= 0) return std::nullopt;
    }
    return JalaliDate::fromYmd(ymd[0], ymd[1], ymd[2]);
}

}  // namespace

PersianDateField::PersianDateField(const QString& label, PersianDateController* controller,
                                   std::optional<QDateTime> firstDate, std::optional<QDateTime> lastDate,
                                   QWidget* parent)
    : OutlinedFrame(label, Qt::Horizontal, parent),
      m_controller(controller),
      m_firstDate(std::move(firstDate)),
      m_lastDate(std::move(lastDate)),
      m_edit(new QLineEdit(this)),
      m_clear(trailingButton(QStringLiteral("clear"), this)),
      m_calendar(trailingButton(QStringLiteral("calendar_month"), this)) {
    m_edit->setFrame(false);
    m_edit->setValidator(new DateMaskValidator(m_edit));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // A date reads left to right; as right-to-left text a trailing "/" would
    // jump to the other end while the date is typed.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    body()->addWidget(m_edit, 1);
    body()->addWidget(m_clear);
    body()->addWidget(m_calendar);
    body()->setContentsMargins(body()->contentsMargins() - QMargins(4, 0, 4, 0));
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_edit, &QLineEdit::textChanged, this, &PersianDateField::textChanged);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString&) {
        // Only a full mask is stored while typing, so a day still being
        // typed ("1403/11/1" on the way to "1403/11/15") is left alone.
        if (m_edit->text().size() == kMaskLength) storeTyped(m_edit->text());
    });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { storeTyped(m_edit->text()); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (!m_controller) return;
        m_controller->clear();
        emit dateEdited();
    });
    connect(m_calendar, &QAbstractButton::clicked, this, [this] { pickDate(); });

    if (m_controller) {
        connect(m_controller, &PersianDateController::changed, this, &PersianDateField::copyFromController);
        m_edit->setText(m_controller->text());
    }
}

QString PersianDateField::text() const {
    return m_edit->text();
}

void PersianDateField::setDateRange(std::optional<QDateTime> firstDate, std::optional<QDateTime> lastDate) {
    m_firstDate = std::move(firstDate);
    m_lastDate = std::move(lastDate);
}

JalaliDate PersianDateField::firstDate() const {
    if (m_firstDate && m_firstDate->isValid()) return JalaliDate::fromGregorian(m_firstDate->date());
    return defaultFirstDate();
}

JalaliDate PersianDateField::lastDate() const {
    if (m_lastDate && m_lastDate->isValid()) return JalaliDate::fromGregorian(m_lastDate->date());
    return defaultLastDate();
}

void PersianDateField::copyFromController() {
    const QString text = m_controller->text();
    if (text != m_edit->text()) m_edit->setText(text);  // by code: no textEdited, so not parsed again
}

void PersianDateField::storeTyped(const QString& text) {
    if (!m_controller || text.trimmed().isEmpty()) return;
    const std::optional<JalaliDate> date = parseTyped(text);
    if (!date) {
        refuse(text);
        return;
    }
    if (date == m_controller->jalaliDate()) {
        // Already stored; only the form may differ ("1403/11/1").
        copyFromController();
        return;
    }
    m_controller->setJalaliDate(date);
    emit dateEdited();
}

void PersianDateField::refuse(const QString& text) {
    const QString message =
        QString::fromUtf16(WidgetTexts::impossibleDate).arg(leftToRightRun(text.trimmed()));
    m_edit->setText(m_controller->text());
    AppSnack::warning(this, message);
    emit dateRefused(message);
}

QCoro::Task<> PersianDateField::pickDate() {
    if (m_picking || !m_controller) co_return;
    m_picking = true;
    const QPointer<PersianDateField> self(this);
    const JalaliDate initial = m_controller->jalaliDate().value_or(JalaliDate::today());
    const std::optional<JalaliDate> chosen =
        co_await showPersianDatePicker(this, firstDate(), initial, lastDate());
    if (!self) co_return;
    m_picking = false;
    if (chosen && m_controller) {
        m_controller->setJalaliDate(chosen);
        emit dateEdited();
    }
}
