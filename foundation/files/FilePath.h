// A path held as a Poco::Path, with the operations the framework needs as
// text in, text out. Paths follow the rules of the platform's native form: on
// Linux a directory text ends with '/', a text without one names a file.
// Exceptions of Poco::Path (a text that is not a valid path) propagate.
#pragma once

#include <memory>
#include <string>

namespace Poco {
class Path;
}

namespace Tolvex {

class FilePath {
public:
    FilePath(); // an empty relative path
    explicit FilePath(const std::string& text);
    ~FilePath();

    FilePath(const FilePath&) = delete;
    FilePath& operator=(const FilePath&) = delete;

    void Assign(const std::string& text);
    std::string ToString() const;

    std::string FileName() const;
    void SetFileName(const std::string& name);
    std::string Extension() const; // without the dot
    void SetExtension(const std::string& extension);
    // "." followed by the extension; a lone "." when there is none.
    std::string DottedExtension() const;
    // Accepts the extension with or without its leading dot.
    void SetDottedExtension(const std::string& extension);
    void SetDevice(const std::string& device);

    // The root of the path as a directory text ("/" for an absolute path);
    // empty for a relative path without a device.
    std::string Root() const;
    // The directory names alone, as a relative directory text:
    // /data/images/shot.png gives data/images/.
    std::string Directory() const;
    // Takes the directories (and whether the path is absolute) from the text
    // and keeps the node, the device and the file name. A last name in the
    // text without a trailing separator is a file name and is not kept.
    void SetDirectory(const std::string& text);
    // Drops the file name or, for a directory path, the last directory, and
    // returns the new text.
    std::string ToParent();
    // true: a file name becomes the last directory (a separator is appended).
    // false: the last directory becomes the file name.
    void SetDirectoryForm(bool asDirectory);
    bool IsDirectory() const; // no file-name part

private:
    std::unique_ptr<Poco::Path> path_;
};

} // namespace Tolvex
