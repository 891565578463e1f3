// Shared set-up of the benchmark programs.
#pragma once

#include "platform/visa/VisaLayer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

} // namespace BenchSupport
