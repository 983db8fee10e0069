#pragma once
// The text writer and reader of save data: objects are written through
// their SerializeSaveData only, never their ordinary settings.

#include "Library/Main/AsciiSerializer.h"

class SaveGameSerializer : public AsciiSerializer
{
public:
    SaveGameSerializer(File* file, bool isWriting) : AsciiSerializer(file, isWriting) {}

    void Update(const char* name, Object* object) override;
    void Update(const char* name, GameElementPointer& pointer) override;
    using AsciiSerializer::Update;
};
