#include "components/widgets/persian_date_picker.h"

#include <QAbstractButton>
#include <QCoroFuture>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVariantAnimation>

#include "app_style.h"
#include "components/widgets/widget_texts.h"

namespace {

constexpr int kWidth = 380;
constexpr int kRadius = 12;

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// One day of the grid: a thin grey border; light grey when out of range,
// light indigo for the initial date.
class DayCell : public QAbstractButton {
public:
    DayCell(int day, bool marked, QWidget* parent) : QAbstractButton(parent), m_marked(marked) {
        setText(QString::number(day));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return QSize(40, fontMetrics().height() + 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor fill = Qt::transparent;
        if (!isEnabled())
            fill = AppColors::disabledFill;
        else if (m_marked)
            fill = AppColors::primaryLight;
        else if (underMouse())
            fill = AppColors::primaryPale;
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        p.fillPath(path, fill);
        p.setPen(QPen(hasFocus() ? AppColors::primary : AppColors::divider, 1));
        p.drawPath(path);
        p.setPen(isEnabled() ? AppColors::text : AppColors::hint);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_marked;
};

// Plays a short scale-up of a snapshot over a widget: from slightly small,
// overshooting a little, settling at full size. Removes itself at the end.
class ScaleOverlay : public QWidget {
public:
    ScaleOverlay(QWidget* target, const QColor& ground)
        : QWidget(target->parentWidget()), m_ground(ground), m_snapshot(target->grab()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(target->geometry());
        auto* anim = new QVariantAnimation(this);
        anim->setDuration(180);
        anim->setStartValue(0.85);
        anim->setEndValue(1.0);
        anim->setEasingCurve(QEasingCurve::OutBack);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_scale = v.toReal();
            update();
        });
        connect(anim, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), kRadius - 1, kRadius - 1);
        p.fillPath(ground, m_ground);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(m_scale, m_scale);
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawPixmap(0, 0, m_snapshot);
    }

private:
    QColor m_ground;
    QPixmap m_snapshot;
    qreal m_scale = 0.85;
};

