// Event handlers: an object that raises events owns one handler per kind of
// event, and a listener binds one of its member functions to it. A handler
// holds at most one binding. Raising either calls the binding at once on the
// raising thread (no queue) or hands a heap copy of the event to a queue that
// delivers it on the GUI thread.
//
// Binding, unbinding and destroying a handler happen on the GUI thread while
// no other thread can raise through it; the handler itself takes no lock.
#pragma once

#include "foundation/events/Event.h"

#include <memory>

namespace Sylvarn {

// Root of the handler classes; queues see handlers only through it.
class BaseEventHandler {
public:
    virtual ~BaseEventHandler() = default;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // Calls the binding with the event on the calling thread (queues call it
    // on the GUI thread). The event must be of the handler's payload type.
    virtual void Dispatch(Event& event) = 0;

protected:
    BaseEventHandler() = default;
    BaseEventHandler(const BaseEventHandler&) = default;
    BaseEventHandler& operator=(const BaseEventHandler&) = default;
};

// What a handler hands to its queue: the raising handler and a heap copy of
// the event. The queue owns the record; deleting the record frees the copy.
struct PendingEvent {
    BaseEventHandler* handler = nullptr;
    std::unique_ptr<Event> event;
};

// Interface of the queues that carry events to the GUI thread.
class EventSynchronizerIntf {
public:
    virtual ~EventSynchronizerIntf() = default;
    // Takes ownership of the record (never null) and delivers it. The result
    // is that of the thread hop or of the wait; raisers ignore it.
    virtual bool Deliver(PendingEvent* pending) = 0;
    // A new, empty queue of the same kind, owned by the caller.
    virtual EventSynchronizerIntf* Create() = 0;
};

// A new queue for delivery mode 1 (thunked) or 2 (synchronized), owned by the
// caller; null for any other mode or when no such queue is available.
EventSynchronizerIntf* CreateEventQueue(int mode);

class BaseEventPointer {
public:
    virtual ~BaseEventPointer() = default;
};

template <class E>
class CommonEventPointer : public BaseEventPointer {
public:
    virtual void Invoke(E& event) = 0;
    // A heap copy of the binding that belongs to the given handler.
    virtual CommonEventPointer<E>* Clone(BaseEventHandler* owner) const = 0;
};

// A member function of a target object, bound for payload E. The target is
// not owned and must outlive the binding.
template <class C, class E>
class EventPointer : public CommonEventPointer<E> {
public:
    using Method = void (C::*)(E&);

    EventPointer(BaseEventHandler* owner, C* target, Method method)
        : owner_(owner), target_(target), method_(method)
    {
    }

    void Invoke(E& event) override
    {
        if (target_ == nullptr || method_ == nullptr)
            return;
        (target_->*method_)(event); // a virtual method resolves on the target
    }

    CommonEventPointer<E>* Clone(BaseEventHandler* owner) const override
    {
        return new EventPointer<C, E>(owner, target_, method_);
    }

    BaseEventHandler* Owner() const { return owner_; }

private:
    BaseEventHandler* owner_; // informational; delivery never reads it
    C* target_;
    Method method_;
};

// Event source typed on the payload E, with a queue it does not own.
template <class E>
class StdEventHandler : public BaseEventHandler {
public:
    StdEventHandler() = default;

    // A copy gets its own clone of the binding and raises through the same queue.
    StdEventHandler(const StdEventHandler& other)
        : BaseEventHandler(other),
          queue_(other.queue_),
          bound_(other.bound_ != nullptr ? other.bound_->Clone(this) : nullptr)
    {
    }

    StdEventHandler& operator=(const StdEventHandler& other)
    {
        if (this != &other) {
            CommonEventPointer<E>* clone = other.bound_ != nullptr ? other.bound_->Clone(this) : nullptr;
            Disconnect();
            bound_ = clone;
            queue_ = other.queue_;
        }
        return *this;
    }

    ~StdEventHandler() override { StdEventHandler::Disconnect(); }

    // Replaces any previous binding. The method may belong to a base of C.
    template <class C, class M>
    void Connect(C* target, void (M::*method)(E&))
    {
        Disconnect();
        bound_ = new EventPointer<C, E>(this, target, method);
    }

