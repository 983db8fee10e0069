/*
 * Gives each distinct name a lasting id, its list index plus one.
 */
#include "Game/PVS/PVS.h"

unsigned PVS::GetID(const char* objectName)
{
    // Null shares the empty name's id.
    const char* name = objectName != nullptr ? objectName : "";
    for (unsigned i = 0; i < idToName.size(); ++i)
        if (idToName[i] == name)
            return i + 1;
    idToName.push_back(String(name));
    return static_cast<unsigned>(idToName.size());
}
