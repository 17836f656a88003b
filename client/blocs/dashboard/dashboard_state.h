#pragma once

#include <QString>
#include <memory>

#include "datamodel/dashboard.h"

// The figures on show and what is under way.
struct DashboardState {
    bool isLoading = false;
    bool isSaving = false;  // the choice of accounts
    std::shared_ptr<const DashboardFigures> figures;
    QString failure;      // the figures could not be read
    QString saveFailure;  // the choice could not be stored
    quint64 saved = 0;    // counts the choices stored, so a dialog knows its own went through

    friend bool operator==(const DashboardState&, const DashboardState&) = default;
};
