// The values the desktop application keeps from one run to the next, in
// "Settings.ini" beside the executable: the interface bit set a discovery
// searches ("Mask", default 5 = USB and GPIB) and the VISA server host it
// searches on ("Host", empty for the local PC). Read when constructed,
// written when destroyed.
#pragma once

#include "settings/IniSaver.h"

#include <string>

class ApplicationSettings : public Tolvex::IniSaver {
public:
    ApplicationSettings();
    ~ApplicationSettings() override;

    unsigned int mask{};
    std::string host;
};
