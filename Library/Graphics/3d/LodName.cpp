/*
 * Recognises names that end in a level digit and cuts them down to an id shared by the group, with
 * GetLodId testing the name through IsLodName before it trims anything.
 */
#include "Library/Graphics/3d/LodName.h"

#include <cctype>
#include <cstring>

bool LodName::IsLodName(const char* name)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    // Six characters at least keep last[-4] below inside the string.
    if (length < 6)
        return false;
    const char* last = name + length - 1;
    if (!std::isdigit(static_cast<unsigned char>(*last)))
        return false;
    if (last[-1] == 'L' || last[-1] == 'l')
        return true;
    return last[-4] == '_' && std::toupper(static_cast<unsigned char>(last[-3])) == 'L' &&
           std::toupper(static_cast<unsigned char>(last[-2])) == 'O' &&
           std::toupper(static_cast<unsigned char>(last[-1])) == 'D';
}

String LodName::GetLodId(const char* name, bool& isLodName)
{
    isLodName = IsLodName(name);
    if (!isLodName)
        return String();
    String s;
    s.CopyFrom(name, static_cast<unsigned>(std::strlen(name) - 1));
    const char* text = s.c_str();
    const char* lastBar = std::strrchr(text, '|');
    if (lastBar == nullptr)
        return s;
    // Starting at 2 ignores a bar at index 0 or 1, so "a|WallL2" gives "WallL".
    const char* firstBar = std::strchr(text + 2, '|');
    if (firstBar == nullptr)
        return String(lastBar + 1);
    // The character before the first bar goes too: "House_LOD1|WallL2" gives "House_LODWallL".
    const unsigned c = static_cast<unsigned>(firstBar - text);
    String front;
    front.CopyFrom(text, c - 1);
    return String::Create("%s%s", front.c_str(), lastBar + 1);
}
