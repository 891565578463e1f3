// Tolvex::VisaScanThread: the worker on which a VisaScpi session runs its
// discovery. Each Request wakes it for one run of the scan callback (the
// session's Scan) with the expression of that request; between requests it
// waits on its wait set.
#pragma once

#include "foundation/threads/BasicSSThread.h"
#include "foundation/threads/Mutex.h"
#include "foundation/threads/Semaphore.h"

#include <deque>
#include <functional>
#include <string>

namespace Tolvex {

class VisaScanThread : public BasicSSThread {
public:
    // Runs on the scan thread, once per request served.
    using ScanCallback = std::function<void(const std::string& expression)>;

    // The thread starts waiting at once. Whatever the callback uses must
    // outlive the thread.
    explicit VisaScanThread(ScanCallback scan);
    // Stops and joins the thread. A scan that is running ends first; the
    // stop request ends its waits for an instrument another session holds
    // (StopRequestedHere), not the rest of its pass.
    ~VisaScanThread() override;

    // Queues the expression and wakes the thread once. Requests made while a
    // scan runs are served one after another, in order, each with its own
    // expression.
    void Request(const std::string& expression);

    // True on a scan thread while it runs a scan.
    static bool ServingHere();
    // True on a scan thread whose owner has asked it to stop: a wait of the
    // scan for an instrument gives up then.
    static bool StopRequestedHere();

protected:
    void Init() override;
    void OnEvent(int waitCode) override;

private:
    bool NextExpression(std::string& expression);

    Mutex pendingLock_; // guards pending_ between Request and the worker
    std::deque<std::string> pending_;
    const ScanCallback scan_;
    Semaphore semaphore_{0, -1};
};

} // namespace Tolvex
