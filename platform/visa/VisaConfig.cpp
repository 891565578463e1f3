/*
 * Finds and reads the JSON settings that choose a VISA backend and its files. LoadDefault picks
 * the path and hands it to Load, which reads, parses and checks the text key by key into a local
 * object and copies it out only when everything holds. An absent file yields the defaults, unless
 * the environment variable named it. Errors start with the path.
 */
#include "platform/visa/VisaConfig.h"

#include "platform/os/Os.h"
#include "platform/visa/JsonText.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/Path.h>

#include <cstdlib>

namespace Visa {

namespace {

// The file TOLVEX_VISA_CONFIG names; empty when it names none.
std::string NamedPath()
{
    const char* env = std::getenv("TOLVEX_VISA_CONFIG");
    // An unset variable and an empty one both come back as empty, so either falls through to the
    // user's config folder.
    return env != nullptr ? env : "";
}

} // namespace

std::string VisaConfig::DefaultPath()
{
    const std::string named = NamedPath();
    if (!named.empty())
        return named;
    const std::string config = Platform::UserConfigFolder();
    return config.empty() ? std::string() : config + "/tolvex/visa.json";
}

bool VisaConfig::LoadDefault(VisaConfig& config, std::string& error)
{
    const std::string path = DefaultPath();
    if (!Load(path, config, error))
        return false;
    // Load accepts a missing file and leaves config.file empty. That is fine for the standard
    // place, but a file that was explicitly named has to exist.
    if (config.file.empty() && !NamedPath().empty()) {
        error = path + ": no such file";
        return false;
    }
    return true;
}

bool VisaConfig::Load(const std::string& path, VisaConfig& config, std::string& error)
{
    // Resets first, so after a failure or a missing file the caller holds defaults, not values
    // from an earlier load.
    config = VisaConfig();
    if (path.empty())
        return true;
    std::string text;
    std::string reason;
    switch (ReadWholeFile(path, text, reason)) {
    case FileRead::Read:
        break;
    case FileRead::Missing:
        return true;
    case FileRead::NotAFile:
    case FileRead::TooLarge:
        error = path + ": not a file";
        return false;
    case FileRead::Failed:
        error = path + ": can't be read: " + reason;
        return false;
    }
    Poco::Dynamic::Var root;
    try {
        root = ParseJson(text);
    } catch (const Poco::Exception& e) {
        error = path + ": " + LocateJsonSyntaxError(text) + ": JSON syntax error: " + e.message();
        return false;
    }
    if (root.type() != typeid(Poco::JSON::Object::Ptr)) {
        error = path + ": top level: expected an object";
        return false;
    }
    auto o = root.extract<Poco::JSON::Object::Ptr>();
    VisaConfig c;
    c.file = path;
    // Relative paths count from the config file's folder, not the working directory: with
    // /etc/tolvex/visa.json, "bench/a.json" becomes /etc/tolvex/bench/a.json.
    const std::string dir = Poco::Path(path).absolute().parent().toString();
    for (const auto& key : o->getNames()) {
        const auto v = o->get(key);
        if (key != "backend" && key != "libraryPath" && key != "bench") {
            error = path + ": " + key + ": unknown key";
            return false;
        }
        // Without this check convert would turn a number into text and accept it.
        if (!v.isString()) {
            error = path + ": " + key + ": expected a text";
            return false;
        }
        const std::string s = v.convert<std::string>();
        if (key == "backend") {
            if (s == "auto")
                c.backend = Backend::Auto;
            else if (s == "library")
                c.backend = Backend::Library;
            else if (s == "simulated")
                c.backend = Backend::Simulated;
            else {
                error = path + ": backend: expected \"auto\", \"library\" or \"simulated\", got \"" + s + "\"";
                return false;
            }
        } else if (key == "libraryPath") {
            // A bare file name is left to the dynamic loader's search.
            c.libraryPath = (s.find('/') != std::string::npos && Poco::Path(s).isRelative())
                                ? Poco::Path(dir).resolve(Poco::Path(s)).toString()
                                : s;
        } else if (!s.empty()) {
            // Unlike libraryPath, a bare file name is resolved too. An empty text leaves benchPath
            // at its default.
            c.benchPath = Poco::Path(s).isRelative() ? Poco::Path(dir).resolve(Poco::Path(s)).toString() : s;
        }
    }
    // Checked after the loop because the keys may come in either order.
    if (c.backend == Backend::Library && c.libraryPath.empty()) {
        error = path + ": backend \"library\" needs \"libraryPath\"";
        return false;
    }
    config = c;
    return true;
}

} // namespace Visa
