#pragma once
// What the enemy fuzz targets share: the one player near the enemy, with the
// enemy settings read, and reading one input into a fresh object of a class
// both as settings text and as a binary record.

#include "Game/Enemy/EnemySettings.h"
#include "Game/Player/Player.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <memory>
#include <vector>

inline Player& FuzzEnemyPlayer()
{
    static Player* player = [] {
        EnemySettings::Instance().OneTimeInit();
        auto* made = new Player();
        Player::singletonPointer = made;
        return made;
    }();
    return *player;
}

// For each form: a new T made by `make`, `read(object, serializer)`, then `live(object)`.
template <class Make, class Read, class Live>
void FuzzReadBothForms(std::vector<unsigned char>& bytes, Make make, Read read, Live live)
{
    {
        auto object = make();
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        read(*object, &reader);
        live(*object);
    }
    {
        auto object = make();
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        read(*object, &reader);
        live(*object);
    }
}

// The bytes read as a fresh T's level section in both forms, then as a fresh
// T's save data in both forms, each T then put through `live(object)`.
template <class T, class Live>
void FuzzSectionThenSaveData(std::vector<unsigned char>& bytes, const char* section, Live live)
{
    FuzzReadBothForms(
        bytes, [] { return std::make_unique<T>(); },
        [section](T& object, Serializer* reader) { object.Serialize(reader, section); }, live);
    FuzzReadBothForms(
        bytes, [] { return std::make_unique<T>(); },
        [section](T& object, Serializer* reader) { object.SerializeSaveData(reader, section); }, live);
}
