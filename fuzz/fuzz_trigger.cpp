// Trigger volumes (the sound-mix zones among them) come from level files
// (text and bns) and their registries from the flash: any bytes read into any trigger class, with any starting
// volume, must neither fault nor leave counts above their caps, and the
// trigger must still run its frame afterwards.
#include "Game/GameElements/MixerTransitionBox.h"
#include "Game/GameElements/MixerTransitionSphere.h"
#include "Game/GameElements/Triggers/BadClimbingZoneTrigger.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/GameElements/Triggers/ContextActionTrigger.h"
#include "Game/GameElements/Triggers/JumpTrigger.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/GameElements/Triggers/TruckQuickTrigger.h"
#include "Game/GameElements/Triggers/WindBlowTriggers.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Ray.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// The smallest element a trigger can be told to watch: its own frame does nothing, so it moves
// just when the frame loop below calls SetPosition.
class FuzzWalker : public GameElement
{
public:
    FuzzWalker() { SetName("Walker"); }
    void Render() override {}
    void Update(float) override {}
};

// The remainder maps any byte to a class: 0 to 9 have their own case and 10 takes the default, so
// a byte of 21 gives 21 % 11 = 10, a MixerTransitionSphere.
std::unique_ptr<TriggerShape> MakeTrigger(uint8_t which)
{
    switch (which % 11)
    {
    case 0:
        return std::make_unique<TriggerShape>();
    case 1:
        return std::make_unique<TriggerElement>();
    case 2:
        return std::make_unique<JumpTrigger>();
    case 3:
        return std::make_unique<WindBlowSafeZone>();
    case 4:
        return std::make_unique<ContextActionTrigger>();
    case 5:
        return std::make_unique<TruckQuickTrigger>();
    case 6:
        return std::make_unique<WindBlowDeathTrigger>();
    case 7:
        // "ClimbTrigger" with its sections, the preload module nested.
        return std::make_unique<ClimbTrigger>();
    case 8:
        // "BadClimbZoneVariables": any zone type, any association.
        return std::make_unique<BadClimbingZoneTrigger>();
    case 9:
        // "MixerBox": bands, middle, group counts, names; its own save data.
        return std::make_unique<MixerTransitionBox>();
    default:
        // "MixerTriggerBox": radii and the two preload modules.
        return std::make_unique<MixerTransitionSphere>();
    }
}

// Aborts on a broken cap, which the fuzzer records as a crash. The casts pick the checks that fit
// the trigger's shape and class; the others are skipped.
void CheckCaps(const TriggerShape& trigger)
{
    // The registry cap is held against the sum over all entries, not against the length of one
    // entry's list.
    size_t entries = 0;
    for (const TriggerShape::NotifyEntry& entry : trigger.GetRegistry())
        entries += entry.elements.size();
    if (entries > static_cast<size_t>(TriggerShape::MAX_REGISTRY_ENTRIES))
        std::abort();
    // A polygon may hold one more than MAX_SUBDIVISIONS; the count is refused from two above it.
    if (const auto* polygon = dynamic_cast<const TriggerShape::TriggerPolygon*>(trigger.GetShape()))
        if (polygon->numSubdivisions > TriggerShape::MAX_SUBDIVISIONS + 1)
            std::abort();
    if (const auto* multi = dynamic_cast<const TriggerShape::TriggerMultiShape*>(trigger.GetShape()))
        if (multi->shapes.size() > static_cast<size_t>(TriggerShape::MAX_SHAPES))
            std::abort();
    if (const auto* mixer = dynamic_cast<const MixerTransitionBox*>(&trigger))
        for (const MixerTransitionBox::AudioSetting& side : mixer->audioSettings)
            if (side.loadGroups.size() > static_cast<size_t>(MixerTransitionBox::MAX_GROUPS))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes are needed to choose the class and the reading mode; what follows them is the
    // content, which may be empty.
    if (size < 2 || size > 1 << 16)
        return 0;
    const uint8_t which = data[0];
    const uint8_t how = data[1];
    std::vector<unsigned char> bytes(data + 2, data + size);
    // Declared before the trigger, so it is destroyed after it and the pointer registered below
    // stays valid for the trigger's whole life.
    FuzzWalker walker;
    std::unique_ptr<TriggerShape> trigger = MakeTrigger(which);
    trigger->SetName("T");
    trigger->SetType(static_cast<TriggerShape::Type>(how % TriggerShape::TYPE_COUNT));
    // The top bit picks the binary reader, otherwise the text one. The same byte also chose the
    // starting volume above.
    if ((how & 0x80) != 0)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        trigger->Serialize(&reader, "T");
    }
    else
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        trigger->Serialize(&reader, "T");
    }
    // Checked before the save data is read, so that a breach is pinned to the stage that caused
    // it.
    CheckCaps(*trigger);
    {
        // The same bytes are read again as save data, binary first and then text, into the same
        // trigger: the second pass meets whatever the first left behind.
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        trigger->SerializeSaveData(&reader, "T");
    }
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        trigger->SerializeSaveData(&reader, "T");
    }
    CheckCaps(*trigger);
    // Registered after the last cap check, so the walker is not part of the counted entries.
    trigger->RegisterNotify(&walker, &walker);
    for (int frame = 0; frame < 3; ++frame)
    {
        // The three frames put the walker at (-1, 0, -1), the origin and (1, 0, 1), a diagonal
        // walk through the middle.
        walker.SetPosition(Vector3(static_cast<float>(frame) - 1.0f, 0.0f, static_cast<float>(frame) - 1.0f));
        trigger->Update(0.1f);
    }
    // The ray starts at z = -10 and runs 20 units along Z, through the origin to z = 10. The
    // answer is ignored; the call just has to return.
    Vector3 hit;
    (void)trigger->Pick(Ray(Vector3(0, 0, -10), Vector3(0, 0, 1), 20.0f, false), hit);
    return 0;
}
