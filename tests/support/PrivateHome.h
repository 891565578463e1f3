// A home of the test program's own for the whole run. Nothing a test does
// may reach the user's files: Qt keeps its file-dialog history under the
// configuration folder, the registry stand-in and the VISA layer keep theirs
// there too. HOME and the XDG folders Qt reads point into a fresh temporary
// folder (under TMPDIR when set), removed with everything in it at the end.
//
// A death test's child started anew (gtest's "threadsafe" style) inherits
// the parent's folders and makes none of its own: it ends without unwinding
// main, and its folder would stay behind.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace TestSupport {

class PrivateHome {
public:
    PrivateHome(int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) {
                inherited_ = true;
                return;
            }
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vo-home-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror(("cannot create a home for the tests: " + pattern).c_str());
            return;
        }
        root_ = name.data();
        const std::string home = root_ + "/home";
        const std::pair<const char*, std::string> folders[] = {
            {"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_STATE_HOME", home + "/.local/state"},
            {"XDG_CACHE_HOME", home + "/.cache"},
            {"XDG_RUNTIME_DIR", root_ + "/runtime"},
        };
        std::error_code error;
        for (const auto& [variable, folder] : folders) {
            std::filesystem::create_directories(folder, error);
            if (error || ::setenv(variable, folder.c_str(), 1) != 0) {
                std::fprintf(stderr, "cannot give the tests their own %s: %s\n", variable, folder.c_str());
                Remove();
                return;
            }
        }
        // Qt refuses a runtime folder that others may enter.
        std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all, error);
        ready_ = !error;
    }

    ~PrivateHome() { Remove(); }

    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // False when the folders could not be made: the program must not run its
    // tests then, or they would reach the user's files. A death test's child
    // runs in its parent's folders.
    bool Ready() const { return ready_ || inherited_; }

private:
    void Remove()
    {
        if (root_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        root_.clear();
    }

    std::string root_;
    bool ready_ = false;
    bool inherited_ = false;
};

} // namespace TestSupport
