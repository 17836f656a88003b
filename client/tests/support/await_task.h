#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

// Runs the event loop until the task ends and hands back its result, or
// rethrows its failure. QCoro::waitFor alone never returns when the awaited
// task throws.
template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await task;
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        auto run = [&]() -> QCoro::Task<> {
            try {
                result.emplace(co_await task);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }
}
