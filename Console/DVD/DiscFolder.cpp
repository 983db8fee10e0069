/*
 * Maps disc paths to entry numbers and back to host paths, with every public method under one
 * mutex. FindEntry asks the lookup cache first; on a miss ResolveDiscPath walks the folder
 * listings through the nested Listings adapter, InsideRoot checks where the result really lies,
 * and EntryFor gives it a number. The number is an index into the entries table, which IsDirectory
 * and FilePath read, so clearing the caches makes earlier numbers void. Helpers that run under the
 * mutex must not call a public method, which would lock it again.
 */
#include "Console/DVD/DiscFolder.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

// A game asks for a bounded set of names; the cap only keeps a misbehaving
// caller from growing the cache without end.
constexpr size_t kMaxCachedLookups = 1 << 16;

} // namespace

void DiscFolder::SetRoot(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mutex);
    root = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code ec;
    // Kept in canonical form for InsideRoot, which compares it with canonical paths, so a root
    // given through a link still matches.
    canonicalRoot = fs::weakly_canonical(fs::absolute(root, ec), ec);
    hasRoot = true;
    ClearCachesLocked();
}

void DiscFolder::ClearCaches()
{
    std::lock_guard<std::mutex> lock(mutex);
    ClearCachesLocked();
}

void DiscFolder::ClearCachesLocked()
{
    listings.clear();
    lookups.clear();
    entries.clear();
    entryByPath.clear();
}

bool DiscFolder::HasRoot() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return hasRoot;
}

// Runs with the mutex held by FindEntry. A missing folder is cached as an empty optional and is
// not looked for on the disk again. The pointer stays good until the caches are cleared, since an
// unordered_map does not move its elements.
const DiscListing* DiscFolder::Listings::List(const std::string& dir)
{
    const DiscName key(dir);
    auto found = folder.listings.find(key);
    if (found == folder.listings.end())
    {
        std::optional<DiscListing> listing;
        std::error_code ec;
        const fs::path hostDir = dir.empty() ? folder.root : folder.root / dir;
        if (fs::is_directory(hostDir, ec))
        {
            listing.emplace();
            for (fs::directory_iterator it(hostDir, ec), end; !ec && it != end; it.increment(ec))
            {
                std::error_code typeError;
                const bool isDirectory = it->is_directory(typeError);
                const bool isFile = !isDirectory && it->is_regular_file(typeError);
                // Whatever is neither a folder nor a regular file once links are followed, such as
                // a broken link, is left out.
                if (isDirectory || isFile)
                    listing->push_back({DiscName(it->path().filename().c_str()), isDirectory});
            }
            // The host gives entries in no set order; sorting makes the first match without regard
            // to case the same everywhere.
            std::sort(listing->begin(), listing->end(),
                      [](const DiscDirEntry& a, const DiscDirEntry& b) { return a.name < b.name; });
        }
        found = folder.listings.emplace(key, std::move(listing)).first;
    }
    return found->second ? &*found->second : nullptr;
}

bool DiscFolder::InsideRoot(const fs::path& hostPath) const
{
    std::error_code ec;
    const std::string real = fs::weakly_canonical(hostPath, ec).string();
    if (ec)
        return false;
    std::string base = canonicalRoot.string();
    // A root of / becomes an empty base, and the test below then still accepts /a. Asking for a
    // slash after the base keeps /disc2 from passing as inside /disc.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return real == base ||
           (real.size() > base.size() && real.compare(0, base.size(), base) == 0 && real[base.size()] == '/');
}

// Spellings that resolve to the same real path share one number.
int32_t DiscFolder::EntryFor(const std::string& resolved, bool isDirectory)
{
    const DiscName path(resolved);
    const auto found = entryByPath.find(path);
    if (found != entryByPath.end())
        return found->second;
    const int32_t entrynum = static_cast<int32_t>(entries.size());
    entries.push_back({path, isDirectory});
    entryByPath.emplace(path, entrynum);
    return entrynum;
}

int32_t DiscFolder::FindEntry(const char* path)
{
    if (path == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(mutex);
    if (!hasRoot)
        return -1;
    const DiscName key(path);
    const auto cached = lookups.find(key);
    if (cached != lookups.end())
        return cached->second;

    Listings source(*this);
    std::string resolved;
    bool isDirectory = false;
    int32_t entrynum = -1;
    if (ResolveDiscPath(key, source, resolved, isDirectory) == DiscPathStatus::Found)
    {
        if (InsideRoot(resolved.empty() ? root : root / resolved))
            entrynum = EntryFor(resolved, isDirectory);
        else // a symbolic link: the game then finds the file absent, and says so
            std::fprintf(stderr, "DVD: '%s' is a link leading outside the disc folder; it is not read\n", path);
    }
    // Numbers live in entries, so dropping the lookups does not change them.
    if (lookups.size() >= kMaxCachedLookups)
        lookups.clear();
    lookups.emplace(key, entrynum);
    return entrynum;
}

bool DiscFolder::IsDirectory(int32_t entrynum)
{
    std::lock_guard<std::mutex> lock(mutex);
    return entrynum >= 0 && static_cast<size_t>(entrynum) < entries.size() && entries[entrynum].isDirectory;
}

bool DiscFolder::FilePath(int32_t entrynum, fs::path& out)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (entrynum < 0 || static_cast<size_t>(entrynum) >= entries.size() || entries[entrynum].isDirectory)
        return false;
    out = root / std::string_view(entries[entrynum].path);
    return true;
}
