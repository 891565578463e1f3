// Tolvex::ColbySupportThread: the worker on which a delay line serves its
// slow requests (setting a delay, calibration, self test), one at a time, in
// the order they were made.
//
// Requests wait in a queue under a mutex; the worker sleeps on a condition
// variable until one arrives. Each request is served exactly once and gives
// exactly one completion, unless the thread is shut down first: Shutdown
// lets the request in flight finish (its completion is not handed on: its
// receiver is going away) and drops those not started yet. A caller that
// waits for its request counts as waiting from the moment the request is
// queued, and Shutdown returns only once every waiting caller has left: on
// its way out a caller still locks and reads the members it waited on.
//
// The thread sees its owner only through the two callbacks it is given.
#pragma once

#include "foundation/threads/Thread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace Tolvex {

class ColbySupportThread : public Thread {
public:
    enum class RequestKind { Query, Write };
    // Serves one request on the owner's session, as one unit, and gives the
    // result its completion carries.
    using ServeFunction = std::function<std::int32_t(RequestKind kind, const std::string& command)>;
    // Hands a served request's result on.
    using CompleteFunction = std::function<void(std::int32_t result)>;
    // Starts the thread at the lowest priority.
    ColbySupportThread(ServeFunction serve, CompleteFunction complete);
    ~ColbySupportThread() override;

    void RequestQuery(const std::string& command);
    void RequestWrite(const std::string& command);
    // Queues the write and returns once it has been served: true, or false
    // when the thread was shut down before serving it.
    bool RequestWriteAndWait(const std::string& command);
    // Drops the requests not started, waits for the one in flight, ends the
    // thread and waits until every waiting caller has left. Safe to call
    // more than once.
    void Shutdown();

protected:
    void Execute() override;

private:
    // Names one request; requests are served in ticket order.
    using Ticket = std::uint64_t;

    struct Request {
        Ticket ticket = 0;
        RequestKind kind = RequestKind::Query;
        std::string command;
    };

    // Under lock_.
    Ticket Enqueue(RequestKind kind, const std::string& command);

    ServeFunction serve_;
    CompleteFunction complete_;
    std::mutex lock_;
    std::condition_variable changed_;
    // Under lock_:
    std::deque<Request> queue_;
    Ticket lastTicket_ = 0;
    Ticket served_ = 0;   // the last ticket served
    Ticket inFlight_ = 0; // the ticket being served, 0 when none
    int waiting_ = 0;     // callers inside RequestWriteAndWait
    bool stopping_ = false;
};

} // namespace Tolvex
