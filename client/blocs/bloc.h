#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <any>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "blocs/base_state.h"

// Text shown for a failure that carries no description of its own.
QString describeFailure(const std::exception_ptr& failure);

// What a screen does with the states of a holder: redraw when the first
// condition holds, notify (show a message, navigate) when the second holds.
// Both compare the new state with the one delivered before it.
template <typename State>
struct BlocView {
    std::function<bool(const State& previous, const State& next)> redrawWhen;
    std::function<void(const State&)> redraw;
    std::function<bool(const State& previous, const State& next)> notifyWhen;
    std::function<void(const State&)> notify;
};

// A state holder: keeps the latest state, delivers every published state to
// its subscribers in publication order and runs one coroutine handler per
// event kind. Holders are owned through std::shared_ptr; a running handler
// keeps its holder alive until it ends.
template <typename State>
class Bloc : public std::enable_shared_from_this<Bloc<State>> {
public:
    explicit Bloc(State initial) : state_(std::move(initial)) {}
    virtual ~Bloc() = default;
    Bloc(const Bloc&) = delete;
    Bloc& operator=(const Bloc&) = delete;

    const State& state() const { return state_; }

    // The listener receives the state delivered before and the new one. It is
    // dropped once its context object is destroyed.
    void subscribe(QObject* context, std::function<void(const State& previous, const State& next)> listener) {
        subscribers_.push_back(std::make_shared<Subscriber>(
            Subscriber{QPointer<QObject>(context), context != nullptr, std::move(listener), state_}));
    }

    void subscribe(QObject* context, BlocView<State> view) {
        subscribe(context, [view = std::move(view)](const State& previous, const State& next) {
            if (view.redraw && (!view.redrawWhen || view.redrawWhen(previous, next))) view.redraw(next);
            if (view.notify && (!view.notifyWhen || view.notifyWhen(previous, next))) view.notify(next);
        });
    }

    // Starts the handler of the event's kind and returns at once: the sender
    // never waits for the handler.
    template <typename Event>
    void add(Event event) {
        const auto handler = handlers_.find(std::type_index(typeid(Event)));
        if (handler == handlers_.end()) return;
        guard(this->weak_from_this(), this, handler->second, std::any(std::move(event)));
    }

protected:
    template <typename Event>
    void on(std::function<QCoro::Task<>(Event)> handler) {
        handlers_[std::type_index(typeid(Event))] = [handler = std::move(handler)](std::any event) {
            return handler(std::any_cast<Event>(std::move(event)));
        };
    }

    // Makes `next` the current state and delivers it, unless it equals the
    // current state after the first publication.
    void publish(State next) {
        if (published_ && next == state_) return;
        published_ = true;
        state_ = next;
        pending_.push_back(std::move(next));
        if (delivering_) return;  // a listener published: delivered after the current one
        delivering_ = true;
        while (!pending_.empty()) {
            const State delivered = std::move(pending_.front());
            pending_.pop_front();
            const auto subscribers = subscribers_;
            for (const auto& subscriber : subscribers) {
                if (subscriber->hasContext && !subscriber->context) continue;
                const State previous = std::exchange(subscriber->lastDelivered, delivered);
                subscriber->listener(previous, delivered);
            }
            std::erase_if(subscribers_, [](const auto& s) { return s->hasContext && !s->context; });
        }
        delivering_ = false;
    }

    // Called with the description of a failure that escaped a handler.
    virtual void onHandlerError(const QString& description) { (void)description; }

private:
    using Handler = std::function<QCoro::Task<>(std::any)>;

    struct Subscriber {
        QPointer<QObject> context;
        bool hasContext;
        std::function<void(const State&, const State&)> listener;
        State lastDelivered;
    };

    static QCoro::Task<> guard(std::weak_ptr<Bloc> weak, Bloc* self, Handler handler, std::any event) {
        // Keep the holder alive while its handler runs, when it is shared.
        const std::shared_ptr<Bloc> keepAlive = weak.lock();
        std::exception_ptr failure;
        try {
            co_await handler(std::move(event));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            try {
                self->onHandlerError(describeFailure(failure));
            } catch (...) {
                // A failure while reporting a failure has nowhere left to go.
            }
        }
    }

    State state_;
    bool published_ = false;
    bool delivering_ = false;
    std::deque<State> pending_;
    std::vector<std::shared_ptr<Subscriber>> subscribers_;
    std::unordered_map<std::type_index, Handler> handlers_;
};

// The holder of an entity form: a failure that escapes a handler ends in an
// error state with the failure's description.
template <typename T>
class FormBloc : public Bloc<BaseState<T>> {
public:
    FormBloc() : Bloc<BaseState<T>>(BaseState<T>{}) {}

protected:
    void onHandlerError(const QString& description) override {
        this->publish(this->state().copyWith(
            {.isLoading = false, .messageType = MessageType::error, .message = description}));
    }
};
