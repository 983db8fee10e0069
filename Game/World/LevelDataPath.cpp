/*
 * Tests the decoded form of a path from a level file for a leading slash, a colon or a ".." part;
 * Confine hands back the path as it was written when it passes, and an empty string when it fails.
 */
#include "Game/World/LevelDataPath.h"

#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"

#include <cstring>

bool LevelDataPath::IsInsideDataRoot(const char* path)
{
    if (path == nullptr || *path == 0)
        return true;
    const String decoded = FileSystem::Instance().DecodePath(path);
    const char* text = decoded.c_str();
    if (*text == '/' || *text == '\\' || std::strchr(text, ':') != nullptr)
        return false;
    // Every part between delimiters; ".." climbs out of the root.
    const char* part = text;
    // The loop also visits the terminating zero, so the last part is tested too: "a/.." fails
    // there, while "a..b" passes because that part is four characters long.
    for (const char* p = text;; ++p)
    {
        if (*p == '/' || *p == '\\' || *p == 0)
        {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return false;
            if (*p == 0)
                break;
            part = p + 1;
        }
    }
    return true;
}

String LevelDataPath::Confine(const String& path, const char* key, const char* owner)
{
    if (IsInsideDataRoot(path.c_str()))
        return path;
    Error("%s: \"%s\" '%s' leaves the data root; it is ignored\n", owner != nullptr ? owner : "level", key,
          path.c_str());
    return String();
}
