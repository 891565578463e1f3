// What the activity log makes of a connection's I/O events: "> " and the
// bytes of every write, "< " and the text of every answer, "Timeout error"
// for a read that timed out. The events are thunked: raised on the GUI
// thread they arrive at once, raised elsewhere they wait until the GUI thread
// pumps its events.
#pragma once

#include "instrument/scpi/ScpiBase.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

class IoEventRecorder {
public:
    // Runs inside the event's callback, after the entry was recorded, for the
    // checks a test makes at that moment (what the connection holds then).
    using EntryCallback = std::function<void(const std::string& entry)>;

    explicit IoEventRecorder(Tolvex::ScpiBase& connection, EntryCallback onEntry = nullptr)
        : connection_(&connection), onEntry_(std::move(onEntry))
    {
        connection.CommandTextEvent.Connect(this, &IoEventRecorder::OnCommand);
        connection.ResponseTextEvent.Connect(this, &IoEventRecorder::OnResponse);
        connection.ReadTimeoutEvent.Connect(this, &IoEventRecorder::OnTimeout);
    }
    ~IoEventRecorder()
    {
        if (connection_ == nullptr)
            return;
        connection_->CommandTextEvent.Disconnect();
        connection_->ResponseTextEvent.Disconnect();
        connection_->ReadTimeoutEvent.Disconnect();
    }
    IoEventRecorder(const IoEventRecorder&) = delete;
    IoEventRecorder& operator=(const IoEventRecorder&) = delete;

    // The connection is gone (its handlers with it).
    void Forget() { connection_ = nullptr; }

    // The entries in arrival order, optionally only those that begin with the prefix.
    std::vector<std::string> Entries(const std::string& prefix = std::string()) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> selected;
        for (const auto& entry : entries_)
            if (entry.compare(0, prefix.size(), prefix) == 0)
                selected.push_back(entry);
        return selected;
    }

    // Every callback so far ran on that thread.
    bool AllOn(std::thread::id thread) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& id : threads_)
            if (id != thread)
                return false;
        return true;
    }

private:
    void OnCommand(Tolvex::ProcessStatusEvent& event) { Add("> " + event.text); }
    void OnResponse(Tolvex::ProcessStatusEvent& event) { Add("< " + event.text); }
    void OnTimeout(Sylvarn::NotifyEvent&) { Add("Timeout error"); }

    void Add(const std::string& entry)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.push_back(entry);
            threads_.push_back(std::this_thread::get_id());
        }
        if (onEntry_)
            onEntry_(entry);
    }

    Tolvex::ScpiBase* connection_;
    const EntryCallback onEntry_;
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<std::thread::id> threads_;
};

} // namespace TestSupport
