#include "app/ApplicationSettings.h"

#include "settings/IniSetting.h"

ApplicationSettings::ApplicationSettings() : Tolvex::IniSaver(Tolvex::DefaultSettingsFileName(), true, true)
{
    Add(Tolvex::IniSetting<unsigned int, int>(std::string(), "Mask", &mask, 5));
    Add(Tolvex::IniSetting<std::string, const char*>(std::string(), "Host", &host, ""));
    Load();
}

ApplicationSettings::~ApplicationSettings()
{
    // The bound fields are gone by the time the base writes its content, so
    // their last values go into the file here.
    Save();
}
