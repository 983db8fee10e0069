// Fuzzes the disc path resolver: first the pure resolver against a disc held
// in memory, then the whole lookup against a small folder made once, beside a
// file outside it that no spelling may reach (directly, by "..", or through
// the symbolic link the folder holds).

#include "Console/DVD/DVD.h"
#include "Console/DVD/DiscPath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr uint32_t kSecretLength = 777; // only the file outside the disc is this long

class MemoryDisc : public DiscDirectorySource
{
public:
    MemoryDisc()
    {
        folders[""] = {{"Data", true}, {"data", false}, {"wii", true}};
        folders["Data"] = {{"ZAV_wii.dat", false}, {"levels", true}};
        folders["Data/levels"] = {{"L05.dat", false}, {"S05.dat", false}};
        folders["wii"] = {{"Sfx", true}};
        folders["wii/Sfx"] = {{"projects", true}};
        folders["wii/Sfx/projects"] = {{"ZAV_01.fev", false}};
    }

    const DiscListing* List(const std::string& dir) override
    {
        const auto found = folders.find(dir);
        return found == folders.end() ? nullptr : &found->second;
    }

    // Whether `path` names an entry exactly, and what it is.
    bool Names(const std::string& path, bool isDirectory) const
    {
        if (path.empty())
            return isDirectory;
        const size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const auto found = folders.find(parent);
        if (found == folders.end())
            return false;
        for (const DiscDirEntry& entry : found->second)
        {
            if (std::string_view(entry.name) == name)
                return entry.isDirectory == isDirectory;
        }
        return false;
    }

private:
    std::map<std::string, DiscListing> folders;
};

void WriteFile(const fs::path& path, size_t size)
{
    fs::create_directories(path.parent_path());
    if (std::FILE* fp = std::fopen(path.c_str(), "wb"))
    {
        for (size_t i = 0; i < size; ++i)
            std::fputc('x', fp);
        std::fclose(fp);
    }
}

// The folder for the whole-lookup half, made on the first input and removed
// when the fuzzer exits.
class HostDisc
{
public:
    HostDisc()
    {
        std::string pattern = (fs::temp_directory_path() / "zav-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        base = pattern;
        WriteFile(base / "secret.bin", kSecretLength);
        WriteFile(base / "disc" / "wii" / "Sfx" / "projects" / "ZAV_01.fev", 64);
        WriteFile(base / "disc" / "data" / "ZAV_wii.dat", 32);
        std::error_code ec;
        fs::create_directory_symlink(base, base / "disc" / "up", ec);
        fs::create_symlink(base / "secret.bin", base / "disc" / "secret-link.bin", ec);
        DVDSetRoot((base / "disc").c_str());
    }
    ~HostDisc()
    {
        std::error_code ec;
        if (!base.empty())
            fs::remove_all(base, ec);
    }
    bool Ready() const { return !base.empty(); }

private:
    fs::path base;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view path(reinterpret_cast<const char*>(data), size);

    static MemoryDisc disc;
    std::vector<std::string_view> parts;
    const bool split = SplitDiscPath(path, parts);
    for (const std::string_view part : parts)
    {
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos ||
            part.find('\\') != std::string_view::npos)
            std::abort();
    }
    std::string resolved;
    bool isDirectory = false;
    const DiscPathStatus status = ResolveDiscPath(path, disc, resolved, isDirectory);
    if ((status == DiscPathStatus::Refused) == split)
        std::abort();
    if (status == DiscPathStatus::Found && !disc.Names(resolved, isDirectory))
        std::abort();

    static const HostDisc hostDisc;
    if (hostDisc.Ready() && path.find('\0') == std::string_view::npos)
    {
        const std::string text(path);
        DVDFileInfo file;
        if (DVDOpen(text.c_str(), &file))
        {
            if (file.length == kSecretLength)
                std::abort(); // a path reached outside the disc
            DVDClose(&file);
        }
    }
    return 0;
}
