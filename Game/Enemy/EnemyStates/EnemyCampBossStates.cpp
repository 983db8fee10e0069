/*
 * Holds two boss states that count down through phases: a lightning strike on a spot chosen during
 * the wind-up, and the return of dead minions beside the boss. Update runs the shared base work
 * first and stops there if that returns false; after the last phase the boss is asked for its next
 * move. The strike follows its own clock within the attack phase, and Exit calms the screen
 * effects it raised. The minion list is supplied through SetMinions and shrinks as its elements
 * are deleted, and the respawn can start only while that list has entries and none of them is
 * alive.
 */
#include "Game/Enemy/EnemyStates/EnemyCampBossStates.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>

namespace
{
float CampTuning(const Enemy* enemy, EnemyClassParameter which)
{
    return EnemySettings::Instance().GetClassParameters(enemy)->GetFloat(which);
}

// Played through the controller, which keeps hold of it.
void PlayHeld(Enemy* enemy, const char* name)
{
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySound(EnemyStateSounds::IdOf(name), false, 1.0f);
}
} // namespace

// ---- Lightning ----------------------------------------------------------------------------------

bool EnemyLightningState::CheckCanStart()
{
    const float range = CampTuning(enemy, PARAM_PUSH_MAXRANGE);
    return enabled && enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < range * range;
}

void EnemyLightningState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_PREPARE;
    timer = prepareTime;
    StartAnimationWithTimeScale(EnemyAnimationController::ANIM_LIGHTNING_ATTACK, prepareTime + attackTime);
    EnemyUtil::ShakeScreenTo(PREPARE_SHAKE, timer);
    strikeTime = 0.0f;
    strikeDone = false;
    prepareTime = 0.0f;
    enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_LIGHTNING_PREPARE));
    hitRadius = CampTuning(enemy, PARAM_LIGHTNING_HITRADIUS);
    PlayHeld(enemy, "en_skill_ligthning_prepare");
    const auto* info = dynamic_cast<const EnemyLightningSwitchInfo*>(parameters.info);
    // The shockwave is optional and only its pointer is kept, so it must stay alive until the
    // strike. Without a lightning record the strike shows no ring but still does its damage.
    hitShockwave = info != nullptr ? info->hitShockwave : nullptr;
}

bool EnemyLightningState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_PREPARE:
            // The hold gets no time of its own, so the next update goes straight on to the attack.
            timer = 0.0f;
            subState = SUBSTATE_HOLD;
            EnemyStateSounds::PlayAt(enemy->soundController, "en_skill_ligthning_control", enemy->GetPosition());
            break;
        case SUBSTATE_HOLD:
            subState = SUBSTATE_ATTACK;
            timer = attackTime;
            PlayHeld(enemy, "en_skill_lightning_hit");
            break;
        default: enemy->CheckStartMove(); break;
        }
    }
    if (subState == SUBSTATE_PREPARE)
    {
        prepareTime += dt;
        const Player* player = Player::singletonPointer;
        // Facing and aim point follow the player only up to this time. Afterwards the last stored
        // position stays the target, which gives the player the rest of the wind-up to move out of
        // it.
        if (prepareTime < AIM_FREEZE_TIME && player != nullptr)
        {
            EnemyUtil::FaceGhostToTarget(enemy, dt, false, player->GetPosition());
            aimPosition = player->GetPosition();
        }
    }
    else if (subState == SUBSTATE_ATTACK)
    {
        strikeTime += dt;
        // The strike comes a little into the attack phase, and the flag keeps later updates of the
        // same phase from repeating it.
        if (!strikeDone && strikeTime > STRIKE_TIME)
            Strike();
    }
    return true;
}

void EnemyLightningState::Strike()
{
    strikeDone = true;
    if (hitShockwave != nullptr)
    {
        hitShockwave->SetPosition(aimPosition + Vector3(0.0f, IMPACT_RING_LIFT, 0.0f));
        hitShockwave->SetActive(true);
    }
    Player* player = Player::singletonPointer;
    // Damage depends on the distance to the stored aim point, not to the boss. Both sides are
    // squared: with a radius of 2, a player 1.5 from the point gives 2.25, below 4, and is hit.
    if (player != nullptr && (player->GetPosition() - aimPosition).SquaredLength() < hitRadius * hitRadius)
        player->HitPlayer(Player::HITTYPE_LIGHTNING, Vector3::Y_AXIS, CampTuning(enemy, PARAM_RANGED_ATTACK_DAMAGE));
    ScreenFader::Instance().DoScreenFlash(FLASH_IN, FLASH_STAY, FLASH_OUT, Color::WHITE);
    // The countdown still holds what is left of the attack, so the shake is given that remaining
    // time.
    EnemyUtil::ShakeScreenTo(STRIKE_SHAKE, timer);
}