    void Disconnect() override
    {
        delete bound_;
        bound_ = nullptr;
    }

    bool IsConnected() const override { return bound_ != nullptr; }

    void Dispatch(Event& event) override
    {
        if (bound_ != nullptr)
            bound_->Invoke(static_cast<E&>(event));
    }

    void Raise(E& event)
    {
        if (bound_ == nullptr)
            return; // no copy, no allocation
        if (queue_ == nullptr) {
            bound_->Invoke(event);
            return;
        }
        auto pending = std::make_unique<PendingEvent>();
        pending->handler = this;
        pending->event = std::make_unique<E>(event);
        queue_->Deliver(pending.release());
    }

    // For payloads built in the call: handler.Raise(NotifyEvent()).
    void Raise(E&& event) { Raise(static_cast<E&>(event)); }

    // The queue events are raised through; null means direct delivery.
    EventSynchronizerIntf* Queue() const { return queue_; }

protected:
    void SetQueue(EventSynchronizerIntf* queue) { queue_ = queue; }

private:
    EventSynchronizerIntf* queue_ = nullptr; // not owned
    CommonEventPointer<E>* bound_ = nullptr; // owned
};

// Adds the delivery mode (0 direct, 1 thunked, 2 synchronized) and a queue
// that the handler owns. Only the queue decides how an event travels; the
// mode is recorded for those who switch or copy the handler.
template <class E>
class EventHandler : public StdEventHandler<E> {
public:
    enum DeliveryMode { Direct = 0, Thunked = 1, Synchronized = 2 };

    EventHandler() = default;

    // The copy gets a new empty queue of the same kind, and of the same
    // event source, when the handler copied owns one (Create), else it shares
    // that handler's queue (none for a direct handler).
    EventHandler(const EventHandler& other)
        : StdEventHandler<E>(other),
          mode_(other.mode_),
          ownedQueue_(other.ownedQueue_ != nullptr ? other.ownedQueue_->Create() : nullptr)
    {
        if (other.ownedQueue_ != nullptr)
            this->SetQueue(ownedQueue_); // never the source's own queue
    }

    EventHandler& operator=(const EventHandler& other)
    {
        if (this != &other) {
            std::unique_ptr<EventSynchronizerIntf> queue(
                other.ownedQueue_ != nullptr ? other.ownedQueue_->Create() : nullptr);
            StdEventHandler<E>::operator=(other);
            delete ownedQueue_; // discards events still queued for this handler
            ownedQueue_ = queue.release();
            mode_ = other.mode_;
            if (other.ownedQueue_ != nullptr)
                this->SetQueue(ownedQueue_);
        }
        return *this;
    }

    // The owned queue goes first (discarding its undelivered events), then
    // the base deletes the binding.
    ~EventHandler() override { delete ownedQueue_; }

    int Mode() const { return mode_; }

    // 0 (and any value but 1 and 2) makes the handler direct: the owned queue
    // is deleted with its undelivered events and no queue is left set. 1 and 2
    // give the handler a new queue of its own; when no queue of that kind can
    // be made the handler delivers directly but records the mode. Asking for
    // the mode the handler already has with its own queue keeps that queue
    // and the events in it.
    void SetMode(int mode)
    {
        if (mode != Thunked && mode != Synchronized)
            mode = Direct;
        if (mode != Direct && mode == mode_ && ownedQueue_ != nullptr && this->Queue() == ownedQueue_)
            return;
        std::unique_ptr<EventSynchronizerIntf> queue(mode == Direct ? nullptr : CreateEventQueue(mode));
        this->SetQueue(nullptr);
        delete ownedQueue_;
        ownedQueue_ = queue.release();
        this->SetQueue(ownedQueue_);
        mode_ = mode;
    }

protected:
    // For the handler classes that come with their own queue: takes ownership
    // of the queue and raises through it.
    EventHandler(int mode, EventSynchronizerIntf* ownedQueue) : mode_(mode), ownedQueue_(ownedQueue)
    {
        this->SetQueue(ownedQueue_);
    }

    EventSynchronizerIntf* OwnedQueue() const { return ownedQueue_; }

private:
    int mode_ = Direct;
    EventSynchronizerIntf* ownedQueue_ = nullptr; // owned
};

} // namespace Sylvarn
