#pragma once
// Data paths named in level files (collision file, geometry file, texture
// folder) are outside input: once decoded, they must stay inside the data
// root, so that a level file cannot make the game read elsewhere.

#include "Library/Util/String.h"

class LevelDataPath
{
public:
    // True for an empty path, or a decoded path that is relative, names no
    // device or drive (no ':') and has no ".." part.
    static bool IsInsideDataRoot(const char* path);
    // The path when its decoded form is inside the data root; otherwise an
    // error naming the key and the owner, and an empty path.
    static String Confine(const String& path, const char* key, const char* owner);
};
