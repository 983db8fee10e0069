#pragma once
// Resolving a disc path against folder listings, without touching the disk.
// The game spells one file in several ways ("wii/sfx/projects/" and
// "/wii/Sfx/projects/ZAV_01.fev"), so names compare without regard to ASCII
// case and '/' and '\' both separate components. A leading separator means
// the root; a path without one is also taken from the root. Empty and "."
// components are skipped; a ".." component refuses the whole path, so no
// spelling reaches above the root.

#include "Console/OS/HostAllocator.h"

#include <string>
#include <string_view>
#include <vector>

// The listings are the drive's own table, kept for the whole run: host
// memory, not the game's heaps.
using DiscName = HostString;

struct DiscDirEntry
{
    DiscName name;
    bool isDirectory = false;
};

using DiscListing = std::vector<DiscDirEntry, HostAllocator<DiscDirEntry>>;

// Gives the entries of a folder of the disc. `dir` is the folder's real path
// below the root, components joined by '/' ("" for the root itself).
class DiscDirectorySource
{
public:
    virtual ~DiscDirectorySource() = default;
    // Entries sorted by name, or null when `dir` is not a folder.
    virtual const DiscListing* List(const std::string& dir) = 0;
};

enum class DiscPathStatus
{
    Found,
    NotFound,
    Refused,
};

bool DiscNameEquals(std::string_view a, std::string_view b); // ASCII case-insensitive

// Splits `path` into its components. Returns false for a path that is refused
// (a ".." component or a NUL byte).
bool SplitDiscPath(std::string_view path, std::vector<std::string_view>& parts);

// Resolves `path` component by component: an exact match in the listing wins,
// else the first name equal without regard to case. On Found, `resolved` holds
// the real names joined by '/' ("" for the root) and `isDirectory` says what
// it names.
DiscPathStatus ResolveDiscPath(std::string_view path, DiscDirectorySource& source, std::string& resolved,
                               bool& isDirectory);
