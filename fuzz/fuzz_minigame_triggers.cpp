// The balance, ritual and rockfall triggers come from level files, text or
// binary, and from save data: whatever is read, each must live through frames
// with the player inside pressing A and tilting, and never divide by a zero
// it was given.
#include "Game/GameElements/Triggers/BalanceFrontTrigger.h"
#include "Game/GameElements/Triggers/BalanceSideTrigger.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/GameElements/Triggers/RockfallTrigger.h"
#include "Game/GameElements/Triggers/ShadowRitualTrigger.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Library/File/MemFile.h"
#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Every control pressed and tilted, changing with the frame.
class FuzzMapper : public InputMapper
{
public:
    const char* GetClassName() const override { return "FuzzMapper"; }
    bool StartInput(const char*) override { return false; }
    bool StopInput(const char*) override { return false; }
    // The sine keeps each value within -1..1 and gives both signs: frame 1 with action 2 is
    // sin(9), about 0.41. It depends only on frame and action, so an input replays the same way.
    float ReadInput(int action, int) override { return std::sin(static_cast<float>(frame * 7 + action)); }
    void Update(float) override {}
    // Set by Live before each update; ReadInput derives its values from it.
    int frame = 0;
};

// The static's initialiser runs the setup once per process; the mapper and the player it creates
// are kept for later inputs.
FuzzMapper& Mapper()
{
    static FuzzMapper* mapper = [] {
        auto* made = new FuzzMapper();
        InputController& input = InputController::Instance();
        // Goes in at the front, ahead of any mappers already in the list.
        input.inputMapper.insert(input.inputMapper.begin(), made);
        input.enabled = true;
        Hud::Instance().Init();
        Player::singletonPointer = new Player();
        return made;
    }();
    return *mapper;
}

// Needs the player that Mapper() creates, since it dereferences the singleton pointer.
template <class T> void Live(T& trigger)
{
    // Replaces whatever scale the read left; the player is then put at the trigger's own position,
    // wherever the bytes placed it.
    trigger.SetScale(Vector3(2, 2, 2));
    Player::singletonPointer->SetPosition(trigger.GetPosition());
    trigger.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    for (int frame = 0; frame < 60; ++frame)
    {
        // Must come before the update, or the trigger would see the previous frame's input.
        Mapper().frame = frame;
        trigger.Update(0.1f);
    }
    trigger.Reset();
}

// Each block makes its own trigger, so no read sees state left by another. The last one reads save
// data into a trigger that has had no level data.
template <class T> void Read(std::vector<unsigned char>& bytes)
{
    {
        T trigger;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        trigger.Serialize(&reader, "Trigger");
        Live(trigger);
    }
    {
        T trigger;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        trigger.Serialize(&reader, "Trigger");
        Live(trigger);
    }
    {
        T trigger;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        trigger.SerializeSaveData(&reader, "Trigger");
        Live(trigger);
    }
}
} // namespace

// No byte is used as a selector: the whole input, even an empty one, goes to each of the four
// trigger classes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    Mapper();
    std::vector<unsigned char> bytes(data, data + size);
    Read<BalanceFrontTrigger>(bytes);
    Read<BalanceSideTrigger>(bytes);
    Read<ShadowRitualTrigger>(bytes);
    Read<RockfallTrigger>(bytes);
    return 0;
}
