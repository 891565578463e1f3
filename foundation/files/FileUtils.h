// Small file-system helpers. Failures are reported through the results
// (false, 0, -1, an empty text), never through exceptions, except where noted.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvex {

char WindowsPathSeparator(); // '\\', for texts that come from Windows tools
char PathSeparator();        // '/', ends directory texts

// True when a file or a directory of that name exists.
bool FileExists(const std::string& path);
bool FileExists(const char* path);

// Size of a regular file in bytes; 0 for a missing path, anything that is not
// a regular file (a directory, a device) or a file that can't be read.
std::uint64_t FileSize(const std::string& path);
std::uint64_t FileSize(const char* path);

// 0 on success, -1 on failure.
int ChangeDirectory(const std::string& path);
// The working directory; empty when it can't be read (for example deleted).
std::string CurrentDirectory();

// Replaces each of \ / : ? " < > | by '_' so the text can serve as a file name.
std::string SanitizeFileName(const std::string& text);

// Removes the file when it exists; a directory only when it is empty. The
// Poco::FileException of a failed removal propagates.
void RemoveFile(const std::string& path);

// Replaces the file's content through a temporary file of a name no other
// writer uses, in the same folder, and a rename, so a crash or a full disk
// never leaves a half-written file and the old content stays until the new
// one is complete. Symbolic links are followed: the file they point to gets
// the content (and is created when missing), the links stay. The new file
// takes the old one's permission bits, owner and group.
// The file is rewritten in place instead, and the trace says so, when no
// temporary file can be made beside it (a folder that is not writable), when
// it has further hard links, or when a new file could not keep its owner and
// group: those would otherwise break. Space is reserved before such a
// rewrite where the file system allows it.
// Every save first removes the temporary files that saves of the same file
// left when they were killed part-way (Platform::RemoveAbandonedSaveTemporaries).
// False when the file can't be written (after a failed replace the old
// content is untouched).
bool WriteFileAtomically(const std::string& path, const std::string& content);

// Test hook: while set, WriteFileAtomically can make no temporary file, as in
// a folder that is not writable.
void FailTemporaryFilesForTest(bool fail);

} // namespace Tolvex
