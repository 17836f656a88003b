#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

// A one-shot result that one coroutine waits for: completed with a value or
// failed with an error, once. The waiter resumes from the event loop, never
// inside whoever completed it, and whatever happens to the object that
// delivered the result.
template <typename T>
class Completion {
public:
    Completion() = default;
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    void complete(T value) {
        if (done_) return;
        value_ = std::move(value);
        done_ = true;
        wake();
    }

    void fail(std::exception_ptr error) {
        if (done_) return;
        error_ = std::move(error);
        done_ = true;
        wake();
    }

    bool isDone() const { return done_; }

    auto operator co_await() {
        struct Awaiter {
            Completion& completion;
            bool await_ready() const noexcept { return completion.done_; }
            void await_suspend(std::coroutine_handle<> waiter) { completion.waiter_ = waiter; }
            T await_resume() {
                if (completion.error_) std::rethrow_exception(completion.error_);
                return std::move(*completion.value_);
            }
        };
        return Awaiter{*this};
    }

private:
    void wake() {
        if (!waiter_) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter = std::exchange(waiter_, {})] { waiter.resume(); },
            Qt::QueuedConnection);
    }

    bool done_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};
