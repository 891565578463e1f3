// A fresh folder under the system's temporary folder (TMPDIR when set),
// removed with everything in it when the object goes. A process that exits
// inside a test (an exit death test's child) never ends the objects still
// alive: it removes their folders when it exits.
#pragma once

#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace TestSupport {

class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vo-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = name.data();
        Live().Add(path_);
    }
    ~TempFolder()
    {
        Live().Remove(path_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes as they are into the named file of the folder; its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = File(name);
        WriteFile(file, bytes);
        return file;
    }

private:
    // The folders of the objects alive, each with the process that made it:
    // a child forked by a death test shares its parent's, and must leave them.
    class LiveFolders {
    public:
        void Add(const std::string& path)
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!atExit_)
                atExit_ = std::atexit([] { Live().RemoveAll(); }) == 0;
            folders_.emplace_back(::getpid(), path);
        }
        void Remove(const std::string& path)
        {
            std::lock_guard<std::mutex> guard(lock_);
            folders_.erase(std::remove(folders_.begin(), folders_.end(), std::make_pair(::getpid(), path)),
                           folders_.end());
        }
        void RemoveAll()
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const auto& [maker, path] : folders_) {
                std::error_code ignored;
                if (maker == ::getpid())
                    std::filesystem::remove_all(path, ignored);
            }
            folders_.clear();
        }

    private:
        std::mutex lock_;
        bool atExit_ = false;
        std::vector<std::pair<pid_t, std::string>> folders_;
    };

    // Never destroyed: the exit handler may run after the static objects' ends.
    static LiveFolders& Live()
    {
        static LiveFolders* const live = new LiveFolders;
        return *live;
    }

    std::string path_;
};

} // namespace TestSupport
