/*
 * Hands objects and element pointers to their own SerializeSaveData, putting a class line ahead of
 * each object when writing.
 */
#include "Game/SaveGame/SaveGameSerializer.h"

#include "Library/Base/Object.h"
#include "Library/File/File.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Main/SerializerUtil.h"

void SaveGameSerializer::Update(const char* name, Object* object)
{
    if (object == nullptr || !object->IsUsingSaveData())
        return;
    if (IsWriting())
    {
        GetFile()->Print("class type: \"%s\"\n", SerializedClassName(object));
        object->SerializeSaveData(this, name);
        return;
    }
    // Once the text has run out the object is not called and keeps its present state.
    if (HasLines())
        object->SerializeSaveData(this, name);
}

void SaveGameSerializer::Update(const char* name, GameElementPointer& pointer) { pointer.SerializeSaveData(this, name); }
