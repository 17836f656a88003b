/*
 * Shows a line edit for account codes, with an optional extra widget beside it. Enter starts an
 * async search through search_, and the result either picks a single match, shows a snack for
 * none, or opens a floating list. The list is a frame parented to the top-level window. place()
 * lays it over the window, drawList() rebuilds it from records_, and any edit of the text closes
 * it. While the list is open, an event filter on it takes every key for moving the highlight,
 * picking and Escape. pick() writes the code into the edit and then calls pick_.
 */
#include "components/search/kez_overlay_type_ahead.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

#include "app_style.h"
#include "components/search/search_texts.h"
#include "components/widgets/app_snack.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kGap = 6;
constexpr int kBusyHeight = 80;
constexpr int kRowHeight = 48;
}  // namespace

KEZOverlayTypeAhead::KEZOverlayTypeAhead(SearchAction search, PickAction pick, QWidget* searchField,
                                         QWidget* parent)
    : QWidget(parent), search_(std::move(search)), pick_(std::move(pick)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(QString::fromUtf16(SearchTexts::accountCode));
    edit_->setStyleSheet(u"QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 6px; }"_s.arg(
        AppColors::outline.name()));
    layout->addWidget(edit_, 1);
    if (searchField) layout->addWidget(searchField);
    // Any typing closes the list, so matches for older text never stay on screen.
    connect(edit_, &QLineEdit::textChanged, this, [this] { closeList(); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { runSearch(); });
}

KEZOverlayTypeAhead::~KEZOverlayTypeAhead() {
    // The list lives under the window, not under this widget, so it has to be removed here
    // explicitly.
    closeList();
}

QCoro::Task<> KEZOverlayTypeAhead::runSearch() {
    const QString text = edit_->text().trimmed();
    if (text.isEmpty()) co_return;
    // Only the newest search may publish: a reply to an older one that arrives later is dropped by
    // the check after the await.
    const quint64 mine = ++generation_;
    // The await can outlive this widget, and the guard tells whether it still exists before
    // members are touched.
    QPointer<KEZOverlayTypeAhead> self(this);
    loading_ = true;
    Accounts found;
    bool failed = false;
    try {
        found = co_await search_(text);
    } catch (...) {
        failed = true;  // a failing search ends without a message
    }
    if (!self || mine != generation_) co_return;
    loading_ = false;
    if (failed) {
        // After a failure the old records remain, and an open list is just redrawn so it leaves
        // the busy bar.
        if (overlay_) drawList();
        co_return;
    }
    records_ = found;
    // Each new result starts with its first row highlighted.
    highlighted_ = 0;
    if (records_.isEmpty()) {
        closeList();
        AppSnack::info(this, QString::fromUtf16(SearchTexts::noAccountWithCode) + text +
                                 QString::fromUtf16(SearchTexts::doesNotExist));
        co_return;
    }
    if (records_.size() == 1) {
        // A single match is taken at once, without showing a list.
        pick(0);
        co_return;
    }
    openList();
}

void KEZOverlayTypeAhead::openList() {
    if (!overlay_) {
        // Parented to the window so it can float over neighbouring widgets instead of being
        // clipped inside this one.
        overlay_ = new QFrame(window());
        overlay_->setFrameShape(QFrame::StyledPanel);
        overlay_->setAutoFillBackground(true);
        overlay_->setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(overlay_);
        layout->setContentsMargins(2, 2, 2, 2);
        busy_ = new QProgressBar(overlay_);
        // A 0..0 range turns the bar into an endless busy indicator.
        busy_->setRange(0, 0);
        busy_->setTextVisible(false);
        busy_->setFixedHeight(kBusyHeight);
        layout->addWidget(busy_);
        list_ = new QListWidget(overlay_);
        list_->installEventFilter(this);
        connect(list_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { pick(list_->row(item)); });
        layout->addWidget(list_);
        overlay_->show();
        QPointer<QListWidget> target(list_);
        // Focus moves a moment later, and only if the list still exists by then.
        QTimer::singleShot(1, this, [target] {
            if (target) target->setFocus();
        });
    }
    drawList();
}

void KEZOverlayTypeAhead::drawList() {
    if (!overlay_) return;
    busy_->setVisible(loading_);
    list_->setVisible(!loading_);
    list_->clear();
    for (const auto& record : records_) {
        auto* item = new QListWidgetItem(record->accountFullCode() + u" - "_s + record->accountName +
                                         u"\n"_s + record->accountFullName());
        list_->addItem(item);
    }
    // Guards an empty list, where row 0 does not exist.
    if (highlighted_ < list_->count()) list_->setCurrentRow(highlighted_);
    place();
    overlay_->raise();
}

void KEZOverlayTypeAhead::place() {
    if (!overlay_) return;
    // Twice the field's width, from its right edge leftwards, 6 pixels below it.
    const QPoint topRight = mapTo(window(), QPoint(width(), height() + kGap));
    const int listWidth = width() * 2;
    // Three records give 3×48+8 = 152; ten are capped at six rows, giving 296; while loading the
    // height is 84.
    const int listHeight =
        loading_ ? kBusyHeight + 4 : std::min<int>(6, int(records_.size())) * kRowHeight + 8;
    // Kept inside the window, so that a field near its left edge is not cut off.
    const int left = std::max(0, topRight.x() - listWidth);
    overlay_->setGeometry(left, topRight.y(), std::min(listWidth, window()->width() - left), listHeight);
}

void KEZOverlayTypeAhead::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

void KEZOverlayTypeAhead::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void KEZOverlayTypeAhead::closeList() {
    if (!overlay_) return;
    // closeList also runs from the list's own click and key handlers, so the frame is deleted only
    // after they return. The pointers are cleared at once, so isOpen() turns false straight away.
    overlay_->deleteLater();
    overlay_ = nullptr;
    list_ = nullptr;
    busy_ = nullptr;
}

void KEZOverlayTypeAhead::pick(int index) {
    // Ignores rows outside records_, such as a highlight left on an empty result.
    if (index < 0 || index >= records_.size()) return;
    const auto record = records_.at(index);
    {
        const QSignalBlocker quiet(edit_);  // setting the text is not an edit that closes the list
        edit_->setText(record->accountFullCode());
    }
    closeList();
    edit_->setFocus();
    if (pick_) pick_(record);
}

bool KEZOverlayTypeAhead::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || !overlay_) return QWidget::eventFilter(watched, event);
    // Key releases are swallowed as well, so none reaches the list on its own.
    if (event->type() == QEvent::KeyRelease) return true;
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int count = int(records_.size());
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
            closeList();
            edit_->setFocus();
            break;
        case Qt::Key_Down:
            // Wraps around: with three rows, Down from row 2 goes to 0 and Up from 0 goes to 2.
            if (count > 0) highlighted_ = (highlighted_ + 1) % count;
            drawList();
            break;
        case Qt::Key_Up:
            if (count > 0) highlighted_ = (highlighted_ - 1 + count) % count;
            drawList();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(highlighted_);
            break;
        default:
            break;
    }
    return true;  // every key goes to the list while it is open
}
