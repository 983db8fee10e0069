/*
 * Places the player, heading and chase camera at a spot set in level data. Serialize stores the
 * rotation as one angle about Y, and SnapPlayerToPosition applies it. The last position used and
 * its timer are static, so all positions share them.
 */
#include "Game/GameElements/PlayerPosition.h"

#include "Game/Camera/MovingReferenceController.h"
#include "Game/Player/Player.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"

static FactoryRegister<GameElement, PlayerPosition> registerPlayerPosition("PlayerPosition");

PlayerPosition::PlayerPosition()
{
    SetBoundingSphere(Sphere(Vector3::ZERO, 1.0f));
}

PlayerPosition::~PlayerPosition()
{
    if (recentlySwitchedToPlayerPosition == this)
        recentlySwitchedToPlayerPosition = nullptr;
}

void PlayerPosition::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PlayerPosition", name);
    GameElement::Serialize(serializer, name);
    const bool reading = serializer->IsReading();
    Vector3 position = GetPosition();
    float angle = reading ? 0.0f : GetRotationY();
    serializer->Update("Position", &position);
    serializer->Hint("angle", "");
    serializer->Update("Rotation Y", &angle);
    serializer->SectionEnd();
    if (!reading)
        return;
    // The level holds only the heading, so reading rebuilds the whole rotation from it; any tilt
    // is lost.
    SetRotation(Quaternion(Matrix3::CreateRotationY(angle)));
    SetPosition(position);
}

float PlayerPosition::GetRotationY() const
{
    return Math::GetAngleY(GetRotation());
}

void PlayerPosition::SnapPlayerToPosition()
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    const float angle = Math::GetAngleY(GetRotation());
    const Vector3 direction = Math::GetDirectionFromAngleY(angle);
    player->SetSnapped();
    player->ForcePosition(GetPosition());
    player->ForceAngleY(angle);
    player->SetRotation(GetRotation());
    const Camera* camera = player->GetCurrentCamera();
    // Only a MovingReferenceController is turned; the cast gives null for any other controller,
    // and that camera stays as it is.
    if (auto* chase = camera != nullptr ? dynamic_cast<MovingReferenceController*>(camera->GetViewController())
                                        : nullptr)
    {
        chase->SetTarget(GetPosition(), direction);
        chase->ForceCameraReset();
    }
    // A snap to another position takes over this note and restarts its time. Render clears it only
    // from the element that still owns it.
    recentlySwitchedToPlayerPosition = this;
    timer.Start();
}

void PlayerPosition::Render()
{
    // The note of the last snap is a debug aid the game never shows; only its expiry is kept.
    if (recentlySwitchedToPlayerPosition == this && timer.GetElapsedSeconds() > NOTE_TIME)
        recentlySwitchedToPlayerPosition = nullptr;
}
