/*
 * Checks how an event handler binds to a listener, raises its events directly or through a queue
 * it owns, and copies itself. RecordingQueue takes the place of the GUI queue: Raise on a queued
 * handler ends in Deliver, which parks the pending event until DeliverAll dispatches it, so a test
 * can look at the state in between. Listener records what reaches it, and the tests compare those
 * records. A counter shared between a queue and the queues its Create makes shows when handlers
 * delete them, so the tests allocate queues with new and leave deletion to the handler.
 */
#include "foundation/events/Event.h"
#include "foundation/events/EventHandler.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Sylvarn::EventHandler;
using Sylvarn::EventSynchronizerIntf;
using Sylvarn::NotifyEvent;
using Sylvarn::PendingEvent;
using Tolvex::ProcessCompletionEvent;
using Tolvex::ProcessStatusEvent;

namespace {

// Holds what handlers hand over until the test delivers it, the way a GUI
// queue holds events until the GUI thread runs.
class RecordingQueue : public EventSynchronizerIntf {
public:
    // The counter is borrowed and written by the destructor, so it must outlive the queue. Null
    // means nobody is counting.
    explicit RecordingQueue(int* destroyed = nullptr) : destroyed_(destroyed) {}
    // Walks the list without the lock, so no other thread may still be using the queue.
    ~RecordingQueue() override
    {
        if (destroyed_ != nullptr)
            ++*destroyed_;
        for (PendingEvent* pending : pending_)
            delete pending; // undelivered
    }

    // Takes ownership of the pending event, which is later freed by DeliverAll or the destructor.
    // It returns at once, without waiting for the binding to run.
    bool Deliver(PendingEvent* pending) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(pending);
        return true;
    }

    // The new queue starts empty but shares the counter, so queues made for copied handlers are
    // counted too.
    EventSynchronizerIntf* Create() override { return new RecordingQueue(destroyed_); }

    std::size_t Size()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_.size();
    }

    void DeliverAll()
    {
        // The lock covers just the removal of the front entry. Dispatch runs unlocked because the
        // mutex is not recursive: a callback that raised into this queue again would otherwise
        // block on it. An event added that way is picked up by a later turn of the loop.
        for (;;) {
            PendingEvent* pending = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (pending_.empty())
                    return;
                pending = pending_.front();
                pending_.pop_front();
            }
            pending->handler->Dispatch(*pending->event);
            delete pending;
        }
    }

private:
    std::mutex mutex_;
    std::deque<PendingEvent*> pending_;
    int* destroyed_;
};

// A handler that comes with its own queue, as the GUI-thread handlers do.
template <class E>
class QueuedHandler : public EventHandler<E> {
public:
    // The queue passes to the handler, which deletes it when destroyed, switched to direct mode or
    // assigned over.
    explicit QueuedHandler(RecordingQueue* queue) : EventHandler<E>(EventHandler<E>::Thunked, queue) {}
};

class Listener {
public:
    virtual ~Listener() = default;
    // The prefix tells which override ran.
    virtual void OnStatus(ProcessStatusEvent& event) { texts.push_back("base:" + event.text); }
    void OnNotify(NotifyEvent&) { ++notifications; }
    void OnCompletion(ProcessCompletionEvent& event) { values.push_back(event.value); }

    std::vector<std::string> texts;
    std::vector<int> values;
    int notifications = 0;
};

class DerivedListener : public Listener {
public:
    void OnStatus(ProcessStatusEvent& event) override { texts.push_back("derived:" + event.text); }
};

} // namespace

TEST(EventHandlerTest, DirectHandlerCallsBindingOnRaisingThread)
{
    Listener listener;
    EventHandler<ProcessStatusEvent> handler;
    EXPECT_FALSE(handler.IsConnected());
    handler.Raise(ProcessStatusEvent("ignored")); // nothing bound: nothing happens

    handler.Connect(&listener, &Listener::OnStatus);
    EXPECT_TRUE(handler.IsConnected());
    ProcessStatusEvent event("*IDN?\n");
    handler.Raise(event);
    EXPECT_EQ(std::vector<std::string>{"base:*IDN?\n"}, listener.texts);

    handler.Disconnect();
    EXPECT_FALSE(handler.IsConnected());
    // The same event is raised again after Disconnect, so a count still at 1 shows that the
    // binding is gone.
    handler.Raise(event);
    EXPECT_EQ(1u, listener.texts.size());
}

