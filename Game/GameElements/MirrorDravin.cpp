/*
 * Draws the player's model a second time as an image opposite the player. Render borrows the
 * model: it moves it to the pose from ImagePosition and ImageRotation, draws it with the fader's
 * value and puts it back. Update only advances the fader, and no player state is kept between
 * frames.
 */
#include "Game/GameElements/MirrorDravin.h"

#include "Game/Player/Player.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Quaternion.h"

static FactoryRegister<GameElement, MirrorDravin> registerMirrorDravin("MirrorDravin");

namespace
{
// Half a turn about the vertical axis, exactly.
constexpr Quaternion MIRROR_HALF_TURN(0.0f, 1.0f, 0.0f, 0.0f);
} // namespace

MirrorDravin::MirrorDravin()
{
    fader.SetFade(1.0f);
}

MirrorDravin::~MirrorDravin() = default;

void MirrorDravin::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MirrorDravin", name);
    GameElement::Serialize(serializer, name);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    SetPosition(position);
    SetRotation(rotation);
}

void MirrorDravin::Update(float dt)
{
    fader.Update(dt);
}

Vector3 MirrorDravin::ImagePosition(const Vector3& standing) const
{
    const Vector3 centre = GetPosition();
    // The half turn negates x and z of the offset and keeps y: with the centre at (10, 0, 5), a
    // player at (12, 1, 5) has the image at (8, 1, 5).
    return centre + MIRROR_HALF_TURN.Rotate(standing - centre);
}

Quaternion MirrorDravin::ImageRotation(const Quaternion& facing) const
{
    return facing * MIRROR_HALF_TURN;
}

void MirrorDravin::Render()
{
    Player* player = Player::singletonPointer;
    GrannyModel* model = player != nullptr ? player->GetModel() : nullptr;
    if (model == nullptr)
        return;
    const Vector3 standing = player->GetPosition();
    const Quaternion facing = player->GetRotation();
    model->SetPosition(ImagePosition(standing));
    model->SetRotation(ImageRotation(facing));
    player->RenderPlayer(fader.GetValue());
    // The model is shared with the player, so without this it would stay at the image's place.
    model->SetPosition(standing);
    model->SetRotation(facing);
}
