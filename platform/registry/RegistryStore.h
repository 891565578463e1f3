// One registry root kept in one file. Not locked itself: the calls of
// RegistryApi hold one process-wide lock around every use.
#pragma once

#include "platform/registry/RegistryApi.h"
#include "platform/registry/RegistryNode.h"

#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace Platform {

class RegistryStore {
public:
    explicit RegistryStore(std::string rootName);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::string& RootName() const { return rootName_; }
    const std::string& FilePath() const { return filePath_; }

    // Points the store at <folder>/<root name>.reg. A private store gets
    // folder mode 0700 and file mode 0600, a shared one 0755 and 0644.
    // Whatever was read before is forgotten; the next Refresh reads the file.
    void SetLocation(const std::string& folder, bool privateFile);

    // Reads the file again when it changed since this process last read or
    // wrote it. Returns the tree it replaced, or null when nothing changed.
    std::shared_ptr<RegistryNode> Refresh();
    const std::shared_ptr<RegistryNode>& Root() const { return root_; }

    // True when the file exists but could not be read or parsed: the tree is
    // then empty and the file must not be overwritten.
    bool Unreadable() const { return unreadable_; }
    // Whether this process may create or replace the file.
    bool CanWrite() const;

    // Cross-process advisory lock held from before the Refresh that precedes
    // a change until after its Commit.
    RegStatus LockForChange();
    void UnlockAfterChange();

    // Replaces the file by the tree: temporary file in the same folder,
    // flush, rename. The temporaries of commits killed part-way go first.
    // On failure the file keeps its old content, the failure is reported on
    // stderr and the next Refresh reads the file back.
    RegStatus Commit();

    static void FailWritesForTest(bool fail);

private:
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0;
        bool operator==(const Stamp& other) const;
    };

    static Stamp StampOf(const struct stat& info);
    void Load();
    bool MakeFolder() const;

    std::string rootName_;
    std::string folder_;
    std::string filePath_;
    bool privateFile_ = true;
    std::shared_ptr<RegistryNode> root_;
    bool loaded_ = false;
    bool unreadable_ = false;
    Stamp stamp_;
    int lockFd_ = -1;
};

} // namespace Platform
