#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>

// One save of a holder at a time: a save event that comes while one is in
// flight (a second click on "ذخیره") is dropped unsent. A holder keeps one
// guard and hands it each save handler to start:
//     on<InsertX>([this](InsertX e) { return saves_.run([this, e] { return _onInsert(e); }); });
class SaveGuard {
public:
    bool isSaving() const { return saving_; }

    // Starts `save` unless a save runs; ends when it ends.
    QCoro::Task<> run(std::function<QCoro::Task<>()> save) {
        if (saving_) co_return;
        saving_ = true;
        std::exception_ptr failure;
        try {
            co_await save();
        } catch (...) {
            failure = std::current_exception();
        }
        saving_ = false;
        if (failure) std::rethrow_exception(failure);
    }

private:
    bool saving_ = false;
};
