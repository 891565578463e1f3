// Control of a simulated bench: what tests and the layer's set-up do besides
// the VISA calls. An abstract interface so that a bench living in another
// copy of the simulator (the shared library of the forwarding tests) is
// driven the same way.
#pragma once

#include "platform/visa/sim/BenchDefinition.h"
#include "platform/visa/sim/SimInstrument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Visa {

// One VISA call as the simulated backend saw it.
struct JournalEntry {
    std::string function;  // "viWrite"
    uint32_t object = 0;   // session, find list or resource manager the call addressed
    std::string arguments; // inputs and, after "->", what the call gave back
    int32_t status = 0;
    uint32_t thread = 0;   // kernel thread id of the caller
};

class SimControl {
public:
    virtual ~SimControl() = default;

    // Closes every object (handles are still never reused), empties the bench,
    // the journal and every script, and sets the time scale back to 1.
    virtual void Reset() = 0;
    virtual void Load(const BenchDefinition& bench) = 0;
    virtual bool LoadText(const std::string& json, const std::string& baseDirectory, std::string& error) = 0;
    virtual bool LoadFile(const std::string& path, std::string& error) = 0;

    // Every simulated duration (I/O and open time-outs, delays) is multiplied
    // by the scale: 0.001 makes a 20000 ms time-out last 20 ms.
    virtual void SetTimeScale(double scale) = 0;
    virtual double TimeScale() const = 0;

    // Descriptors may carry a "visa://host/" prefix for a remote bench.
    // Each returns false when the descriptor names no resource with an instrument.
    virtual bool SetAnswer(const std::string& descriptor, const std::string& line,
                           const std::optional<Answer>& answer) = 0;
    virtual bool QueueAnswer(const std::string& descriptor, const std::string& line, const Answer& answer) = 0;
    virtual bool SetAnswerCallback(const std::string& descriptor, const std::string& line, AnswerCallback callback) = 0;
    virtual bool SetSilent(const std::string& descriptor, bool silent) = 0;
    virtual bool SetOpenBehaviour(const std::string& descriptor, int32_t status, uint32_t delayMs) = 0;
    virtual bool RaiseServiceRequest(const std::string& descriptor) = 0;
    virtual bool RaiseTrigger(const std::string& descriptor, int16_t triggerId) = 0;

    // Polling: the status bytes the instrument's next serial polls read, one
    // per poll, in order; afterwards the last one again (repeatLast) or the
    // status model. The request-service latch is cleared by each poll as ever.
    virtual bool ScriptStatusBytes(const std::string& descriptor, const std::vector<uint8_t>& bytes,
                                   bool repeatLast) = 0;
    // Scripted bytes not yet polled (a repeated last byte stays); 0 for an
    // unknown descriptor.
    virtual size_t ScriptedStatusBytesLeft(const std::string& descriptor) const = 0;

    virtual std::vector<JournalEntry> Journal() const = 0;
    virtual void ClearJournal() = 0;
    virtual std::string Received(const std::string& descriptor) const = 0;
    // Resource managers, sessions, find lists and event contexts still open.
    virtual size_t OpenObjectCount() const = 0;
    // viRead calls in progress (waiting for data or about to return).
    virtual size_t PendingReadCount() const = 0;
};

} // namespace Visa
