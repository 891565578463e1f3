// Shared set-up of the benchmark programs.
#pragma once

#include "platform/visa/VisaLayer.h"
#include "platform/visa/visa.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace BenchSupport {

// Pins the process to the simulated backend whatever the user's own VISA
// configuration says; the backend is chosen at the first VISA call.
inline bool UseSimulatedBackend()
{
    char folder[] = "/tmp/visa-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return false;
    const std::string config = std::string(folder) + "/visa.json";
    std::ofstream(config) << "{ \"backend\": \"simulated\" }\n";
    ::setenv("TOLVEX_VISA_CONFIG", config.c_str(), 1);
    const bool simulated = Visa::ActiveBackendKind() == Visa::BackendKind::Simulated;
    std::remove(config.c_str());
    ::rmdir(folder);
    return simulated;
}

// CPU time of the whole process (every thread) in microseconds.
inline double ProcessCpuMicroseconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The floor every benchmark compares with: one session opened directly, each
// line written with one viWrite on the calling thread and each answer read
// there with viRead until a read ends otherwise than at a termination
// character or a full buffer.
class BareSession {
public:
    BareSession(const char* descriptor, std::size_t bufferSize) : buffer_(bufferSize)
    {
        viOpenDefaultRM(&manager_);
        viOpen(manager_, descriptor, VI_NULL, 500, &session_);
        viSetAttribute(session_, VI_ATTR_TMO_VALUE, 5000);
    }
    ~BareSession() { viClose(manager_); }
    BareSession(const BareSession&) = delete;
    BareSession& operator=(const BareSession&) = delete;

    bool IsOpen() const { return session_ != VI_NULL; }

    void Write(const std::string& command)
    {
        const std::string line = command + "\n";
        ViUInt32 count = 0;
        viWrite(session_, reinterpret_cast<ViConstBuf>(line.data()), static_cast<ViUInt32>(line.size()), &count);
    }

    // The answer as read, its line feed included.
    std::string Query(const std::string& command)
    {
        Write(command);
        std::string answer;
        ViStatus status = VI_SUCCESS;
        do {
            ViUInt32 count = 0;
            status = viRead(session_, buffer_.data(), static_cast<ViUInt32>(buffer_.size()), &count);
            answer.append(reinterpret_cast<const char*>(buffer_.data()), count);
        } while (status == VI_SUCCESS_TERM_CHAR || status == VI_SUCCESS_MAX_CNT);
        return answer;
    }

    ViSession Session() const { return session_; }

private:
    ViSession manager_ = VI_NULL;
    ViSession session_ = VI_NULL;
    std::vector<unsigned char> buffer_;
};

} // namespace BenchSupport
