// Test and set-up API of the simulated VISA backend: load a bench, script
// answers, inject failures, scale time, read the call journal and what each
// instrument received, raise service requests and triggers.
//
// Typical test:
//   Visa::SimBench::Reset();
//   Visa::SimBench::LoadText(R"({"resources":[{"descriptor":"GPIB0::5::INSTR",
//                                "instrument":{"identity":"ACME,X1,1,1.0"}}]})");
//   Visa::SimBench::SetTimeScale(0.001);   // a 2000 ms time-out lasts 2 ms
//   ... viOpenDefaultRM / viOpen / viWrite / viRead ...
//   EXPECT_EQ("*IDN?\n", Visa::SimBench::Received("GPIB0::5::INSTR"));
#pragma once

#include "platform/visa/sim/BenchDefinition.h"
#include "platform/visa/sim/SimControl.h"

#include <optional>
#include <string>
#include <vector>

namespace Visa {

class SimBench {
public:
    static void Reset();
    static void Load(const BenchDefinition& bench);
    // Payload files named by the text are looked up in baseDirectory.
    static bool LoadText(const std::string& json, std::string* error = nullptr,
                         const std::string& baseDirectory = std::string());
    static bool LoadFile(const std::string& path, std::string* error = nullptr);

    static void SetTimeScale(double scale);
    static double TimeScale();

    // Scripted answers take precedence over the bench, in this order:
    // callback, queued answers (each used once), fixed answer.
    static bool SetAnswer(const std::string& descriptor, const std::string& line, const Answer& answer);
    // The line is accepted and answers nothing.
    static bool SetNoAnswer(const std::string& descriptor, const std::string& line);
    static bool QueueAnswer(const std::string& descriptor, const std::string& line, const Answer& answer);
    static bool SetAnswerCallback(const std::string& descriptor, const std::string& line, AnswerCallback callback);

    // Failure injection.
    static bool SetSilent(const std::string& descriptor, bool silent);
    // A negative status makes viOpen fail, a positive one is returned by a
    // successful open; delayMs longer than the open time-out gives VI_ERROR_TMO.
    static bool SetOpenBehaviour(const std::string& descriptor, int32_t status, uint32_t delayMs = 0);

    static bool RaiseServiceRequest(const std::string& descriptor);
    static bool RaiseTrigger(const std::string& descriptor, int16_t triggerId);

    // Polling: the status bytes the next serial polls (viReadSTB) of the
    // instrument read, one per poll, in order, instead of its status model;
    // once used up, the last byte again (repeatLast) or the status model.
    // Replaces an earlier script; an empty one ends it.
    static bool ScriptStatusBytes(const std::string& descriptor, const std::vector<uint8_t>& bytes,
                                  bool repeatLast = false);
    // Scripted bytes not yet polled; a repeated last byte is never used up.
    static size_t ScriptedStatusBytesLeft(const std::string& descriptor);

    static std::vector<JournalEntry> Journal();
    // Only the calls of one function ("viRead").
    static std::vector<JournalEntry> Journal(const std::string& function);
    static void ClearJournal();
    static std::string Received(const std::string& descriptor);
    // What the instrument received, split at line feeds (the line feeds dropped).
    static std::vector<std::string> ReceivedLines(const std::string& descriptor);
    static size_t OpenObjectCount();
    static size_t PendingReadCount();

    // Directs this API to another simulator (one inside a loaded VISA library
    // built from this code); nullptr goes back to this process' simulator.
    static void RouteTo(SimControl* control);
};

} // namespace Visa
