#pragma once
// The host folder that stands for the disc: resolves disc paths to entry
// numbers and host paths, caching folder listings and lookups (the disc does
// not change during a run). Refuses every path whose real location, after
// symbolic links, lies outside the folder. Thread-safe. The caches are the
// drive's, in host memory: a lookup leaves nothing in the game's heaps.

#include "Console/DVD/DiscPath.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class DiscFolder
{
public:
    void SetRoot(const std::string& folder); // also clears every cache
    void ClearCaches();
    bool HasRoot() const;

    int32_t FindEntry(const char* path); // -1 if none or refused
    bool IsDirectory(int32_t entrynum);
    // Host path of a file entry; false for folders and unknown numbers.
    bool FilePath(int32_t entrynum, std::filesystem::path& out);

private:
    class Listings : public DiscDirectorySource
    {
    public:
        explicit Listings(DiscFolder& folder) : folder(folder) {}
        const DiscListing* List(const std::string& dir) override;

    private:
        DiscFolder& folder;
    };

    struct Entry
    {
        DiscName path; // real path below the root, '/' separated
        bool isDirectory = false;
    };

    struct NameHash
    {
        size_t operator()(const DiscName& name) const { return std::hash<std::string_view>()(name); }
    };
    template <class Value>
    using NameMap = std::unordered_map<DiscName, Value, NameHash, std::equal_to<DiscName>,
                                       HostAllocator<std::pair<const DiscName, Value>>>;

    void ClearCachesLocked();
    bool InsideRoot(const std::filesystem::path& hostPath) const;
    int32_t EntryFor(const std::string& path, bool isDirectory);

    mutable std::mutex mutex;
    bool hasRoot = false;
    std::filesystem::path root;
    std::filesystem::path canonicalRoot;
    NameMap<std::optional<DiscListing>> listings;
    NameMap<int32_t> lookups; // path as asked -> entry or -1
    std::vector<Entry, HostAllocator<Entry>> entries;
    NameMap<int32_t> entryByPath;
};
