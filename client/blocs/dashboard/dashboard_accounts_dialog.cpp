/*
 * Builds the dialog in which a company picks the dashboard's cash, receivable and payable
 * accounts. There is one search picker per kind, filled from the current choice, and its
 * controller is kept in controllers_ in the order of kinds(). choice() reads the controllers back
 * in that same order into the three id lists. Save only hands that choice to the settings' save
 * callback; storing it, reporting through showFailure or closing the dialog is left to the caller.
 */
#include "blocs/dashboard/dashboard_accounts_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/account/account_form.h"
#include "blocs/dashboard/dashboard_texts.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "datamodel/accounting_code.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

const QStringList& DashboardAccountsDialog::kinds() {
    // The order matters: it indexes the labels in the constructor and the lists in choice().
    static const QStringList list{u"cash"_s, u"receivable"_s, u"payable"_s};
    return list;
}

DashboardAccountsDialog::DashboardAccountsDialog(Settings settings, QWidget* parent)
    : QDialog(parent), tenantID_(settings.tenantID) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(t(DashboardTexts::chooseAccounts));
    resize(620, 360);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(t(DashboardTexts::chooseAccounts), this);
    title->setFont(appFont(AppSizes::title, QFont::DemiBold));
    outer->addWidget(title);
    auto* hint = new QLabel(t(DashboardTexts::dialogHint), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
    outer->addWidget(hint);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    const QList<const char16_t*> labels = {DashboardTexts::cashAndBank, DashboardTexts::receivables,
                                           DashboardTexts::payables};
    for (int i = 0; i < kinds().size(); ++i) {
        auto* controller = new KEZSearchController(this);
        SearchRecords picked;
        // An account whose kind matches none of the three is not shown in any picker.
        for (const auto& account : settings.chosen) {
            if (account->kind != kinds()[i]) continue;
            // The full code is shown as the account's own code: the pick shows it whole.
            auto record = std::make_shared<AccountingCode>();
            record->accountID = account->accountID;
            record->accountCode = account->fullCode;
            record->accountName = account->name;
            record->tenantID = settings.tenantID;
            picked.append(record);
        }
        // Preselects the accounts already chosen, so the dialog opens with the current choice.
        controller->setSelectedItems(picked);
        controllers_.append(controller);
        KEZSearchSettings search;
        search.controller = controller;
        search.labelText = t(DashboardTexts::pickAccount);
        search.searchKey = u"accountingCode"_s;
        search.extraParams = {{u"acountType"_s, 0}, {u"tenantID"_s, settings.tenantID}};
        search.searchType = SearchType::autocompleteSearch;
        search.appendPicks = true;
        search.searchRowBuilder = accountSearchRowTexts;
        search.selectedRowBuilder = pickedAccountTexts;
        // Without a factory, the picker is given no bloc.
        auto* picker = new KEZSearch(settings.newSearchBloc ? settings.newSearchBloc() : nullptr,
                                     std::move(search), this);
        // The row's label also serves as the picker's accessible name.
        picker->setAccessibleName(t(labels[i]));
        form->addRow(t(labels[i]), picker);
    }
    outer->addLayout(form, 1);

    failure_ = new QLabel(this);
    failure_->setWordWrap(true);
    failure_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    failure_->hide();
    outer->addWidget(failure_);

    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(t(DashboardTexts::save), QDialogButtonBox::AcceptRole);
    save_->setIcon(materialIcon(u"save"_s));
    QPushButton* close = buttons->addButton(t(DashboardTexts::close), QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The save callback is moved into the button's handler. Each save first hides an earlier
    // failure, and nothing is sent when no callback was given.
    connect(save_, &QPushButton::clicked, this, [this, save = std::move(settings.save)] {
        failure_->hide();
        if (save) save(choice());
    });
    outer->addWidget(buttons);
}

DashboardAccountsChoice DashboardAccountsDialog::choice() const {
    DashboardAccountsChoice out;
    out.tenantID = tenantID_;
    // Index i of controllers_ is kinds()[i], and these lists follow the same order, so the first
    // picker fills cash. Records that are not AccountingCode are skipped.
    QList<int>* lists[] = {&out.cash, &out.receivable, &out.payable};
    for (int i = 0; i < controllers_.size(); ++i) {
        for (const auto& record : controllers_[i]->selectedItems())
            if (const auto account = std::dynamic_pointer_cast<AccountingCode>(record))
                lists[i]->append(account->accountID);
    }
    return out;
}

void DashboardAccountsDialog::showFailure(const QString& failure) {
    failure_->setText(failure);
    // An empty text hides the label.
    failure_->setVisible(!failure.isEmpty());
}
