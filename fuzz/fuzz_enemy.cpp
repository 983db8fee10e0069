// An enemy's section comes from level files and its save section from the
// flash: any text or binary values read into an enemy of any character type
// must neither fault during the frames that follow nor keep it from writing
// and reading its save section again.
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Player/Player.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Takes one enemy per input through loading, play and saving. The first byte picks the character
// type and text or binary form; the remaining bytes are read twice, as the level section and then
// as the save section. After four frames the enemy writes its save data and reads it back.
// Settings, manager and player are made once and shared by later inputs.
constexpr int CHARACTER_TYPE_RANGE = Enemy::MAX_CHARACTER_TYPE + 2; // -1 (none) to the last

void ReadSection(Enemy& enemy, std::vector<unsigned char>& bytes, bool binary, bool saveData)
{
    if (binary)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        saveData ? enemy.SerializeSaveData(&reader, "Enemy") : enemy.Serialize(&reader, "Enemy");
        return;
    }
    MemFile file;
    // An empty vector's data() may be any pointer, so empty input is passed as an explicit null
    // with length 0.
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    saveData ? enemy.SerializeSaveData(&reader, "Enemy") : enemy.Serialize(&reader, "Enemy");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    static const bool settingsMade = [] {
        EnemySettings::Instance().OneTimeInit();
        EnemyManager::Instance().Init();
        return true;
    }();
    (void)settingsMade;
    static Player* player = new Player();

    // A first byte of 0 gives type -1 read as text; a byte equal to CHARACTER_TYPE_RANGE gives -1
    // again, but read as binary.
    const int characterType = static_cast<int>(data[0] % CHARACTER_TYPE_RANGE) - 1;
    const bool binary = (data[0] / CHARACTER_TYPE_RANGE) % 2 != 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    {
        Enemy enemy(EnemySettings::GetEnemyTypeForCharacterType(characterType), "", "Farmer1");
        enemy.characterType = characterType;
        ReadSection(enemy, bytes, binary, false);
        // The type is tested again because the section just read may have replaced it; an
        // animation controller may exist only with a type in range.
        const bool hasCharacter = enemy.characterType >= 0 && enemy.characterType <= Enemy::MAX_CHARACTER_TYPE;
        if (enemy.animationController != nullptr && !hasCharacter)
            std::abort();
        ReadSection(enemy, bytes, binary, true);
        enemy.SetActive(true);
        player->SetPosition(enemy.GetPosition());
        for (int frame = 0; frame < 4; ++frame)
        {
            enemy.Update(0.1f);
            enemy.Render();
        }
        BinarySerializer writer(nullptr, true);
        enemy.SerializeSaveData(&writer, "Enemy");
        std::vector<unsigned char> saved(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength());
        BinarySerializer reader(saved.data(), static_cast<int>(saved.size()));
        // Strings are added in id order so that ids in the saved bytes find the same strings in
        // the reader's pool.
        for (int id = 0; id < writer.GetStringPool().GetCount(); ++id)
            reader.GetStringPool().Add(writer.GetStringPool().Find(static_cast<short>(id)));
        enemy.SerializeSaveData(&reader, "Enemy");
        if (reader.HasFailed())
            std::abort();
    }
    EnemyRendering::Reset();
    // The enemy's scope has closed, so its destruction must have taken it off the manager's lists
    // before the next input.
    if (!EnemyManager::Instance().activeEnemies.empty() || EnemyManager::Instance().activeEnemy != nullptr)
        std::abort();
    return 0;
}
