/*
 * Splits a disc path into components and matches them one by one against listings that the
 * caller's source supplies. ResolveDiscPath starts at the root with an empty current path and asks
 * for each folder by its real name, so the result carries the names as listed rather than as
 * asked. It writes its outputs on success alone.
 */
#include "Console/DVD/DiscPath.h"

namespace
{

// Bytes outside A to Z stay as they are, whatever the locale, so accented letters must match
// exactly.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool DiscNameEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// The parts are views into path, which must outlive them.
bool SplitDiscPath(std::string_view path, std::vector<std::string_view>& parts)
{
    parts.clear();
    size_t i = 0;
    while (i < path.size())
    {
        if (IsSeparator(path[i]))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < path.size() && !IsSeparator(path[end]))
        {
            if (path[end] == '\0')
                return false;
            ++end;
        }
        const std::string_view part = path.substr(i, end - i);
        if (part == "..")
            return false;
        if (part != ".")
            parts.push_back(part);
        i = end;
    }
    return true;
}

DiscPathStatus ResolveDiscPath(std::string_view path, DiscDirectorySource& source, std::string& resolved,
                               bool& isDirectory)
{
    std::vector<std::string_view> parts;
    if (!SplitDiscPath(path, parts))
        return DiscPathStatus::Refused;

    std::string current;
    bool currentIsDirectory = true;
    for (const std::string_view part : parts)
    {
        if (!currentIsDirectory)
            return DiscPathStatus::NotFound; // a file has no children
        const DiscListing* entries = source.List(current);
        if (entries == nullptr)
            return DiscPathStatus::NotFound;
        const DiscDirEntry* match = nullptr;
        for (const DiscDirEntry& entry : *entries)
        {
            // An exact name ends the search; one that differs in case is remembered while the
            // search goes on. With Foo and foo listed, foo finds foo, and FOO finds Foo, which
            // sorts first.
            if (entry.name == part)
            {
                match = &entry;
                break;
            }
            if (match == nullptr && DiscNameEquals(entry.name, part))
                match = &entry;
        }
        if (match == nullptr)
            return DiscPathStatus::NotFound;
        if (!current.empty())
            current += '/';
        current += match->name;
        currentIsDirectory = match->isDirectory;
    }
    resolved = std::move(current);
    isDirectory = currentIsDirectory;
    return DiscPathStatus::Found;
}