QToolButton* arrowButton(const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(materialIcon(icon, AppColors::primary));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

PersianDatePickerDialog::PersianDatePickerDialog(const JalaliDate& initial, const JalaliDate& first,
                                                 const JalaliDate& last, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_initial(initial),
      m_first(first),
      m_last(last),
      m_year(initial.year),
      m_month(initial.month),
      m_content(new QWidget(this)),
      m_monthPanel(new QWidget(m_content)),
      m_title(new QLabel(m_content)),
      m_grid(new QGridLayout) {
    m_promise.start();
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(m_content);
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(15, 11, 15, 11);
    outer->setSpacing(8);

    // Reading from the right: previous (left arrow), title, next (right arrow).
    auto* header = new QHBoxLayout;
    m_previous = arrowButton(QStringLiteral("chevron_left"), m_content);
    m_next = arrowButton(QStringLiteral("chevron_right"), m_content);
    m_title->setFont(appFont(AppSizes::title, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    header->addWidget(m_previous);
    header->addWidget(m_title, 1);
    header->addWidget(m_next);
    outer->addLayout(header);

    auto* panel = new QVBoxLayout(m_monthPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(4);
    auto* weekdays = new QHBoxLayout;
    weekdays->setSpacing(0);
    for (const char16_t* letter : WidgetTexts::pickerWeekdayLetters) {
        auto* l = new QLabel(QString::fromUtf16(letter), m_monthPanel);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(appFont(AppSizes::body, QFont::DemiBold));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, AppColors::secondaryText);
        l->setPalette(pal);
        weekdays->addWidget(l, 1);
    }
    panel->addLayout(weekdays);
    m_grid->setSpacing(2);
    for (int c = 0; c < 7; ++c) m_grid->setColumnStretch(c, 1);
    panel->addLayout(m_grid);
    outer->addWidget(m_monthPanel);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancel = new QPushButton(QString::fromUtf16(WidgetTexts::pickerCancel), m_content);
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    QPalette cp = cancel->palette();
    cp.setColor(QPalette::ButtonText, AppColors::primary);
    cancel->setPalette(cp);
    m_cancel = cancel;
    footer->addWidget(cancel);
    outer->addLayout(footer);

    connect(m_previous, &QAbstractButton::clicked, this, &PersianDatePickerDialog::showPreviousMonth);
    connect(m_next, &QAbstractButton::clicked, this, &PersianDatePickerDialog::showNextMonth);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    rebuildGrid();
}

PersianDatePickerDialog::~PersianDatePickerDialog() {
    settle();
}

QString PersianDatePickerDialog::title() const {
    return QString::number(m_year) + QStringLiteral(" / ") +
           QString::fromUtf16(WidgetTexts::pickerMonthNames[size_t(m_month - 1)]) + QLatin1Char(' ') +
           twoDigits(m_month);
}

int PersianDatePickerDialog::leadingBlankCount() const {
    const auto firstDay = JalaliDate::fromYmd(m_year, m_month, 1);
    return firstDay ? firstDay->weekday() : 0;
}

int PersianDatePickerDialog::dayCount() const {
    return JalaliDate::monthLength(m_year, m_month);
}

QAbstractButton* PersianDatePickerDialog::dayButton(int day) const {
    return day >= 1 && day <= m_days.size() ? m_days[day - 1] : nullptr;
}

void PersianDatePickerDialog::showMonth(int year, int month) {
    if (month < 1 || month > 12) return;
    m_year = year;
    m_month = month;
    rebuildGrid();
    if (isVisible()) playScale(m_content);
}

void PersianDatePickerDialog::showPreviousMonth() {
    const JalaliDate shown = JalaliDate::fromYmd(m_year, m_month, 1).value_or(m_initial).addMonths(-1);
    showMonth(shown.year, shown.month);
}

void PersianDatePickerDialog::showNextMonth() {
    const JalaliDate shown = JalaliDate::fromYmd(m_year, m_month, 1).value_or(m_initial).addMonths(1);
    showMonth(shown.year, shown.month);
}

void PersianDatePickerDialog::rebuildGrid() {
    qDeleteAll(m_days);
    m_days.clear();
    m_title->setText(title());

    const int blanks = leadingBlankCount();
    const int days = dayCount();
    for (int day = 1; day <= days; ++day) {
        const JalaliDate date{m_year, m_month, day};
        auto* cell = new DayCell(day, date == m_initial, m_monthPanel);
        cell->setEnabled(date >= m_first && date <= m_last);
        const int slot = blanks + day - 1;
        m_grid->addWidget(cell, slot / 7, slot % 7);
        connect(cell, &QAbstractButton::clicked, this, [this, date] { choose(date); });
        m_days.append(cell);
    }
}

void PersianDatePickerDialog::choose(const JalaliDate& date) {
    if (date < m_first || date > m_last) return;
    m_chosen = date;
    accept();
}

void PersianDatePickerDialog::done(int result) {
    if (result != Accepted) m_chosen.reset();
    QDialog::done(result);
    settle();
}

void PersianDatePickerDialog::settle() {
    if (m_settled) return;
    m_settled = true;
    m_promise.addResult(m_chosen);
    m_promise.finish();
}

void PersianDatePickerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    adjustSize();
    // Centred over the window it was opened from.
    if (const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr) {
        const QPoint centre = anchor->mapToGlobal(anchor->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    } else if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    if (layout()) layout()->activate();
    playScale(m_content);
}

void PersianDatePickerDialog::playScale(QWidget* target) {
    new ScaleOverlay(target, AppColors::surface);
}

void PersianDatePickerDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void PersianDatePickerDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(path, AppColors::surface);
    p.setPen(QPen(AppColors::outline, 1));
    p.drawPath(path);
}

QCoro::Task<std::optional<JalaliDate>> showPersianDatePicker(QWidget* context, JalaliDate firstDate,
                                                             JalaliDate initialDate, JalaliDate lastDate) {
    auto* dialog = new PersianDatePickerDialog(initialDate, firstDate, lastDate, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog may be gone by the time the answer is read (its window
    // closed), so the answer travels through a future, not the dialog.
    const QFuture<std::optional<JalaliDate>> answer = dialog->answer();
    dialog->open();
    co_return co_await answer;
}
