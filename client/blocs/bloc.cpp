#include "blocs/bloc.h"

#include <stdexcept>

QString describeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        const QString text = QString::fromStdString(error.what());
        return text.isEmpty() ? QStringLiteral("خطای ناشناخته") : text;
    } catch (...) {
        return QStringLiteral("خطای ناشناخته");
    }
}
