/*
 * Shows three greeting lines, for the version, the position name and the person's full name, and,
 * when figure services are given, a DashboardView. All of this sits inside a scroll area that a
 * MainLayout hosts as its body. redraw recomputes every line from the session state. It runs at
 * construction, on each session change, and once more after the version is read on the next
 * event-loop turn. The figures widget is built hidden and is shown only while the session grants
 * figuresPermission.
 */
#include "screens/dashboard_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/session/session_cubit.h"
#include "datamodel/orgchart_point.h"
#include "datamodel/person.h"
#include "datamodel/personnel.h"
#include "datamodel/text_runs.h"
#include "kez_version.h"
#include "screens/main_layout.h"
#include "screens/shell_texts.h"

using namespace Qt::StringLiterals;

namespace {

// The person placed on the role: its first chart point's personnel's person.
QString personOf(const OrgChartPosition* role) {
    // Walks from the role to its first chart point, then to the personnel, then to the person, and
    // stops at any null or empty link. A missing link yields a single space rather than empty
    // text.
    const auto* points = role && role->orgChartPoints ? &*role->orgChartPoints : nullptr;
    if (!points || points->isEmpty() || !points->first() || !points->first()->personnel ||
        !points->first()->personnel->person)
        return u" "_s;
    const Person& person = *points->first()->personnel->person;
    // An absent first or last name adds empty text; for example, only personName "X" gives " X".
    return person.personFirstName.value_or(QString()) + u" "_s + person.personName.value_or(QString());
}

}  // namespace

DashboardScreen::DashboardScreen(ShellServices services, std::function<QWidget*()> signedOutView,
                                 std::optional<DashboardView::Services> figures, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(10);
    versionLabel_ = new QLabel(body);
    versionLabel_->setObjectName(u"version"_s);
    versionLabel_->setFont(appFont(16));
    positionLabel_ = new QLabel(body);
    positionLabel_->setObjectName(u"position"_s);
    nameLabel_ = new QLabel(body);
    nameLabel_->setObjectName(u"name"_s);
    for (QLabel* label : {versionLabel_, positionLabel_, nameLabel_}) {
        // The start of a right-to-left line is its right side.
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        content->addWidget(label, 0, Qt::AlignLeading | Qt::AlignTop);
    }
    if (figures) {
        figures_ = new DashboardView(std::move(*figures), body);
        // Stays hidden until redraw finds the permission in the session.
        figures_->setVisible(false);
        figures_->setMinimumSize(760, 560);
        content->addSpacing(6);
        content->addWidget(figures_, 1);
    } else {
        content->addStretch();
    }
    // A small window scrolls the figures rather than crush them.
    auto* scroller = new QScrollArea;
    scroller->setWidget(body);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // MainLayout takes the scroller as its body, along with the signed-out builder. titleLeading
    // is null, so the title bar has no leading widget.
    layout_ = new MainLayout(services_, QString::fromUtf16(ShellTexts::dashboard), nullptr, scroller,
                             std::move(signedOutView));
    layout->addWidget(layout_);

    // Both state arguments are ignored: any session change rebuilds all three lines and the
    // figures' visibility.
    services_.session->subscribe(this, [this](const SessionState&, const SessionState&) { redraw(); });
    redraw();
    // The version is read once the screen is up.
    QTimer::singleShot(0, this, [this] {
        // Until this runs, version_ is empty and versionLine shows the prefix alone.
        version_ = QStringLiteral(KEZ_VERSION_TEXT);
        redraw();
    });
}

// The permission key that redraw checks against the session.
QString DashboardScreen::figuresPermission() {
    return u"accounting_profit_and_loss.show"_s;
}

QString DashboardScreen::versionLine() const {
    // The version reads left to right inside the Persian line.
    return QString::fromUtf16(ShellTexts::version) +
           (version_.isEmpty() ? QString() : leftToRightRun(version_));
}

QString DashboardScreen::positionLine() const {
    // An absent role or position name leaves only the prefix.
    const auto& role = services_.session->state().role;
    return QString::fromUtf16(ShellTexts::position) +
           (role ? role->positionName.value_or(QString()) : QString());
}

QString DashboardScreen::nameLine() const {
    const auto& role = services_.session->state().role;
    // personOf accepts a null role, so no role yields the prefix followed by a space.
    return QString::fromUtf16(ShellTexts::fullName) + personOf(role.get());
}

void DashboardScreen::redraw() {
    versionLabel_->setText(versionLine());
    positionLabel_->setText(positionLine());
    nameLabel_->setText(nameLine());
    // Without figures there is nothing to toggle.
    if (figures_) figures_->setVisible(services_.session->state().can(figuresPermission()));
}
