// A simulated instrument behind the SCPI layer: it keeps every line it
// receives, answers each query from a script and raises the transport's
// events the way the VISA transport does (command text before the write,
// answer text after a good read, read time-out when no answer comes).
#pragma once

#include "instrument/scpi/ScpiBase.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class FakeScpiTransport : public Tolvex::ScpiBase {
public:
    enum class Outcome { Answer, Timeout, Error };
    struct Reply {
        std::string bytes;
        Outcome outcome = Outcome::Answer;
    };

    // Lines that contain "?" are queries; their reply is queued for the next
    // read. A query without a scripted reply produces no output, so the read
    // after it times out.
    void Script(const std::string& query, const std::string& bytes, Outcome outcome = Outcome::Answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        script_[query] = Reply{bytes, outcome};
    }

    std::vector<std::string> Received() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

    void ClearReceived()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.clear();
    }

    // Runs on the reading thread while a read is pending, as the I/O-wait
    // notification does.
    std::function<void()> duringRead;
    // Gives other threads a chance to cut in between the halves of a query.
    bool yieldInside = false;

    void Open() override { SetOpenFlag(true); }
    void Close() override { SetOpenFlag(false); }

    void WriteRaw(const std::string& bytes) override
    {
        CommandTextEvent.Raise(Tolvex::ProcessStatusEvent(bytes));
        if (yieldInside)
            std::this_thread::yield();
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(bytes);
        const std::string line = bytes.substr(0, bytes.find('\n'));
        if (line.find('?') == std::string::npos)
            return;
        auto it = script_.find(line);
        if (it != script_.end())
            output_.push_back(it->second);
    }

    std::string ReadRaw() override
    {
        if (duringRead)
            duringRead();
        if (yieldInside)
            std::this_thread::yield();
        Reply reply{std::string(), Outcome::Timeout};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!output_.empty()) {
                reply = output_.front();
                output_.pop_front();
            }
            lastOutcome_ = reply.outcome;
        }
        if (reply.outcome == Outcome::Timeout)
            ReadTimeoutEvent.Raise(Sylvarn::NotifyEvent());
        else if (reply.outcome == Outcome::Answer)
            ResponseTextEvent.Raise(Tolvex::ProcessStatusEvent(reply.bytes));
        return reply.bytes;
    }

    bool LastReadWhole() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastOutcome_ == Outcome::Answer;
    }

    using ScpiBase::IsInsideOwnRead;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Reply> script_;
    std::deque<Reply> output_;
    Outcome lastOutcome_ = Outcome::Answer;
    std::vector<std::string> received_;
};

} // namespace testing_support
