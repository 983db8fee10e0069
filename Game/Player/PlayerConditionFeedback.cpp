/*
 * Drives a breathing loop of inhale and exhale whose lengths and sounds follow the player's
 * condition. Update lets ChooseBreathType pick the type only during an inhale, then works out the
 * phase lengths from the relaxation parameter or, in panic, from PanicFarness. The end of an
 * inhale starts the sound and the end of an exhale fades it out. The type therefore stays fixed
 * through the exhale, so that the sound stopped is the one that was started.
 */
#include "Game/Player/PlayerConditionFeedback.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Vector4.h"

#include <algorithm>
#include <cmath>

PlayerConditionFeedback::PlayerConditionFeedback(Player* owner) : player(owner) {}

void PlayerConditionFeedback::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PlayerConditionFeedback", name);
    serializer->SectionEnd();
}

void PlayerConditionFeedback::Reset()
{
    // Any of the three breaths may be sounding, so all are faded out before the type is forgotten.
    if (player && player->soundController)
        for (const int id : {SOUND_BREATH, SOUND_BREATH_SENSING, SOUND_BREATH_PANIC})
            player->soundController->StopSound(id, STOP_FADE_TIME);
    breathType = BREATH_TYPE_NORMAL;
    breathState = BREATH_INHALE;
    breathTimer = 0.0f;
    enemyBehindPlayer = nullptr;
}

void PlayerConditionFeedback::ChooseBreathType()
{
    enemyBehindPlayer = nullptr;
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    const EnemyManager& enemies = EnemyManager::Instance();
    if (camera)
    {
        const Matrix4 viewProjection = camera->viewMatrix * camera->projectionMatrix;
        // Stops at the first enemy out of sight in the manager's order, which need not be the
        // nearest one.
        for (unsigned i = 0; i < enemies.GetActiveEnemyCount() && !enemyBehindPlayer; ++i)
        {
            Enemy* enemy = enemies.GetActiveEnemy(i);
            if (!enemy || !enemy->CanBeHit())
                continue;
            const Vector3 eye = enemy->GetEntityPosition() + Vector3(0.0f, ENEMY_EYE_HEIGHT, 0.0f);
            const Vector4 clip = viewProjection * Vector4(eye.x, eye.y, eye.z, 1.0f);
            // Tested before the projection, because a point behind the camera can still divide to
            // coordinates inside the screen.
            bool outOfSight = (eye - camera->position).DotProduct(camera->direction) < 0.0f;
            if (!outOfSight && clip.w != 0.0f)
            {
                const float x = clip.x / clip.w;
                const float y = clip.y / clip.w;
                outOfSight = std::fabs(x) > SCREEN_EDGE || std::fabs(y) > SCREEN_EDGE;
            }
            if (outOfSight)
                enemyBehindPlayer = enemy;
        }
    }
    // Panic outranks sensing, and running out of oxygen sounds the same as sensing.
    if (enemyBehindPlayer)
        breathType = BREATH_TYPE_PANIC;
    else if ((player && player->IsSensing()) || Oxygen::Instance().IsOutOfOxygen())
        breathType = BREATH_TYPE_SENSING;
    else
        breathType = BREATH_TYPE_NORMAL;
}

float PlayerConditionFeedback::PanicFarness() const
{
    if (!enemyBehindPlayer || !player)
        return 1.0f;
    const float d = (player->GetPosition() - enemyBehindPlayer->GetEntityPosition()).Length();
    float m = 0.0f;
    if (const EnemyClassParameters* classParameters = EnemySettings::Instance().GetClassParameters(enemyBehindPlayer))
        m = classParameters->GetFloat(CLASS_PARAM_PANIC_NEAR);
    // A near distance at or past the far one leaves no range: the near times hold.
    if (m >= PANIC_FAR_DISTANCE)
        return 0.0f;
    // With m = 3, an enemy at 5 gives (5 - 3) / (7 - 3) = 0.5. The return above keeps the clamp
    // bounds in order and the divisor above zero.
    return (std::clamp(d, m, PANIC_FAR_DISTANCE) - m) / (PANIC_FAR_DISTANCE - m);
}

void PlayerConditionFeedback::Update(float dt)
{
    if (breathState == BREATH_INHALE)
        ChooseBreathType();
    // The timer is compared with lengths worked out anew in each update, so an approaching enemy
    // can cut short a phase already running.
    breathTimer += dt;
    PlayerSoundController* sounds = player ? player->soundController : nullptr;
    const float s = player ? player->parameters.GetFloat(PARAM_RELAXATION) : 1.0f;
    float u = 1.0f;
    switch (breathType)
    {
    case BREATH_TYPE_NORMAL:
        // s blends the two rhythms: 0.5 gives an inhale of 0.9 and an exhale of 1.1 seconds with
        // the default times.
        currentInhaleTime = inhaleTimeNormalRelaxed * s + inhaleTimeNormalStressed * (1.0f - s);
        currentExhaleTime = exhaleTimeNormalRelaxed * s + exhaleTimeNormalStressed * (1.0f - s);
        break;
    case BREATH_TYPE_SENSING:
        currentInhaleTime = sensingInhaleTime;
        currentExhaleTime = sensingExhaleTime;
        break;
    case BREATH_TYPE_PANIC:
        u = PanicFarness();
        currentInhaleTime = inhaleTimeEnemyFar * u + inhaleTimeEnemyNear * (1.0f - u);
        currentExhaleTime = exhaleTimeEnemyFar * u + exhaleTimeEnemyNear * (1.0f - u);
        break;
    }
    const int sound = breathType == BREATH_TYPE_NORMAL    ? SOUND_BREATH
                      : breathType == BREATH_TYPE_SENSING ? SOUND_BREATH_SENSING
                                                          : SOUND_BREATH_PANIC;
    if (breathState == BREATH_INHALE)
    {
        if (breathTimer < currentInhaleTime)
            return;
        breathTimer = 0.0f;
        breathState = BREATH_EXHALE;
        float volume = 0.0f;
        // Calm breath grows louder with stress: s = 0.5 gives 0.2, while s = 0.8 is clamped to 0
        // and stays silent under the 0.1 limit. Panic runs from 1/3 at the far distance to 1 at
        // the near one.
        if (breathType == BREATH_TYPE_NORMAL)
            volume = std::max(0.0f, 1.0f - s - 0.3f);
        else if (breathType == BREATH_TYPE_SENSING)
            volume = 0.7f;
        else
            volume = 1.0f / 3.0f + 2.0f / 3.0f * (1.0f - u);
        if (sounds && (breathType != BREATH_TYPE_NORMAL || volume > 0.1f))
            sounds->PlaySound(sound, true, volume);
        return;
    }
    if (breathTimer < currentExhaleTime)
        return;
    breathTimer = 0.0f;
    breathState = BREATH_INHALE;
    if (sounds)
        sounds->StopSound(sound, STOP_FADE_TIME);
}
