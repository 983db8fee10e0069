// Profile files come from the flash: any bytes must neither fault nor apply
// anything unless the whole file checks out; a summary read from them is
// either whole or reset.
#include "Game/SaveGame/SaveGameManager.h"
#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// Hands the input to the save manager as a profile file's image, reads its summary, then has the
// manager apply it to objects registered in a game-state cast. Both steps have to agree on whether
// the file is good, and a refused file may not change the first object's value.
void QuietProfileSave(ReportLevel, const char*, void*) {}

class FuzzSaveTarget : public Object
{
public:
    const char* GetClassName() const override { return "TestObject"; }
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override
    {
        serializer->Section("TestObject", name);
        serializer->Update("Value", &value);
        serializer->Update("Ratio", &ratio);
        serializer->SectionEnd();
    }
    int value = 0;
    float ratio = 0.0f;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetReportSink(&QuietProfileSave, nullptr);
    // Static because the cast is set up once and given their addresses; locals would be gone by
    // the next input.
    static FuzzSaveTarget stick;
    static FuzzSaveTarget other;
    static bool castsMade = false;
    if (!castsMade)
    {
        Cast* cast = CastManager::Instance().CreateCast("SaveGame", "", Cast::GROUP_GAMESTATE);
        cast->AddMember(&stick, "SaveGame|Stick1", false, false);
        cast->AddMember(&other, "Other|X", false, false);
        castsMade = true;
    }
    SaveGameManager& saves = SaveGameManager::Instance();
    saves.SetFileImage(data, static_cast<unsigned>(size < SaveGameManager::PROFILE_FILE_SIZE ? size : SaveGameManager::PROFILE_FILE_SIZE));
    ProfileInfo summary;
    const bool whole = saves.ReadSummary(summary);
    saves.profileToUse = 0;
    // The object outlives each input, so this may be what an earlier file applied, say 7; the
    // check below compares with that and not with 0.
    const int before = stick.value;
    const bool applied = saves.SerializeFromSaveData();
    if (applied != whole)
        std::abort();
    if (!applied && stick.value != before)
        std::abort();
    return 0;
}
