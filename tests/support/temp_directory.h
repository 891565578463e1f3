// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
#pragma once

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

class TempDirectory {
public:
    TempDirectory() : path_(Poco::TemporaryFile::tempName())
    {
        Poco::File(path_).createDirectories();
    }
    ~TempDirectory()
    {
        try {
            Poco::File(path_).remove(true);
        } catch (...) {
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes as they are.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string file = File(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        return file;
    }

    static std::string Read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

} // namespace TestSupport
