// The renames of this test program while a watch lives. The program's own
// rename() stands in front of the C library's (tests/support/rename_watch.cpp,
// linked into the programs that watch) and notes, before it renames, whether
// the file was held locked (flock) by some open file: a save's temporary must
// be until it has taken the saved file's place.
#pragma once

#include <string>
#include <vector>

namespace TestSupport {

struct SeenRename {
    std::string from;
    std::string to;
    bool fromLocked;
};

class RenameWatch {
public:
    RenameWatch();
    ~RenameWatch();
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    std::vector<SeenRename> Seen() const;
};

} // namespace TestSupport
