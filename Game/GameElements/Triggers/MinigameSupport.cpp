/*
 * Free helpers for triggers that take over the player: facing, camera, animation tracks, movement,
 * events, fading and drawing. They keep no state between calls; where a helper needs memory, as in
 * SetSyncListener and FadeOutAndHold, the caller owns the variable and passes it by reference.
 */
#include "Game/GameElements/Triggers/MinigameSupport.h"

#include "Game/Camera/ChaseCameraController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/StandardTechniques.h"

#include <cmath>

namespace MinigameSupport
{

// For two unit vectors the sum's length is 2 cos(angle / 2), so 1.55 accepts up to about 78
// degrees between them: 60 degrees gives 1.73 and passes, 90 gives 1.41 and fails. The direction
// is not normalised here and must already be of unit length. A zero toTarget leaves a sum of
// length 1 and counts as not facing.
bool IsFacing(const Vector3& direction, const Vector3& toTarget)
{
    constexpr float FACING_LIMIT = 1.55f;
    Vector3 d = toTarget;
    if (d.SquaredLength() > 0.0f)
        d.Normalize();
    return (direction + d).Length() >= FACING_LIMIT;
}

void ResetChaseCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    if (auto* chase = dynamic_cast<ChaseCameraController*>(camera->GetViewController()))
        chase->ForceCameraReset();
}

AnimationTracker* FindTrack(GrannyModel* model, const char* name)
{
    if (model == nullptr)
        return nullptr;
    // The result can be null, silently for a null model and with a warning for a missing track, so
    // callers have to test it.
    AnimationTracker* track = model->GetAnimationTracker(name, true);
    if (track == nullptr)
        Warning("mini-game: the player's model has no track \"%s\"; it is left out\n", name);
    return track;
}

void MoveByRootMotion(Player& player, float yaw, float dt)
{
    const Vector3 motion =
        player.animationController != nullptr ? player.animationController->GetFrameMotion() : Vector3::ZERO;
    const float s = std::sin(yaw);
    const float c = std::cos(yaw);
    // A rotation about the vertical axis that leaves height alone: motion (0, 0, 1) with a yaw of
    // 90 degrees becomes (1, 0, 0). The motion is already one frame's displacement, so it is not
    // multiplied by dt.
    const Vector3 turned(motion.x * c + motion.z * s, motion.y, -motion.x * s + motion.z * c);
    if (player.characterController != nullptr && player.characterController->IsInit())
        player.characterController->Update(dt, turned);
    else
        player.SetPosition(player.GetPosition() + turned);
}

void SetSyncListener(AnimationSyncListener& listener, bool& registered, bool on)
{
    // Repeated calls with the same wish do nothing, which holds only while the flag is changed
    // nowhere else.
    if (on == registered)
        return;
    if (on)
        AnimationSystem::Instance().RegisterSyncListener(&listener);
    else
        AnimationSystem::Instance().UnregisterSyncListener(&listener);
    registered = on;
}

void SendEvent(GameElement& element, GameEvent::Type type, int code)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
    {
        const Player* player = Player::singletonPointer;
        const Vector3 at = player != nullptr ? player->GetPosition() : Vector3::ZERO;
        // Noted before the event is delivered, so the position is the one from before any handler
        // moves the player.
        account.Note(String::Create("mini-game %s: event %d value %d, player at (%.2f, %.2f, %.2f)",
                                    element.GetName() != nullptr ? element.GetName() : "?", static_cast<int>(type),
                                    code, at.x, at.y, at.z)
                         .c_str());
    }
    ScriptParameter parameter;
    parameter.SetInt(code);
    element.OnEvent(GameEvent(type, parameter));
}

bool FadeOutAndHold(float fadeOutTime, float respawnDelay, float& stayBlackTimer, float dt)
{
    ScreenFader& fader = ScreenFader::Instance();
    // Meant to be called every frame until it returns true; a further call would start the fade to
    // black again.
    fader.Fade(0.0f, fadeOutTime);
    if (fader.GetAlpha() != 0.0f)
        return false;
    // With a delay of 1.0 and steps of 0.25, five black calls add up to 1.25 and the sixth returns
    // true. Even a delay of 0 holds for one call.
    if (stayBlackTimer <= respawnDelay)
    {
        stayBlackTimer += dt;
        return false;
    }
    // Cleared for the next fall, which would otherwise skip its hold.
    stayBlackTimer = 0.0f;
    fader.Fade(1.0f, 1.0f);
    return true;
}

void RenderTranslucent(GrannyModel& model, float alpha)
{
    RenderStatesBuffer states;
    // At an alpha of 0.35 the blend below mixes 35 percent of the model with 65 percent of what is
    // already drawn. The alpha is not clamped here, so the caller keeps it within 0 to 1.
    ColorTechnique::ApplyStates(&states, Color(1.0f, 1.0f, 1.0f, alpha), true, false, false, 1.0f);
    AlphaTechnique blend;
    blend.sourceBlend = RenderStates::BLEND_SOURCEALPHA;
    blend.destinationBlend = RenderStates::BLEND_INVSOURCEALPHA;
    blend.compare = RenderStates::COMPARE_GREATEREQUAL;
    blend.reference = TRANSLUCENT_ALPHA_REFERENCE;
    blend.alphaTest = false;
    blend.alphaBlending = true;
    blend.Begin(&states);
    model.Render();
    blend.End();
    // Both techniques record into the same buffer, so this one reset comes after the model is
    // drawn and the blend has ended.
    states.Reset();
}

} // namespace MinigameSupport
