// The ambient elements (prayer flags too) read their level data from text
// and bns files, the fly manager and the sky dome their level settings: any
// bytes read into any of them, then a few frames, must neither fault nor
// read past the buffer.
#include "Game/GameElements/BoidGroup.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameElements/Fly/FlySphere.h"
#include "Game/GameElements/PointCloudSampler.h"
#include "Game/GameElements/PrayerFlags.h"
#include "Game/GameElements/SkyDome.h"
#include "Game/GameElements/WindElement.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// Taking the base Object lets the fly manager, the sky dome and the elements share this one path.
// The reader works on the caller's buffer, so `bytes` has to outlive the call's reading.
void ReadAmbient(Object& object, std::vector<unsigned char>& bytes, bool binary)
{
    if (binary)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        object.Serialize(&reader, "Ambient");
        return;
    }
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    object.Serialize(&reader, "Ambient");
}

// The caller keeps bytes with remainder 4 or 5 by six for itself, so the remainder by five varies
// on its own here: 6 gives a BoidGroup, and 9 is the first byte to give a PointCloudSampler, since
// 4 goes to the fly manager.
std::unique_ptr<GameElement> MakeAmbient(uint8_t which)
{
    switch (which % 5)
    {
    case 0: return std::make_unique<FlySphere>();
    case 1: return std::make_unique<BoidGroup>();
    case 2: return std::make_unique<WindElement>();
    case 3: return std::make_unique<PrayerFlags>();
    default: return std::make_unique<PointCloudSampler>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes choose the class and the form, so an input of exactly two reads an empty section.
    if (size < 2 || size > 1 << 16)
        return 0;
    static const bool started = (FlyManager::Instance().Init(), true);
    (void)started;
    const uint8_t which = data[0];
    const bool binary = (data[1] & 1) != 0;
    std::vector<unsigned char> bytes(data + 2, data + size);
    if (which % 6 == 4)
    {
        FlyManager& flies = FlyManager::Instance();
        ReadAmbient(flies, bytes, binary);
        FlySphere sphere;
        for (int frame = 0; frame < 3; ++frame)
            flies.Update(1.0f);
        // The manager is a singleton started once per process, so what this input set must be put
        // back before the next one.
        flies.OnLevelExit();
        flies.SetToDefaultProperties();
        return 0;
    }
    if (which % 6 == 5)
    {
        SkyDome sky;
        ReadAmbient(sky, bytes, binary);
        sky.Update(0.5f);
        sky.OnLevelExit();
        return 0;
    }
    std::unique_ptr<GameElement> element = MakeAmbient(which);
    element->SetName("Ambient");
    ReadAmbient(*element, bytes, binary);
    // Sent after reading, so initialisation works from the values just read.
    element->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    for (int frame = 0; frame < 3; ++frame)
        element->Update(0.5f);
    // One more frame runs on the state that Reset leaves.
    element->Reset();
    element->Update(0.1f);
    // Destroyed here rather than at the return, so the static level exit below runs with the
    // element already gone.
    element.reset();
    PrayerFlags::OnLevelExit();
    return 0;
}
