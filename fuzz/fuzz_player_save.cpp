// The player's save section ("Player" with "Player parameters" and "Player
// Cameras") comes from the flash: any bytes, in the text or the binary form,
// must neither fault nor leave the player with a life outside 0 to 1 or a
// weapon outside its slots.
#include "Game/Player/Player.h"
#include "Library/Debug/Debug.h"
#include "Library/File/MemFile.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void QuietPlayerSave(ReportLevel, const char*, void*) {}

void CheckPlayer(const Player& player)
{
    if (!(player.currentLife >= 0.0f && player.currentLife <= 1.0f) || player.activeWeaponIndex < 0 ||
        player.activeWeaponIndex >= Player::WEAPON_COUNT)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    SetReportSink(&QuietPlayerSave, nullptr);
    std::vector<unsigned char> bytes(data, data + size);
    static Player* player = Player::CreatePlayer();
    static Camera camera;
    player->SetCameraForMode(&camera, Player::CAMERA_DEFAULT);
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        player->SerializeSaveData(&reader, "Player");
        CheckPlayer(*player);
    }
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        player->SerializeSaveData(&reader, "Player");
        CheckPlayer(*player);
    }
    return 0;
}
