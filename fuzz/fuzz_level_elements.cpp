// The enemies' helpers, player positions, camera profiles, markers, spline
// elements, model elements and barriers read their level data from text and
// bns files and their state from the flash: any bytes read into any of them,
// then a few frames, must neither fault nor read past the buffer.
#include "Game/GameElements/Barrier.h"
#include "Game/GameElements/EditableSplineElement.h"
#include "Game/GameElements/EnemyGroup.h"
#include "Game/GameElements/EnemyHelper.h"
#include "Game/GameElements/EnemyInfluencePoint.h"
#include "Game/GameElements/EnemyPathPoint.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Game/GameElements/MagicalBarrier.h"
#include "Game/GameElements/Marker.h"
#include "Game/GameElements/ModelElement.h"
#include "Game/GameElements/PlayerCameraProfile.h"
#include "Game/GameElements/PlayerPosition.h"
#include "Game/GameElements/WindBarrier.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Ray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// The remainder picks the class, so any byte gives an element: 23 % 14 is 9, a ModelElement, and
// remainder 13 falls to the default. A new class needs a larger modulus, which also changes the
// class that existing inputs select.
std::unique_ptr<GameElement> MakeLevelElement(uint8_t which)
{
    switch (which % 14)
    {
    case 0: return std::make_unique<EnemyHelper>();
    case 1: return std::make_unique<EnemyInfluencePoint>();
    case 2: return std::make_unique<EnemyPathPoint>();
    case 3: return std::make_unique<EnemyWalkAreas>();
    case 4: return std::make_unique<EnemyGroup>();
    case 5: return std::make_unique<PlayerPosition>();
    case 6: return std::make_unique<PlayerCameraProfile>();
    case 7: return std::make_unique<Marker>();
    case 8: return std::make_unique<EditableSplineElement>();
    case 9: return std::make_unique<ModelElement>();
    case 10: return std::make_unique<Barrier>();
    case 11: return std::make_unique<DestructableBarrier>();
    case 12: return std::make_unique<MagicalBarrier>();
    default: return std::make_unique<WindBarrier>();
    }
}

// Builds a new reader on each call, so the level pass and the save pass both start at the first
// byte of the same input.
void ReadLevelElement(GameElement& element, std::vector<unsigned char>& bytes, bool binary, bool saveData)
{
    if (binary)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        if (saveData)
            element.SerializeSaveData(&reader, "Element");
        else
            element.Serialize(&reader, "Element");
        return;
    }
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    // Declared after the file it points to, so it is destroyed first.
    AsciiSerializer reader(&file, false);
    if (saveData)
        element.SerializeSaveData(&reader, "Element");
    else
        element.Serialize(&reader, "Element");
}

// The queries the enemies and the ramming boss make of what was read.
void Query(GameElement& element)
{
    // The casts choose by run-time type, so an element matching none of them passes through
    // without a query.
    if (auto* areas = dynamic_cast<EnemyWalkAreas*>(&element))
    {
        Vector3 hit;
        areas->IsInside(Vector3::ZERO);
        // The ray starts 100 below the origin and points up the Y axis, towards the point tested
        // just above.
        areas->IsInside(Ray(Vector3(0, -100, 0), Vector3::Y_AXIS, 200.0f, false), hit);
        EnemyHelper* helper = nullptr;
        float distance = 0.0f;
        EnemyHelper::GetNearestHelperInWalkArea(areas, Vector3::ZERO, helper, distance, hit, EnemyHelper::TYPE_ALL);
    }
    // Passes the square of the radius just read: 3 and -3 both give 9, and a NaN stays NaN.
    if (auto* point = dynamic_cast<EnemyInfluencePoint*>(&element))
        point->GetInfluenceValueAmount(point->innerRadius * point->innerRadius);
    // Hits follow each other with no update between, so the later ones meet whatever state the
    // earlier ones left.
    if (auto* barrier = dynamic_cast<DestructableBarrier*>(&element))
        for (int hit = 0; hit < 3; ++hit)
            barrier->OnHit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes select class and form, so a size of 2 still runs, with an empty buffer. The upper
    // limit is 65536 bytes, which keeps the casts of the size to int in range.
    if (size < 2 || size > 1 << 16)
        return 0;
    const uint8_t which = data[0];
    const bool binary = (data[1] & 1) != 0;
    std::vector<unsigned char> bytes(data + 2, data + size);
    std::unique_ptr<GameElement> element = MakeLevelElement(which);
    element->SetName("Element");
    // Level data goes in before save data, so the saved state lands on an element that is already
    // set up.
    ReadLevelElement(*element, bytes, binary, false);
    ReadLevelElement(*element, bytes, binary, true);
    // Sent after both reads, so that initialisation works on the values read and not on the
    // constructor's.
    element->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    Query(*element);
    for (int frame = 0; frame < 3; ++frame)
        element->Update(0.5f);
    // The update that follows runs the element from its reset state, after three frames have
    // changed it.
    element->Reset();
    element->Update(0.1f);
    return 0;
}