// Runs however the state ends, so a boss interrupted in the wind-up does not leave the shake from
// Init behind.
void EnemyLightningState::Exit(StateSwitchParameters parameters)
{
    EnemyBaseState::Exit(parameters);
    ScreenFader::Instance().Fade(1.0f, CALM_TIME);
    EnemyUtil::ShakeScreenTo(0.0f, CALM_TIME);
}

// ---- Respawning the minions ---------------------------------------------------------------------

EnemyRespawnMinionsState::EnemyRespawnMinionsState(Enemy* owner, EnemyStateMachine* machine)
    : EnemyBaseState(owner, machine)
{
    toRespawnEnemies.reserve(RESERVED_MINIONS);
}

EnemyRespawnMinionsState::~EnemyRespawnMinionsState()
{
    // Ends the listening before the list goes away, so no deletion notice can reach a destroyed
    // state.
    StopListening();
}

// Replaces the whole list and keeps one rule: the state listens for deletions exactly while it has
// minions to watch. The check before starting avoids registering twice when one filled list
// replaces another.
void EnemyRespawnMinionsState::SetMinions(const std::vector<Enemy*>& minions)
{
    toRespawnEnemies = minions;
    if (toRespawnEnemies.empty())
        StopListening();
    else if (!IsListening())
        StartListening();
}

void EnemyRespawnMinionsState::OnGameElementDeleted(GameElement* element)
{
    // Only addresses are compared, so the element being deleted is never read. Removing it here
    // keeps dead pointers out of the start check and the respawn.
    std::erase_if(toRespawnEnemies, [element](const Enemy* minion) { return minion == element; });
    if (toRespawnEnemies.empty())
        StopListening();
}

bool EnemyRespawnMinionsState::CheckCanStart()
{
    // The empty test is needed because none_of is true for an empty list, which would let the boss
    // start with nobody to bring back.
    return enabled && !toRespawnEnemies.empty() &&
           std::none_of(toRespawnEnemies.begin(), toRespawnEnemies.end(),
                        [](const Enemy* minion) { return minion->IsAlive(); });
}

void EnemyRespawnMinionsState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_PREPARE;
    // Both times are added, so the minions appear once the animation has run its full length. The
    // second phase then waits respawnTime again before the boss moves on.
    timer = prepareTime + respawnTime;
    StartAnimationWithTimeScale(EnemyAnimationController::ANIM_RESPAWN_MINIONS, timer);
}

bool EnemyRespawnMinionsState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    if (timer > 0.0f)
        return true;
    if (subState == SUBSTATE_PREPARE)
    {
        timer = respawnTime;
        subState = SUBSTATE_RESPAWN;
        RespawnBesideBoss();
    }
    else
        enemy->CheckStartMove();
    return true;
}

// Places the minions around the boss at a fixed distance, to either side of the direction to the
// player, or of the boss's own facing when there is no player.
void EnemyRespawnMinionsState::RespawnBesideBoss()
{
    const Vector3 at = enemy->GetPosition();
    Vector3 toPlayer = Player::singletonPointer != nullptr ? Player::singletonPointer->GetPosition() - at
                                                           : enemy->GetRotation().Rotate(Vector3::Z_AXIS);
    toPlayer.y = 0.0f;
    const float heading = Math::GetAngleY(toPlayer);
    // Respawning may not touch the list: a copy is walked.
    const std::vector<Enemy*> minions = toRespawnEnemies;
    for (size_t i = 0; i < minions.size(); ++i)
    {
        Enemy* minion = minions[i];
        minion->Respawn(true);
        const float side = MIN_SIDE_ANGLE + SIDE_ANGLE_SPREAD * Random::Unit();
        // Even entries go to one side and odd ones to the other: with a heading of 90 and a side
        // angle of 40, the first minion stands at 130 and the second at 50. The random share keeps
        // those on the same side from always lining up.
        const float angle = i % 2 == 0 ? heading + side : heading - side;
        Vector3 place = at + Quaternion(Vector3::Y_AXIS, angle).Rotate(Vector3(0.0f, 0.0f, MINION_DISTANCE));
        float ground = place.y;
        // Where no ground is found, the minion keeps the boss's height.
        if (EnemyUtil::GetGroundHeight(place, ground, GROUND_SEARCH_UP, enemy))
            place.y = ground;
        // Set after Respawn, so this place overrides whatever position the respawn gave the
        // minion.
        minion->SetPosition(place);
    }
}
