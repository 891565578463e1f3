// A function bound to a notification handler (a session's IoWaitEvent, its
// ClosingEvent, ...): the event library binds member functions, a test has
// a lambda. The object must outlive the binding, or the test disconnects
// the handler first.
#pragma once

#include "foundation/events/Event.h"

#include <functional>
#include <utility>

namespace TestSupport {

class NotifyCall {
public:
    explicit NotifyCall(std::function<void()> call) : call_(std::move(call)) {}

    template <class Handler>
    void Attach(Handler& handler)
    {
        handler.Connect(this, &NotifyCall::On);
    }

    void On(Sylvarn::NotifyEvent&) { call_(); }

private:
    std::function<void()> call_;
};

} // namespace TestSupport
