// The player settings file (the "Player" cast: the player, its tuning table,
// sound preset, weapons, run effect, wind bones and blink) is outside input:
// any text or binary file read into the cast must neither fault nor change
// the table's internal entries, and must leave the player a capsule it can
// stand in, however the file's height and diameter read.
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerParameters.h"
#include "Library/Debug/Debug.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/CastManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void QuietPlayerSettings(ReportLevel, const char*, void*) {}

bool SameValue(const PlayerParameters& table, const PlayerParameters& defaults, int slot)
{
    unsigned char got[16] = {}, want[16] = {};
    if (table.GetDataType(slot) != defaults.GetDataType(slot))
        return false;
    const int size = Parameters::GetDataTypeSize(defaults.GetDataType(slot));
    if (!table.GetStartValue(slot, got, size) || !defaults.GetStartValue(slot, want, size) ||
        std::memcmp(got, want, sizeof got) != 0)
        return false;
    return table.GetDynamicValue(slot, got, size) && defaults.GetDynamicValue(slot, want, size) &&
           std::memcmp(got, want, sizeof got) == 0;
}

void CheckPlayer(const Player& player, const PlayerParameters& defaults)
{
    for (int slot = 0; slot < PlayerParameters::TABLE_SIZE; ++slot)
        if (defaults.GetDataType(slot) != Parameters::TYPE_UNKNOWN && defaults.GetName(slot) == nullptr &&
            !SameValue(player.parameters, defaults, slot))
            std::abort(); // only code sets an internal entry
    const CharacterController* controller = player.characterController;
    if (controller == nullptr)
        std::abort();
    const Capsule3d capsule = controller->GetCharacterCapsule();
    const Vector3& axis = capsule.Direction();
    if (!(capsule.Radius() > 0.0f && std::isfinite(capsule.Radius()) && std::isfinite(axis.x) &&
          std::isfinite(axis.y) && std::isfinite(axis.z)))
        std::abort();
}

// Every slot back to its default, so that an input reads into the table as
// the game's one reading does.
void ResetTable(PlayerParameters& table, const PlayerParameters& defaults)
{
    for (int slot = 0; slot < PlayerParameters::TABLE_SIZE; ++slot)
    {
        const Parameters::DataType type = defaults.GetDataType(slot);
        if (type == Parameters::TYPE_UNKNOWN)
            continue;
        unsigned char value[16] = {};
        Parameters::Parameter parameter;
        parameter.dataSize = Parameters::GetDataTypeSize(type);
        parameter.parameter = slot;
        if (!defaults.GetStartValue(slot, value, parameter.dataSize))
            std::abort();
        parameter.data = value;
        table.SetParameter(&parameter, Parameters::FORCE_START);
        parameter.data = nullptr; // not the parameter's to free
    }
    table.CopyStartToDynamicValues();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    SetReportSink(&QuietPlayerSettings, nullptr);
    // The cast first: the player joins it with its members, as at one-time init.
    static Cast* cast =
        CastManager::Instance().CreateCast(String("Player"), String(""), Cast::GROUP_PERSISTENT);
    static Player* player = Player::CreatePlayer();
    static const PlayerParameters defaults;
    ResetTable(player->parameters, defaults);
    std::vector<unsigned char> bytes(data, data + size);
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer::ParseOpenFile(&file, "player.txt", cast, nullptr, nullptr);
    }
    CheckPlayer(*player, defaults);
    BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "player.bns", cast, nullptr);
    CheckPlayer(*player, defaults);
    player->Reset();
    CheckPlayer(*player, defaults);
    return 0;
}
