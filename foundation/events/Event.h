// Event payloads. A payload raised through a queued handler is copied with its
// copy constructor and delivered later on the GUI thread, so every payload is
// an ordinary copyable value; there is no virtual clone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Sylvarn {

class Event {
public:
    Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    // Queues hold copies as Event* and delete them through this destructor.
    virtual ~Event() = default;
};

// A bare notification: I/O wait, read timeout, timer tick, opened, closing.
class NotifyEvent : public Event {};

} // namespace Sylvarn

namespace Tolvex {

// A command written, an answer read or an exception text.
class ProcessStatusEvent : public Sylvarn::Event {
public:
    ProcessStatusEvent() = default;
    explicit ProcessStatusEvent(std::string statusText) : text(std::move(statusText)) {}

    std::string text;
};

// The raiser gives the value its meaning: a result code, a service-request
// status byte, the number of records found.
class ProcessCompletionEvent : public Sylvarn::Event {
public:
    ProcessCompletionEvent() = default;
    explicit ProcessCompletionEvent(std::int32_t completionValue) : value(completionValue) {}

    std::int32_t value = 0;
};

class ProcessProgressEvent : public Sylvarn::Event {
public:
    ProcessProgressEvent() = default;
    explicit ProcessProgressEvent(std::int32_t progressPercent) : percent(progressPercent) {}

    std::int32_t percent = 0; // 0 to 100
};

} // namespace Tolvex
