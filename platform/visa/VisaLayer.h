// The backend that serves this process, chosen once from the configuration
// on first use: a VISA library to forward to, or the simulated bench.
#pragma once

#include "platform/visa/VisaBackend.h"
#include "platform/visa/VisaConfig.h"

#include <string>
#include <vector>

namespace Visa {

enum class BackendKind { Simulated, Forwarding };

struct BackendChoice {
    BackendKind kind = BackendKind::Simulated;
    std::string library;               // forwarding: the library to load
    std::string bench;                 // simulated: the bench file, empty for an empty bench
    std::vector<std::string> messages; // faults to report on stderr, one line each
};

// What a configuration asks for; installedLibrary is what the search found
// (empty: none). Loading the library or the bench can still fail afterwards.
BackendChoice ChooseBackend(const VisaConfig& config, bool configOk, const std::string& configError,
                            const std::string& installedLibrary);

Backend& ActiveBackend();
BackendKind ActiveBackendKind();

} // namespace Visa
