#pragma once
// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes. Tests build disc and flash folders in it.

#include <filesystem>
#include <string>
#include <string_view>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::string String() const { return path.string(); }

    // Writes a file below the folder (relative path, '/' separated), creating
    // its parent folders; returns its full path.
    std::filesystem::path Write(std::string_view relative, std::string_view contents) const;
    // The contents of a file below the folder; empty if it cannot be read.
    std::string Read(std::string_view relative) const;

private:
    std::filesystem::path path;
};