TEST(EventHandlerTest, BindingAgainReplacesTheFirstBinding)
{
    Listener first;
    Listener second;
    EventHandler<ProcessCompletionEvent> handler;
    handler.Connect(&first, &Listener::OnCompletion);
    handler.Connect(&second, &Listener::OnCompletion);
    // A handler holds one binding, so 7 reaches the second listener and the first stays empty.
    handler.Raise(ProcessCompletionEvent(7));
    EXPECT_TRUE(first.values.empty());
    EXPECT_EQ(std::vector<int>{7}, second.values);
}

TEST(EventHandlerTest, VirtualMethodResolvesOnTargetAndNullTargetIsHarmless)
{
    DerivedListener derived;
    EventHandler<ProcessStatusEvent> handler;
    // The cast makes the pointer type match the member pointer. The call is still virtual, hence
    // "derived:x".
    handler.Connect(static_cast<Listener*>(&derived), &Listener::OnStatus);
    handler.Raise(ProcessStatusEvent("x"));
    EXPECT_EQ(std::vector<std::string>{"derived:x"}, derived.texts);

    handler.Connect(static_cast<Listener*>(nullptr), &Listener::OnStatus);
    // Connected means that a binding exists, not that its target is non-null. The raise below
    // simply makes no call.
    EXPECT_TRUE(handler.IsConnected());
    handler.Raise(ProcessStatusEvent("y"));
    EXPECT_EQ(1u, derived.texts.size());
}

TEST(EventHandlerTest, QueuedHandlerCopiesEventAndDeliversLater)
{
    auto* queue = new RecordingQueue;
    QueuedHandler<ProcessStatusEvent> handler(queue);
    Listener listener;

    handler.Raise(ProcessStatusEvent("unbound")); // no binding: no copy is queued
    EXPECT_EQ(0u, queue->Size());

    handler.Connect(&listener, &Listener::OnStatus);
    // Text and event are locals of the raising thread and are destroyed before join returns, so
    // the text checked at the end can come only from the queued copy.
    std::thread raiser([&handler] {
        std::string text(100, 'r'); // long enough to live on the heap
        ProcessStatusEvent event(text);
        handler.Raise(event);
    });
    raiser.join(); // the raiser's payload is gone now
    EXPECT_TRUE(listener.texts.empty());
    ASSERT_EQ(1u, queue->Size());

    queue->DeliverAll();
    EXPECT_EQ(std::vector<std::string>{"base:" + std::string(100, 'r')}, listener.texts);
}

TEST(EventHandlerTest, DestroyingHandlerDiscardsQueuedEvents)
{
    int queuesDestroyed = 0;
    Listener listener;
    {
        // The inner scope destroys the handler, and its queue with two undelivered events, before
        // the final checks.
        QueuedHandler<NotifyEvent> handler(new RecordingQueue(&queuesDestroyed));
        handler.Connect(&listener, &Listener::OnNotify);
        handler.Raise(NotifyEvent());
        handler.Raise(NotifyEvent());
        EXPECT_EQ(0, listener.notifications);
    }
    EXPECT_EQ(1, queuesDestroyed);
    EXPECT_EQ(0, listener.notifications);
}

TEST(EventHandlerTest, CopyClonesBindingAndGivesOwnedQueueANewQueue)
{
    // Declared first so that it outlives the queue still held by the copy, whose destructor writes
    // to it when the test ends.
    int queuesDestroyed = 0;
    Listener listener;
    auto* sourceQueue = new RecordingQueue(&queuesDestroyed);
    auto source = std::make_unique<QueuedHandler<ProcessCompletionEvent>>(sourceQueue);
    source->Connect(&listener, &Listener::OnCompletion);

    EventHandler<ProcessCompletionEvent> copy(*source);
    EventHandler<ProcessCompletionEvent> assigned;
    assigned = *source;
    for (EventHandler<ProcessCompletionEvent>* handler : {&copy, &assigned}) {
        EXPECT_EQ(EventHandler<ProcessCompletionEvent>::Thunked, handler->Mode());
        ASSERT_NE(nullptr, handler->Queue());
        EXPECT_NE(handler->Queue(), sourceQueue);
    }
    EXPECT_NE(copy.Queue(), assigned.Queue());

    // The copies outlive the source and its binding.
    source.reset();
    // Just the source's queue is gone. The two made through Create still exist.
    EXPECT_EQ(1, queuesDestroyed);
    copy.Raise(ProcessCompletionEvent(1));
    assigned.Raise(ProcessCompletionEvent(2));
    // The downcast holds because Create returns a RecordingQueue.
    static_cast<RecordingQueue*>(copy.Queue())->DeliverAll();
    static_cast<RecordingQueue*>(assigned.Queue())->DeliverAll();
    EXPECT_EQ((std::vector<int>{1, 2}), listener.values);

    // Assigning a direct, unbound handler drops the queue and the binding.
    assigned = EventHandler<ProcessCompletionEvent>();
    // The count goes from 1 to 2 for the replaced queue, while the other copy keeps its own.
    EXPECT_EQ(2, queuesDestroyed);
    EXPECT_EQ(nullptr, assigned.Queue());
    EXPECT_FALSE(assigned.IsConnected());
    EXPECT_EQ(EventHandler<ProcessCompletionEvent>::Direct, assigned.Mode());

    // Source and target are one object here. An assignment that deleted its queue before reading
    // the source would lose it.
    const EventHandler<ProcessCompletionEvent>& same = copy;
    copy = same; // self-assignment keeps everything
    EXPECT_TRUE(copy.IsConnected());
    EXPECT_NE(nullptr, copy.Queue());
}

