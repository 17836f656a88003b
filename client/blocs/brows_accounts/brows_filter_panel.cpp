/*
 * Builds the scrollable filter column of the browse screen. It has date fields, voucher number
 * boxes, a state dropdown, a show-empty checkbox and one checkbox per voucher type. The show-empty
 * flag and the type set live in filters_ and change as the user clicks. The dates, numbers and
 * state are read from their widgets only when filters() is called. redrawTypes sets every type
 * checkbox from filters_, so the boxes never drift from the set.
 */
#include "blocs/brows_accounts/brows_filter_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <functional>

#include "blocs/brows_accounts/brows_accounts_texts.h"
#include "components/widgets/custom_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "components/widgets/section_card.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Any code other than 2, 3 or 5 gets the closing label; unlike voucherTypeText, no code is shown
// as a number.
const char16_t* typeLabel(int code) {
    switch (code) {
        case 2:
            return BrowsAccountsTexts::typeOpening;
        case 3:
            return BrowsAccountsTexts::typeNormal;
        case 5:
            return BrowsAccountsTexts::typeClosingAccounts;
        default:
            return BrowsAccountsTexts::typeClosing;
    }
}

// A label that reports a click.
class TapLabel : public QLabel {
public:
    TapLabel(const QString& text, std::function<void()> onTap, QWidget* parent)
        : QLabel(text, parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Fires the callback only on release of the left button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

BrowsFilterPanel::BrowsFilterPanel(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling; the screen fixes the panel's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    fromController_ = new PersianDateController(this);
    toController_ = new PersianDateController(this);
    fromDate_ = new PersianDateField(t(BrowsAccountsTexts::fromDate), fromController_);
    toDate_ = new PersianDateField(t(BrowsAccountsTexts::toDate), toController_);
    layout->addWidget(fromDate_);
    layout->addWidget(toDate_);
    fromNumber_ =
        new LabeledTextBox(t(BrowsAccountsTexts::fromNumber), LabeledTextBox::Options{.numbersOnly = true});
    toNumber_ =
        new LabeledTextBox(t(BrowsAccountsTexts::toNumber), LabeledTextBox::Options{.numbersOnly = true});
    layout->addWidget(fromNumber_);
    layout->addWidget(toNumber_);
    state_ = new CustomDropdown(t(BrowsAccountsTexts::voucherState),
                                {t(BrowsAccountsTexts::certified), t(BrowsAccountsTexts::allStates)},
                                t(BrowsAccountsTexts::chooseHint));
    // setPeriod later sets this text to "1"; filters() reads the dropdown's current index rather
    // than this text.
    state_->setText(u"0"_s);
    layout->addWidget(state_);

    showEmpty_ = new QCheckBox(t(BrowsAccountsTexts::showEmptyItems));
    // Starts from the default in filters_ and writes every toggle straight back into it.
    showEmpty_->setChecked(filters_.showEmptyItems);
    connect(showEmpty_, &QCheckBox::toggled, this, [this](bool on) { filters_.showEmptyItems = on; });
    layout->addWidget(new SectionCard(t(BrowsAccountsTexts::turnoverCard), showEmpty_));

    auto* types = new QWidget();
    auto* typesLayout = new QVBoxLayout(types);
    for (const int code : kVoucherTypeCodes) {
        auto* row = new QWidget(types);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(row);
        // The code is kept as a dynamic property so typeBox and redrawTypes can match a box to its
        // type.
        box->setProperty("voucherType", code);
        connect(box, &QCheckBox::clicked, this, [this, code](bool on) {
            // The click has already flipped the box, so the set is toggled only if it disagrees.
            // Example: code 3 is in the set and the user clears its box, so on is false while
            // contains is true, and 3 is removed.
            if (on != filters_.voucherTypes.contains(code)) filters_.toggleType(code);
            redrawTypes();
        });
        rowLayout->addWidget(box);
        rowLayout->addWidget(new TapLabel(
                                 t(typeLabel(code)), [this, code] { toggleType(code); }, row),
                             1);
        typesLayout->addWidget(row);
        typeBoxes_.append(box);
    }
    layout->addWidget(new SectionCard(t(BrowsAccountsTexts::voucherTypeCard), types));
    layout->addStretch(1);
    setWidget(body);
    // Ticks the boxes of the types already in filters_.
    redrawTypes();
}

QCheckBox* BrowsFilterPanel::typeBox(int code) const {
    for (QCheckBox* box : typeBoxes_)
        if (box->property("voucherType").toInt() == code) return box;
    return nullptr;
}

void BrowsFilterPanel::toggleType(int code) {
    filters_.toggleType(code);
    redrawTypes();
}

void BrowsFilterPanel::redrawTypes() {
    for (QCheckBox* box : typeBoxes_)
        box->setChecked(filters_.voucherTypes.contains(box->property("voucherType").toInt()));
}

void BrowsFilterPanel::setPeriod(std::optional<QDateTime> from, std::optional<QDateTime> to) {
    fromController_->setDateTime(from);
    toController_->setDateTime(to);
    // A new period also empties both voucher number boxes.
    fromNumber_->setText(QString());
    toNumber_->setText(QString());
    state_->setText(u"1"_s);
}

BrowsFilters BrowsFilterPanel::filters() const {
    // The copy supplies the show-empty flag and the type set; every other field is read from its
    // widget now.
    BrowsFilters filters = filters_;
    filters.fromDate = fromController_->toDateTime();
    // The end date counts with its whole day: the server reads the date.
    filters.toDate = toController_->toDateTime();
    filters.fromNumber = fromNumber_->text();
    filters.toNumber = toNumber_->text();
    // Any index other than 1, including -1 when nothing is chosen, gives 0.
    filters.stateIndex = state_->currentIndex() == 1 ? 1 : 0;
    return filters;
}
