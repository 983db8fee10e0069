#pragma once
// Settings values read from outside: a value that is not a finite number
// keeps the member as it was, as a missing key does.

#include "Library/Main/Serializer.h"
#include "Library/Math/Vector3.h"

#include <cmath>

inline void SerializeFinite(Serializer* serializer, const char* key, float& value)
{
    float read = value;
    serializer->Update(key, &read);
    if (std::isfinite(read))
        value = read;
}

inline void SerializeFinite(Serializer* serializer, const char* key, Vector3& value)
{
    Vector3 read = value;
    serializer->Update(key, &read);
    if (std::isfinite(read.x) && std::isfinite(read.y) && std::isfinite(read.z))
        value = read;
}
