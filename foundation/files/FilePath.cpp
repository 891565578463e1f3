/*
 * Keeps one path in parsed form and reads or edits it part by part. Setters change the held path
 * in place, while getters build new text, so text taken earlier does not follow later changes.
 * Whether a path counts as a directory depends on its having no file name, not on what is on disk.
 */
#include "foundation/files/FilePath.h"

#include <Poco/Path.h>

namespace Tolvex {

FilePath::FilePath() : path_(std::make_unique<Poco::Path>()) {}

FilePath::FilePath(const std::string& text) : path_(std::make_unique<Poco::Path>(text))
{
    path_->assign(text);
}

// Defined here because the header only declares Poco::Path, and the unique_ptr needs the complete
// type to delete it.
FilePath::~FilePath() = default;

void FilePath::Assign(const std::string& text)
{
    path_->assign(text);
}

std::string FilePath::ToString() const
{
    return path_->toString();
}

std::string FilePath::FileName() const
{
    return path_->getFileName();
}

void FilePath::SetFileName(const std::string& name)
{
    path_->setFileName(name);
}

std::string FilePath::Extension() const
{
    return path_->getExtension();
}

void FilePath::SetExtension(const std::string& extension)
{
    path_->setExtension(extension);
}

std::string FilePath::DottedExtension() const
{
    return "." + path_->getExtension();
}

void FilePath::SetDottedExtension(const std::string& extension)
{
    if (!extension.empty() && extension[0] == '.')
        path_->setExtension(extension.substr(1));
    else
        path_->setExtension(extension);
}

void FilePath::SetDevice(const std::string& device)
{
    path_->setDevice(device);
}

std::string FilePath::Root() const
{
    Poco::Path root(path_->isAbsolute());
    root.setNode(path_->getNode());
    root.setDevice(path_->getDevice());
    root.makeDirectory();
    return root.toString();
}

std::string FilePath::Directory() const
{
    Poco::Path directory(false);
    for (int i = 0; i < path_->depth(); ++i)
        directory.pushDirectory(path_->directory(i));
    return directory.toString();
}

void FilePath::SetDirectory(const std::string& text)
{
    // Parsed into a separate path, so a text that throws leaves the old one unchanged. With
    // /data/shot.png held, the text /new/old gives /new/shot.png.
    Poco::Path path(text);
    path.setNode(path_->getNode());
    path.setDevice(path_->getDevice());
    path.setFileName(path_->getFileName());
    *path_ = path;
}

std::string FilePath::ToParent()
{
    path_->makeParent();
    return path_->toString();
}

void FilePath::SetDirectoryForm(bool asDirectory)
{
    const std::string text = ToString();
    // An empty path has no file name and counts as a directory, so without this return size() - 1
    // below would wrap around.
    if (text.empty())
        return;
    if (asDirectory && !IsDirectory())
        path_->assign(text + Poco::Path::separator());
    else if (!asDirectory && IsDirectory())
        path_->assign(text.substr(0, text.size() - 1));
}

bool FilePath::IsDirectory() const
{
    return path_->isDirectory();
}

} // namespace Tolvex
