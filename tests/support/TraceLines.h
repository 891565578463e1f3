// Collects what the diagnostic trace writes while the object lives, with the
// threshold raised so that the settings' level-5 lines pass too.
#pragma once

#include "foundation/diagnostics/Trace.h"
#include "platform/os/Os.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class TraceLines {
public:
    TraceLines() : level_(Tolvex::GlobalTraceLevel())
    {
        Tolvex::SetGlobalTraceLevel(5);
        previous_ = Platform::SetDebugSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        });
    }
    ~TraceLines()
    {
        Platform::SetDebugSink(previous_);
        Tolvex::SetGlobalTraceLevel(static_cast<int>(level_));
    }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

    // The lines that contain the text, in the order written.
    std::vector<std::string> Containing(const std::string& part)
    {
        std::vector<std::string> found;
        for (std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                found.push_back(std::move(line));
        return found;
    }

    int Count(const std::string& part) { return static_cast<int>(Containing(part).size()); }

private:
    std::uint32_t level_;
    std::mutex lock_;
    std::vector<std::string> lines_;
    Platform::DebugSink previous_;
};

} // namespace TestSupport
