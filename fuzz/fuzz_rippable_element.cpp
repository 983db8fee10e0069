// Sensible and rippable elements read their level data from text and bns
// files and their state from the flash: any bytes read into either, then a
// few frames with hits, ripping and death, must neither fault nor read past
// the buffer, and the rippable's ghost life stays the fixed one after reading.
#include "Game/GameElements/RippableElement.h"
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

void ReadSensible(SensibleElement& element, std::vector<unsigned char>& bytes, bool binary, bool saveData)
{
    if (binary)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        if (saveData)
            element.SerializeSaveData(&reader, "Statue");
        else
            element.Serialize(&reader, "Statue");
        return;
    }
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    if (saveData)
        element.SerializeSaveData(&reader, "Statue");
    else
        element.Serialize(&reader, "Statue");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const bool binary = (data[0] & 1) != 0;
    const bool rippable = (data[0] & 2) != 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    std::unique_ptr<SensibleElement> element;
    if (rippable)
        element = std::make_unique<RippableElement>();
    else
        element = std::make_unique<SensibleElement>();
    element->SetName("Statue");
    ReadSensible(*element, bytes, binary, false);
    if (auto* ripped = dynamic_cast<RippableElement*>(element.get()))
        if (ripped->maxLife != RippableElement::FIXED_LIFE)
            std::abort();
    ReadSensible(*element, bytes, binary, true);
    element->Fade(SensibleElement::FADE_IN);
    for (int frame = 0; frame < 3; ++frame)
    {
        element->Update(0.5f);
        element->Render();
    }
    if (auto* ripped = dynamic_cast<RippableElement*>(element.get()))
    {
        const Vector3 at = ripped->GetEntityPosition();
        (void)ripped->CanBeSensed(Ray(at + Vector3(0.0f, 0.0f, -5.0f), Vector3::Z_AXIS, 10.0f, false));
        (void)ripped->SegmentIntersectsEntity(at, at, nullptr);
        ripped->Hit(0.1f, 1.0f, at, GhostEntity::HITTYPE_MELEE, 1.0f, false);
        ripped->RipSymbols();
        ripped->Kill(false);
    }
    element->Reset();
    element->Update(0.1f);
    return 0;
}
