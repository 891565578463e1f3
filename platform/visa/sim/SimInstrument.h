// The instrument behind a simulated resource: it hears command lines, keeps
// the IEEE 488.2 status registers and error queue, and queues its response
// messages. The simulator's lock guards every call.
//
// Scripted answers are kept shared and never change once made: a reply and
// the response message it queues refer to the answer's bytes instead of
// copying them, which matters for answers of many megabytes.
#pragma once

#include "platform/visa/sim/BenchDefinition.h"
#include "platform/visa/sim/StatusByteScript.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Visa {

using SimClock = std::chrono::steady_clock;
using AnswerCallback = std::function<Answer(const std::string& line)>;
using SharedAnswer = std::shared_ptr<const Answer>;

class SimInstrument {
public:
    explicit SimInstrument(InstrumentDefinition definition);

    // What one command line makes the instrument do. A callback answer is run
    // by the caller outside the lock and then queued with Queue().
    struct Reply {
        SharedAnswer answer;
        AnswerCallback callback;
        std::string line;
    };

    // Bytes arriving from the controller. endOfMessage: the write carried END,
    // which ends a program message like a line feed does.
    std::vector<Reply> Receive(const std::string& bytes, bool endOfMessage);
    void Queue(SharedAnswer answer, SimClock::time_point now, SimClock::duration delay);

    struct Message {
        SharedAnswer answer; // its bytes: the whole response message
        size_t available = 0; // bytes that ever arrive
        bool end = true;      // END comes with the last byte
        bool ioError = false;
        SimClock::time_point readyAt;
        size_t readPos = 0;
        const std::string& Bytes() const { return answer->bytes; }
    };
    std::deque<Message>& Output() { return output_; }
    void DropOutput() { output_.clear(); }
    void DeviceClear();

    // Status byte with the request-service bit from the latch; reading it by
    // serial poll clears the latch. A poll reads a scripted byte instead
    // while the script has one.
    uint8_t StatusByte() const;
    uint8_t SerialPoll();
    // True once when the summary of STB and SRE rises: the instrument then
    // asks for service.
    bool TakeServiceRequest();
    // Re-evaluates the request for service after the output queue changed.
    void Update();
    void RequestService() { rqs_ = true; pendingSrq_ = true; }
    void Trigger() { ++triggers_; }

    const std::string& Received() const { return received_; }
    // The line settings the instrument needs; none: it hears any.
    const std::optional<SerialSettings>& SerialNeeded() const { return def_.serial; }

    // Scripting from tests.
    // A null answer: the line is a command, accepted silently.
    void SetAnswer(const std::string& line, SharedAnswer answer) { fixed_[line] = std::move(answer); }
    void QueueAnswer(const std::string& line, SharedAnswer answer) { queued_[line].push_back(std::move(answer)); }
    void SetCallback(const std::string& line, AnswerCallback cb) { callbacks_[line] = std::move(cb); }
    void SetSilent(bool silent) { silent_ = silent; }
    bool Silent() const { return silent_; }
    StatusByteScript& PollScript() { return pollScript_; }

private:
    enum : uint8_t { kEsrOpc = 0x01, kEsrQye = 0x04, kEsrDde = 0x08, kEsrExe = 0x10, kEsrCme = 0x20 };

    void Line(const std::string& line, std::vector<Reply>& replies);
    bool Scripted(const std::string& line, std::vector<Reply>& replies);
    bool Common(const std::string& unit, std::string& text, bool& answered);
    void PushError(int code, const char* text);

    // The definition without its commands, which are kept in commands_.
    InstrumentDefinition def_;
    std::map<std::string, SharedAnswer> commands_;
    std::map<std::string, SharedAnswer> fixed_;
    std::map<std::string, std::deque<SharedAnswer>> queued_;
    std::map<std::string, AnswerCallback> callbacks_;
    bool silent_ = false;

    std::string input_;
    std::string received_;
    std::deque<Message> output_;
    std::deque<std::string> errors_;
    uint8_t esr_ = 0, ese_ = 0, sre_ = 0;
    bool rqs_ = false;
    bool summary_ = false;
    bool pendingSrq_ = false;
    uint32_t triggers_ = 0;
    StatusByteScript pollScript_;
};

} // namespace Visa
