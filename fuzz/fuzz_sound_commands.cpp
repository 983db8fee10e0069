// The music, ambience, sound effect and voice commands come from script
// text: any text read into any of them, then run (and its copy) by an
// element's script, must neither fault nor hang, with the event log on or off.
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/MusicCommands.h"
#include "Game/Script/ScriptCommands/SoundEffectCommands.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/GameElement.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// Stands as the active script's owner while a command is read and run. Both overrides are empty,
// so the element adds nothing of its own to a run.
class FuzzOwner : public GameElement
{
public:
    FuzzOwner() { SetName("Owner"); }
    void Render() override {}
    void Update(float) override {}
};

// The remainder runs from 0 to 10, and the default case takes 10, so a command comes back for any
// byte. Changing the count or the order gives saved inputs a different command.
std::unique_ptr<ScriptCommand> MakeSoundCommand(uint8_t which)
{
    switch (which % 11)
    {
    case 0: return std::make_unique<CommandChangeMusic>();
    case 1: return std::make_unique<CommandChangeCombatMusic>();
    case 2: return std::make_unique<CommandChangeAmbience>();
    case 3: return std::make_unique<CommandChangeMasterVolume>();
    case 4: return std::make_unique<CommandChangeReverb>();
    case 5: return std::make_unique<CommandChangeListener>();
    case 6: return std::make_unique<CommandPlaySfx>();
    case 7: return std::make_unique<CommandPreloadSfx>();
    case 8: return std::make_unique<CommandControlSoundElement>();
    case 9: return std::make_unique<CommandSetFootstepSound>();
    default: return std::make_unique<CommandInnerMonologue>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    FuzzOwner owner;
    // The top bit of the byte that also picks the command. Either half of the byte range covers
    // all eleven remainders, so each command can run with the log on or off: 0x80 is 128, which
    // picks case 7 with the log on.
    CommonSettings::Instance().logSoundEvents = (data[0] & 0x80) != 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    std::unique_ptr<ScriptCommand> command = MakeSoundCommand(data[0]);
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    // The owner must be active before the command is read and stay so until the copy has run and
    // the queries are done; PopActive balances this push.
    Script::PushActive(nullptr, &owner);
    reader.Update("Command", command.get());
    (void)command->Execute();
    (void)command->IsFinished();
    // Copied after the first Execute, so copying is tried on a command that has already run.
    std::unique_ptr<ScriptCommand> copy(command->Copy());
    (void)copy->Execute();
    int field = 0;
    (void)command->Validate(nullptr, field);
    (void)command->GetItemString();
    Script::PopActive();
    // The settings outlive this input, so the flag is put back.
    CommonSettings::Instance().logSoundEvents = false;
    return 0;
}
