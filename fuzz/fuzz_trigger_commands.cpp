// The trigger registration and spawn commands come from script text: any
// text read into them, then run by a trigger's script against a trigger, a
// plain element and a pickup, must neither fault nor leave the trigger's
// registry past its cap.
#include "Game/GameElements/PickItem.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/CommandRegisterAtTrigger.h"
#include "Game/Script/ScriptCommands/CommandSpawnGameElement.h"
#include "Game/Script/ScriptCommands/CommandUnRegisterAtTrigger.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

class FuzzPlace : public GameElement
{
public:
    FuzzPlace() { SetName("Place"); }
    void Render() override {}
    void Update(float) override {}
};

std::unique_ptr<ScriptCommand> MakeCommand(uint8_t which)
{
    switch (which % 3)
    {
    case 0: return std::make_unique<CommandRegisterAtTrigger>();
    case 1: return std::make_unique<CommandUnRegisterAtTrigger>();
    default: return std::make_unique<CommandSpawnGameElement>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    TriggerElement trigger;
    trigger.SetName("Trigger");
    FuzzPlace place;
    PickItem item;
    item.SetName("Item");
    std::vector<unsigned char> bytes(data + 1, data + size);
    std::unique_ptr<ScriptCommand> command = MakeCommand(data[0]);
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    reader.Update("Command", command.get());
    for (GameElement* owner : {static_cast<GameElement*>(&trigger), static_cast<GameElement*>(&place),
                               static_cast<GameElement*>(&item)})
    {
        Script::PushActive(nullptr, owner);
        (void)command->Execute();
        Script::PopActive();
    }
    size_t watched = 0;
    for (const TriggerShape::NotifyEntry& entry : trigger.GetRegistry())
        watched += entry.elements.size();
    if (watched > static_cast<size_t>(TriggerShape::MAX_REGISTRY_ENTRIES))
        std::abort();
    trigger.Update(0.1f);
    return 0;
}
