/*
 * Stores and restores the player's entry point, both as level data and in saved games. The two
 * serialize methods share the same field names, but the level version uses this element's own
 * transform, while the save version takes the player's when there is one. On reading, both finish
 * in Apply, which turns the heading back into a rotation and notifies the level.
 */
#include "Game/World/StartPosition.h"

#include "Game/Player/Player.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Ray.h"

namespace
{
// The ray that finds the sector under a saved position.
constexpr float SAVE_RAY_RAISE = 2.0f;
constexpr float SAVE_RAY_LENGTH = 30.0f;
} // namespace

StartPosition::StartPosition(Level* level_) : level(level_)
{
    SetStatus(STATUS_SKIP_CONTAINER, true);
    boundingSphere.radius = 2.0f;
}

float StartPosition::GetRotationY() const
{
    return Math::GetAngleY(GetRotation().GetLookVector());
}

void StartPosition::Apply(const Vector3& position, float heading)
{
    // Rotation and position are both set before the level is told, so it sees the finished
    // transform. Only the turn about Y is kept; pitch and roll are dropped.
    SetRotation(Quaternion(Matrix3::CreateRotationY(heading)));
    SetPosition(position);
    if (level != nullptr)
        level->OnStartPositionChanged();
}

void StartPosition::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("StartPosition", name);
    GameElement::Serialize(serializer, name);
    const bool writing = serializer->IsWriting() || serializer->IsUpdating();
    float heading = writing ? GetRotationY() : 0.0f;
    Vector3 position = GetPosition();
    serializer->Update("Position", &position);
    serializer->Update("Rotation Y", &heading);
    serializer->Hint("Rotation Y", "angle");
    serializer->Update("Sector", startSector);
    serializer->Hint("Sector", "hide");
    serializer->SectionEnd();
    // Applied last, so that startSector has already been read when the level is notified.
    if (serializer->IsReading())
        Apply(position, heading);
}

void StartPosition::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("StartPosition", name);
    const bool writing = serializer->IsWriting() || serializer->IsUpdating();
    const Player* player = Player::singletonPointer;
    Vector3 position = player != nullptr ? player->GetPosition() : GetPosition();
    float heading = 0.0f;
    if (writing && player != nullptr)
        heading = Math::GetAngleY(player->GetMatrix().GetDir());
    serializer->Update("Position", &position);
    serializer->Update("Rotation Y", &heading);
    serializer->Hint("Rotation Y", "angle");
    // The search runs only on a real write, not on an update, and must come before the "Sector"
    // field so that the new name is the one stored. For a position at height 10 the ray starts at
    // 12 and ends at -18, 28 below the position.
    if (serializer->IsWriting() && level != nullptr)
    {
        // The sector under the saved place; over no sector the old name stays.
        const Ray down(position + Vector3(0.0f, SAVE_RAY_RAISE, 0.0f), Vector3(0.0f, -1.0f, 0.0f),
                       SAVE_RAY_LENGTH, false);
        Vector3 hit;
        Sector* sector = nullptr;
        // The name stored is that of the hit sector's lod0Sector, not of the hit sector itself;
        // without one, startSector is unchanged.
        if (level->Intersect(down, hit, sector) && sector != nullptr && sector->lod0Sector != nullptr)
            startSector = sector->lod0Sector->GetName();
    }
    serializer->Update("Sector", startSector);
    serializer->SectionEnd();
    if (serializer->IsReading())
        Apply(position, heading);
}
