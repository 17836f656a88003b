/*
 * Shows a dialog with one account picker per line of the balance sheet layout, each bound to a
 * controller the caller passes in. Every picker gets a fresh search bloc from the caller's factory
 * and searches accounts of the given tenant. The save button only runs the caller's save callback
 * and does not close the dialog; the close button rejects it.
 */
#include "blocs/accounting_balance/balance_layout_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/account/account_form.h"
#include "blocs/accounting_balance/accounting_balance_texts.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "datamodel/accounting_code.h"

using namespace Qt::StringLiterals;

namespace {

// Turns one of the UTF-16 text literals into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

BalanceLayoutDialog::BalanceLayoutDialog(Settings settings, QWidget* parent) : QDialog(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(t(AccountingBalanceTexts::layoutTitle));
    resize(720, 640);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(t(AccountingBalanceTexts::layoutTitle), this);
    title->setFont(appFont(AppSizes::title, QFont::DemiBold));
    outer->addWidget(title);
    auto* hint = new QLabel(t(AccountingBalanceTexts::layoutHint), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
    outer->addWidget(hint);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    for (int i = 0; i < settings.lines.size(); ++i) {
        const bool first = i < 11;
        const QString label =
            t(first ? AccountingBalanceTexts::firstColumnLine : AccountingBalanceTexts::secondColumnLine) +
            QString::number(first ? i + 1 : i - 10);
        KEZSearchSettings search;
        // The controller comes from the caller and is not owned here, so what is picked stays with
        // it after the dialog is gone.
        search.controller = settings.lines[i];
        search.labelText = t(AccountingBalanceTexts::pickAccount);
        search.searchKey = u"accountingCode"_s;
        // These parameters go out with every search, so only accounts of the given tenant are
        // offered.
        search.extraParams = {{u"acountType"_s, 0}, {u"tenantID"_s, settings.tenantID}};
        search.searchType = SearchType::autocompleteSearch;
        search.appendPicks = true;
        search.searchRowBuilder = accountSearchRowTexts;
        search.selectedRowBuilder = pickedAccountTexts;
        // The factory is called once per picker, so each line searches through a bloc of its own;
        // an empty factory would throw std::bad_function_call here.
        auto* picker = new KEZSearch(settings.newSearchBloc(), std::move(search), body);
        picker->setAccessibleName(label);
        pickers_.append(picker);
        form->addRow(label, picker);
    }
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    // Although the button has the accept role, only its clicked signal is connected below and the
    // box's accepted signal is not, so pressing save leaves the dialog open; closing it is left to
    // the callback.
    save_ = buttons->addButton(t(AccountingBalanceTexts::layoutSave), QDialogButtonBox::AcceptRole);
    save_->setIcon(materialIcon(u"save"_s));
    QPushButton* close = buttons->addButton(t(AccountingBalanceTexts::close), QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The callback is moved into the lambda, and an empty one makes the button do nothing.
    connect(save_, &QPushButton::clicked, this, [save = std::move(settings.save)] {
        if (save) save();
    });
    outer->addWidget(buttons);
}
