/*
 * Makes a uniquely named folder, reads and writes files below it, and deletes the tree at the end.
 */
#include "tests/Support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zav-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure path
    // stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr)
        path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path.empty())
        std::filesystem::remove_all(path, ec);
}

std::filesystem::path TempFolder::Write(std::string_view relative, std::string_view contents) const
{
    const std::filesystem::path file = path / relative;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return file;
}

std::string TempFolder::Read(std::string_view relative) const
{
    std::ifstream in(path / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