TEST(EventHandlerTest, CopyOfDirectHandlerIsDirectAndIndependent)
{
    Listener listener;
    EventHandler<ProcessCompletionEvent> source;
    source.Connect(&listener, &Listener::OnCompletion);
    EventHandler<ProcessCompletionEvent> copy(source);
    // The copy was taken earlier and has its own binding, so disconnecting the source leaves it
    // connected.
    source.Disconnect();
    EXPECT_TRUE(copy.IsConnected());
    EXPECT_EQ(nullptr, copy.Queue());
    copy.Raise(ProcessCompletionEvent(5)); // delivered inside Raise
    EXPECT_EQ(std::vector<int>{5}, listener.values);

    // With no binding to clone, copying must still work and give an unbound handler.
    EventHandler<ProcessCompletionEvent> unbound;
    EventHandler<ProcessCompletionEvent> unboundCopy(unbound);
    EXPECT_FALSE(unboundCopy.IsConnected());
}

TEST(EventHandlerTest, SwitchingToDirectModeDeletesOwnedQueue)
{
    int queuesDestroyed = 0;
    Listener listener;
    QueuedHandler<ProcessCompletionEvent> handler(new RecordingQueue(&queuesDestroyed));
    handler.Connect(&listener, &Listener::OnCompletion);
    handler.Raise(ProcessCompletionEvent(1)); // queued, then discarded by the switch

    handler.SetMode(EventHandler<ProcessCompletionEvent>::Direct);
    EXPECT_EQ(1, queuesDestroyed);
    EXPECT_EQ(EventHandler<ProcessCompletionEvent>::Direct, handler.Mode());
    EXPECT_EQ(nullptr, handler.Queue());
    handler.Raise(ProcessCompletionEvent(2));
    // Value 1 went down with the old queue and was not delivered by the switch.
    EXPECT_EQ(std::vector<int>{2}, listener.values);

    handler.SetMode(42); // not a mode: direct
    EXPECT_EQ(EventHandler<ProcessCompletionEvent>::Direct, handler.Mode());
    EXPECT_EQ(nullptr, handler.Queue());
}

// Whatever queue the factory supplies, a handler switched to a queued mode on
// the GUI thread delivers an event raised there before Raise returns.
TEST(EventHandlerTest, QueuedModesRecordModeAndDeliverOnGuiThread)
{
    // Listener and handler are new in each pass, so the counts start at 0 for both modes.
    for (int mode : {EventHandler<NotifyEvent>::Thunked, EventHandler<NotifyEvent>::Synchronized}) {
        SCOPED_TRACE(mode);
        Listener listener;
        EventHandler<NotifyEvent> handler;
        handler.Connect(&listener, &Listener::OnNotify);
        handler.SetMode(mode);
        EXPECT_EQ(mode, handler.Mode());
        handler.Raise(NotifyEvent());
        // No event loop is run before this check, so the delivery happened inside Raise.
        EXPECT_EQ(1, listener.notifications);

        handler.SetMode(EventHandler<NotifyEvent>::Direct);
        EXPECT_EQ(nullptr, handler.Queue());
        handler.Raise(NotifyEvent());
        EXPECT_EQ(2, listener.notifications);
    }
}
