#include "Library/Main/Serializer.h"

String Serializer::GetSectionType(const char*)
{
    return String();
}

bool Serializer::HasSection(const char*, const char*)
{
    return false;
}

void Serializer::Update(const char*, bool (*)(Object*, int), Object*, int) {}

void Serializer::Hint(const char*, const char*) {}
