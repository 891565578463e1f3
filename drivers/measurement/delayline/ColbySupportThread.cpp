#include "drivers/measurement/delayline/ColbySupportThread.h"

#include <exception>
#include <utility>

namespace Tolvex {

namespace {

constexpr int kLowestPriority = 0;

} // namespace

ColbySupportThread::ColbySupportThread(ServeFunction serve, CompleteFunction complete)
    : Thread(std::string()), serve_(std::move(serve)), complete_(std::move(complete))
{
    SetPriority(kLowestPriority);
    Start();
}

ColbySupportThread::~ColbySupportThread()
{
    Shutdown();
}

void ColbySupportThread::RequestQuery(const std::string& command)
{
    std::lock_guard<std::mutex> lock(lock_);
    Enqueue(RequestKind::Query, command);
}

void ColbySupportThread::RequestWrite(const std::string& command)
{
    std::lock_guard<std::mutex> lock(lock_);
    Enqueue(RequestKind::Write, command);
}

bool ColbySupportThread::RequestWriteAndWait(const std::string& command)
{
    std::unique_lock<std::mutex> lock(lock_);
    // Counted in the same hold of the lock that queues the request: Shutdown
    // can't see the request served and this caller not yet waiting.
    const Ticket ticket = Enqueue(RequestKind::Write, command);
    ++waiting_;
    // Once stopping, the queue is empty: a request is served, in flight or dropped.
    changed_.wait(lock, [&] { return served_ >= ticket || (stopping_ && inFlight_ != ticket); });
    const bool served = served_ >= ticket;
    --waiting_;
    changed_.notify_all();
    return served;
}

ColbySupportThread::Ticket ColbySupportThread::Enqueue(RequestKind kind, const std::string& command)
{
    const Ticket ticket = ++lastTicket_;
    if (stopping_) {
        GetTrace().Write("ColbySupportThread: shut down, \"" + command + "\" not served");
        return ticket;
    }
    queue_.push_back(Request{ticket, kind, command});
    changed_.notify_all();
    return ticket;
}

void ColbySupportThread::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!queue_.empty())
            GetTrace().Write("ColbySupportThread: shutting down, " + std::to_string(queue_.size()) +
                             " request(s) not served");
        queue_.clear();
        stopping_ = true;
        changed_.notify_all();
    }
    Stop(true);
    // Every waiting caller has been woken by now (its request was dropped or
    // served), but one that has not run since still has to take the lock and
    // read the state on its way out; the members go only after that.
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [&] { return waiting_ == 0; });
}

void ColbySupportThread::Execute()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            request = std::move(queue_.front());
            queue_.pop_front();
            inFlight_ = request.ticket;
        }
        std::int32_t result = -1;
        try {
            result = serve_(request.kind, request.command);
        } catch (const std::exception& e) {
            // The request still completes, as failed.
            GetTrace().Write("ColbySupportThread: \"" + request.command + "\" failed: " + e.what());
        }
        bool handOn = false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            handOn = !stopping_;
        }
        // Handed on before the request counts as served, so that a caller
        // waiting for it finds its completion already raised.
        if (handOn)
            complete_(result);
        {
            std::lock_guard<std::mutex> lock(lock_);
            served_ = request.ticket;
            inFlight_ = 0;
            changed_.notify_all();
        }
    }
}

} // namespace Tolvex
