// Tolvex::VisaScanThread: the worker on which a VisaScpi session runs its
// discovery. Each Request wakes it for one run of the scan callback (the
// session's Scan) with the expression stored last; between requests it waits
// on its wait set.
#pragma once

#include "foundation/threads/BasicSSThread.h"
#include "foundation/threads/Mutex.h"
#include "foundation/threads/Semaphore.h"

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
    // Stops and joins the thread. A scan that is running ends first: the
    // pass does not look at the stop request.
    ~VisaScanThread() override;

    // Stores the expression and wakes the thread once. Requests made while a
    // scan runs are served one after another, each with the expression
    // stored last.
    void Request(const std::string& expression);

protected:
    void Init() override;
    void OnEvent(int waitCode) override;

private:
    std::string PendingExpression() const;

    mutable Mutex pendingLock_; // guards pending_ between Request and the worker
    std::string pending_;
    const ScanCallback scan_;
    Semaphore semaphore_{0, -1};
};

} // namespace Tolvex
