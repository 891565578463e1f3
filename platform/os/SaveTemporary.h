// Temporary files of saves that replace a file through a rename. Each is
// named <prefix><PID>_<N>: the prefix is the saved file's path followed by a
// marker, PID the writing process and N a number of that process's own. A
// save killed part-way leaves its temporary behind; the name tells the next
// save of the same file whose it was.
#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// Creates a new temporary file for a save, open for writing, with the
// permission bits given (before the umask). The file is locked (flock) until
// it is closed, so that a save in a process that can't see whether this one
// runs (another machine or PID namespace sharing the folder) leaves it alone;
// FinishSaveTemporary closes it. -1 when none can be made; errno tells why.
int CreateSaveTemporary(const std::string& prefix, unsigned mode, std::string& path);

// Ends a save begun with CreateSaveTemporary: renames the temporary over the
// target when written (its content complete and synced), else or when the
// rename fails removes it. Only then is fd closed: until the temporary has
// left its name, its lock keeps other saves from taking it for a killed
// save's. False when the temporary did not take the target's place; after a
// failed rename errno tells why.
bool FinishSaveTemporary(int fd, const std::string& temporary, const std::string& target, bool written);

// Removes what killed saves of the same file left: the regular files in the
// prefix's folder named <the prefix's last part><PID>_<N>, both numbers
// written as CreateSaveTemporary writes them, whose process no longer runs and
// that nobody holds locked. This process's own temporaries, other names,
// links, directories and other folders are never touched; a removal that
// fails is left for the next save. Returns how many were removed.
std::size_t RemoveAbandonedSaveTemporaries(const std::string& prefix);

} // namespace Platform
