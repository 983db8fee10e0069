#include "Library/Graphics/Granny/GrannyScene.h"

#include <cstring>

String GrannyScene::CreateTrackerName(const char* fileName)
{
    if (fileName == nullptr)
        return String();
    const char* start = fileName;
    for (const char* p = fileName; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            start = p + 1;
    const char* dot = std::strrchr(start, '.');
    const char* end = dot != nullptr ? dot : start + std::strlen(start);
    String name;
    name.Assign(start, end);
    return name;
}
