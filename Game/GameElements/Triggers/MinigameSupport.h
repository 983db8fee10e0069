#pragma once
// What the mini-game triggers share: the logical inputs they read, the
// integers of their outcome events, the facing test of their start, the
// chase camera's reset while they run, the player's tracks they weigh, the
// walk by the animation's own motion and the drawing of translucent figures.

#include "Library/GameElements/GameEvent.h"

class AnimationSyncListener;
class AnimationTracker;
class Camera;
class GameElement;
class GrannyModel;
class Player;
class Vector3;

namespace MinigameSupport
{
// Logical inputs.
constexpr int INPUT_STICK_X = 82;
constexpr int INPUT_STICK_Y = 83;
constexpr int INPUT_A_PRESSED_THIS_FRAME = 105;
constexpr int INPUT_A_PRESSED = 139;
constexpr int INPUT_REMOTE_ACCELERATION_X = 140;
constexpr int INPUT_REMOTE_ACCELERATION_Z = 142;
constexpr int INPUT_REMOTE_CIRCLE_X = 167;
constexpr int INPUT_REMOTE_CIRCLE_Y = 168;
constexpr int INPUT_NUNCHUK_ACCELERATION_Y = 173;

// The integers of TYPE_MINIGAME_EVENT.
constexpr int MINIGAME_STARTED = 0;
constexpr int MINIGAME_ENDED = 1;
constexpr int MINIGAME_FAILED = 2;
constexpr int MINIGAME_SUCCEEDED = 3;

// A mini-game's camera switch accepts any angle.
constexpr float CAMERA_MAX_ANGLE = 360.0f;
// Translucent figures are blended, and alpha-compared against this.
constexpr int TRANSLUCENT_ALPHA_REFERENCE = 128;

// The player's direction and the way to the target (normalised here) point
// the same way: |direction + d| >= 1.55.
bool IsFacing(const Vector3& direction, const Vector3& toTarget);
// The chase controller behind the camera, if it has one, starts behind the player again.
void ResetChaseCamera(Camera* camera);
// The model's track of that name; a missing one is reported and skipped.
AnimationTracker* FindTrack(GrannyModel* model, const char* name);
// The frame's root motion turned by the yaw moves the player.
void MoveByRootMotion(Player& player, float yaw, float dt);
// Registers or unregisters with the animation system once; `registered` keeps where it stands.
void SetSyncListener(AnimationSyncListener& listener, bool& registered, bool on);
// The event with the integer to the element's own OnEvent (its scripts hear it there);
// the run account notes it with the player's placement.
void SendEvent(GameElement& element, GameEvent::Type type, int code);
// After a fall: to black over the fade time, held black until the delay is
// passed, then in again over a second. True in the frame the fade-in starts.
bool FadeOutAndHold(float fadeOutTime, float respawnDelay, float& stayBlackTimer, float dt);
// The model drawn in white at this opacity, blended source alpha over
// inverse; the states are put back afterwards.
void RenderTranslucent(GrannyModel& model, float alpha);
} // namespace MinigameSupport
