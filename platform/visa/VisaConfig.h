// The layer's own configuration, read once per process like a vendor VISA
// library reads its own: the file named by TOLVEX_VISA_CONFIG, else
// tolvex/visa.json in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config; see Platform::UserConfigFolder).
//   { "backend": "auto" | "library" | "simulated",
//     "libraryPath": "/path/to/libvisa.so",   (for "library")
//     "bench": "bench.json" }                  (relative to the config file)
#pragma once

#include <string>

namespace Visa {

struct VisaConfig {
    enum class Backend { Auto, Library, Simulated };
    Backend backend = Backend::Auto;
    std::string libraryPath;
    std::string benchPath; // resolved; empty: no bench
    std::string file;      // the file read; empty when there was none

    // The configuration file to read: TOLVEX_VISA_CONFIG when set, else the
    // one in the user's configuration folder; empty when neither can be named.
    static std::string DefaultPath();
    // A missing file is normal and gives the defaults. A file that can't be
    // read or parsed gives the defaults, false and one message naming the
    // file and the reason.
    static bool Load(const std::string& path, VisaConfig& config, std::string& error);
    // Load of DefaultPath, except that a file TOLVEX_VISA_CONFIG names is
    // meant to be there: its absence is a fault like a file that can't be
    // read. The default file stays optional.
    static bool LoadDefault(VisaConfig& config, std::string& error);
};

} // namespace Visa
