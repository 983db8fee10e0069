/*
 * Gives the fallback answers of a serializer that cannot look ahead: it finds no section, so
 * SectionOrEarlier opens the current one.
 */
#include "Library/Main/Serializer.h"

String Serializer::GetSectionType(const char*)
{
    return String();
}

bool Serializer::HasSection(const char*, const char*)
{
    return false;
}

bool Serializer::SectionOrEarlier(const char* type, const char* name, const char* earlierType,
                                  const char* earlierName)
{
    // Data that holds neither section also takes the current one.
    const bool earlier = IsReading() && !HasSection(type, name) && HasSection(earlierType, earlierName);
    if (earlier)
        Section(earlierType, earlierName);
    else
        Section(type, name);
    return earlier;
}

void Serializer::Update(const char*, bool (*)(Object*, int), Object*, int) {}

void Serializer::Hint(const char*, const char*) {}
