// File-backed stand-in for the Windows registry calls the registry wrapper
// uses. Same meaning and status codes as the Win32 functions of the same
// names; each root lives in one REGEDIT4 text file (see RegFileFormat).
//
// Handles are plain numbers; the three predefined roots are constants and
// closing them does nothing. Every call is thread-safe; changes are written
// to disk at once (temporary file + rename under an advisory lock), and a
// file changed by another process is read again before the next call uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

using RegHandle = std::uint64_t; // 0 is the null handle
using RegStatus = std::int32_t;
using RegAccess = std::uint32_t;
using RegValueType = std::uint32_t;

constexpr RegHandle HKEY_CLASSES_ROOT = 0x80000000u;
constexpr RegHandle HKEY_CURRENT_USER = 0x80000001u;
constexpr RegHandle HKEY_LOCAL_MACHINE = 0x80000002u;

constexpr RegStatus ERROR_SUCCESS = 0;
constexpr RegStatus ERROR_FILE_NOT_FOUND = 2;
constexpr RegStatus ERROR_ACCESS_DENIED = 5;
constexpr RegStatus ERROR_INVALID_HANDLE = 6;
constexpr RegStatus ERROR_WRITE_FAULT = 29;
constexpr RegStatus ERROR_INVALID_PARAMETER = 87;
constexpr RegStatus ERROR_MORE_DATA = 234;
constexpr RegStatus ERROR_NO_MORE_ITEMS = 259;
constexpr RegStatus ERROR_REGISTRY_CORRUPT = 1015;
constexpr RegStatus ERROR_KEY_DELETED = 1018;

constexpr RegAccess KEY_QUERY_VALUE = 0x0001;
constexpr RegAccess KEY_SET_VALUE = 0x0002;
constexpr RegAccess KEY_CREATE_SUB_KEY = 0x0004;
constexpr RegAccess KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr RegAccess KEY_READ = 0x20019;
constexpr RegAccess KEY_WRITE = 0x20006;
constexpr RegAccess KEY_ALL_ACCESS = 0xF003F;

constexpr RegValueType REG_NONE = 0;
constexpr RegValueType REG_SZ = 1;
constexpr RegValueType REG_EXPAND_SZ = 2;
constexpr RegValueType REG_BINARY = 3;
constexpr RegValueType REG_DWORD = 4;
constexpr RegValueType REG_MULTI_SZ = 7;
constexpr RegValueType REG_QWORD = 11;

constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Longest key name and value name, in characters without the NUL.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// Sub-key paths are backslash-separated; a null or empty sub-key means the
// key itself. Key and value names compare case-insensitively (ASCII) and keep
// the spelling under which they were created.

RegStatus RegOpenKeyExA(RegHandle parent, const char* subKey, std::uint32_t options, RegAccess access,
                        RegHandle* result);
// Creates missing keys along the path; the parent handle must be writable.
// className and security are accepted for shape only and ignored.
RegStatus RegCreateKeyExA(RegHandle parent, const char* subKey, std::uint32_t reserved, const char* className,
                          std::uint32_t options, RegAccess access, const void* security, RegHandle* result,
                          std::uint32_t* disposition);
RegStatus RegSetValueExA(RegHandle key, const char* valueName, std::uint32_t reserved, RegValueType type,
                         const std::uint8_t* data, std::uint32_t size);
// With data null: reports type and size. With too small a buffer: size is set
// to the length needed and ERROR_MORE_DATA is returned.
RegStatus RegQueryValueExA(RegHandle key, const char* valueName, std::uint32_t* reserved, RegValueType* type,
                           std::uint8_t* data, std::uint32_t* size);
// Any of the out-parameters may be null. Lengths are in characters without NUL.
RegStatus RegQueryInfoKeyA(RegHandle key, std::uint32_t* subKeyCount, std::uint32_t* maxSubKeyLength,
                           std::uint32_t* valueCount, std::uint32_t* maxValueNameLength,
                           std::uint32_t* maxValueLength);
// nameLength: in, the buffer size in characters including the NUL; out, the
// name's length without it. Sub-keys come in case-insensitive order.
RegStatus RegEnumKeyExA(RegHandle key, std::uint32_t index, char* name, std::uint32_t* nameLength);
// As RegEnumKeyExA for the name; type, data and dataLength as in
// RegQueryValueExA. Values come in creation order.
RegStatus RegEnumValueA(RegHandle key, std::uint32_t index, char* name, std::uint32_t* nameLength,
                        RegValueType* type, std::uint8_t* data, std::uint32_t* dataLength);
// Deletes a key that has no sub-keys; the handle must be writable.
RegStatus RegDeleteKeyA(RegHandle key, const char* subKey);
RegStatus RegDeleteValueA(RegHandle key, const char* valueName);
RegStatus RegFlushKey(RegHandle key);
RegStatus RegCloseKey(RegHandle key);
// Stand-in for DuplicateHandle on a key: always a new, independent handle to
// the same key with the same access, also for a predefined root.
RegStatus RegDuplicateKey(RegHandle key, RegHandle* result);

// The folder that holds the three root files, for tests: every root's file
// becomes <folder>/<root name>.reg. An empty text restores the default
// locations (the current user's under tolvex/registry in the user's
// configuration folder, Platform::UserConfigFolder, asked again at this
// call; the other two under /etc/tolvex/registry). Returns the previous
// override. Open handles follow their keys into the new files where those
// keys exist.
std::string SetRegistryFolder(const std::string& folder);
// The file that holds a predefined root; empty for any other handle.
std::string RegistryFilePath(RegHandle root);
// Test hook: while set, every file rewrite fails halfway, as a full disk would.
void SetRegistryWriteFailureForTest(bool fail);
// Test hook: how many sub-keys RegEnumKeyExA has stepped over on the calling
// thread so far; an enumeration that walked from the first sub-key at each
// index would show as a count that grows with the square of the sub-keys.
std::uint64_t SubKeyEnumerationStepsForTest();

} // namespace Platform
