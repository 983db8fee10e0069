// The summit boss's fight: construction, its settings and save data, the
// frame, the stages and the decisions that start its moves.
#include "Game/Enemy/SummitBoss.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/BoneAnimator.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/Shield.h"
#include "Game/VisualFx/Shockwave.h"
#include "Game/World/World.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Sound/SoundEvent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// Registers the boss under the name "SummitBoss" and drives its fight as two nested machines:
// currentStage picks the phase, currentState the move within it. Update runs each frame's work for
// the move in progress, while AdvanceBossState chooses the move that follows and hands it to
// stateMachine through RequestIdle, RequestStrafe or SetState. Losing half its life only raises
// waitingForStage3; the moves then steer back to idle, where Update makes the change. Death leads
// to stage 4, which recovers into stage 3. The particle systems and waves are shared and must be
// set up by OnLevelInit before a boss uses them.
static FactoryRegister<GameElement, SummitBoss> registerSummitBoss("SummitBoss");

namespace SummitBossFight
{
using Anim = EnemyAnimationController;

// Several ids may share one clip, as the idle and teleport ids do here. The name "recoverStop" is
// also compared as text in Update during STATE4_RECOVER, so renaming it here alone would stop the
// boss from turning to the player while it recovers.
const Enemy::AnimationName animations[] = {
    {Anim::ANIM_IDLE, "idle", 1.0f},
    {Anim::ANIM_TELEPORT_IN, "idle", 1.0f},
    {Anim::ANIM_TELEPORT_OUT, "idle", 1.0f},
    {Anim::ANIM_STRAFE_LEFT, "strafeLeftLoop", 1.0f},
    {Anim::ANIM_STRAFE_RIGHT, "strafeRightLoop", 1.0f},
    {Anim::ANIM_SWEEP, "swoop", 1.0f},
    {Anim::ANIM_WINDBLOW, "windAttack", 1.0f},
    {Anim::ANIM_SMASH_ATTACK, "smashAttack", 1.0f},
    {Anim::ANIM_SMASH_STOP, "smashStop", 1.0f},
    {Anim::ANIM_SMASH_STUCK, "smashStuck", 1.0f},
    {Anim::ANIM_SMASH_STUCK_FREE, "smashStuckFree", 1.0f},
    {Anim::ANIM_SMASH_STUCK_ATTACKED, "stuckAttacked", 1.0f},
    {Anim::ANIM_LIGHTNING_PREPARE, "rangedStart", 1.0f},
    {Anim::ANIM_LIGHTNING_HOLD, "rangedHold", 1.0f},
    {Anim::ANIM_LIGHTNING_ATTACK, "rangedAttack", 1.0f},
    {Anim::ANIM_DEATH, "recoverLoop", 1.0f},
    {Anim::ANIM_TRIUMPH, "scream", 1.0f},
    {Anim::ANIM_RECHARGE, "recoverStop", 1.0f},
};

// Resting reach of the blades before Create halves it.
constexpr float BLADE_REACH[SummitBoss::NUM_BLADES] = {0.0f, 0.1f, 0.2f, 0.4f, 0.7f, 0.9f, 1.3f, 1.6f, 1.8f, 2.0f};

// The spacing of floats just above 1. Update uses it to tell a fader still at zero from one
// already rising.
constexpr float EPSILON = 1.1920929e-07f;
constexpr float STAGE_IDLE_TIME = 1.0f;
constexpr float STAGE3_IDLE_TIME = 2.0f;
constexpr float SWOOP_REACH = 4.0f;
constexpr float BLADES_FADE_TIME = 2.0f;
constexpr float BLADES_RETURN_TIME = 1.5f;
constexpr float WAIT3_ACCELERATION = 3.0f;
// Compared with a squared length, so the boss stops drifting about 0.71 units from its origin, not
// 0.5.
constexpr float WAIT3_STOP_SQUARED = 0.5f;
// Must stay below the stopping distance of about 0.71, otherwise the speed limit in MoveToOrigin
// could reach zero or turn negative and push the boss outwards.
constexpr float WAIT3_KEEP_OFF = 0.4f;
constexpr float WAIT3_TURN = 0.4f;
constexpr float ACTIVE_FADE_TIME = 1.0f;
constexpr float MOVE_PLAYER_AWAY_TIME = 3.0f;
// Together with MAX_RANDOM_STRAFES this bounds the strafes before an unprovoked attack. Counts 0
// and 1 never attack, 2 to 7 roll against attackProp and 8 always attacks, so an undisturbed boss
// strafes between two and eight times.
constexpr int MIN_RANDOM_STRAFES = 2;
constexpr int MAX_RANDOM_STRAFES = 7;
constexpr float IDLE_DISTANCE_SCALE = 20.0f;
constexpr float IDLE_MIN_FACTOR = 0.1f;

EnemyClassParameters* ClassOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

// Writes to the parameter set found for this enemy rather than to a member of the boss, so the
// value outlives a stage and each stage has to set it anew. Without a parameter set nothing
// happens.
void SetTilt(const Enemy* enemy, bool on)
{
    if (EnemyClassParameters* tuning = ClassOf(enemy))
        tuning->SetValue(PARAM_TILT_PLAYER_CAM, on);
}

// Without a player the enemy's own position is returned, so distances come out as zero and callers
// need no null check of their own.
Vector3 PlayerPosition(const Enemy* enemy)
{
    return Player::singletonPointer != nullptr ? Player::singletonPointer->GetPosition() : enemy->GetPosition();
}

// Spreads evenly to both sides of the base: with base 2 and variance 0.5, a Unit of 0 gives 1.5,
// 0.5 gives 2 and 1 gives 2.5. A variance larger than the base can give a negative time.
float Variation(float base, float variance)
{
    return base + variance * 2.0f * (Random::Unit() - 0.5f);
}
} // namespace SummitBossFight

// ---- ParticleSettings -------------------------------------------------------------------------

void SummitBoss::ParticleSettings::Serialize(Serializer* serializer, const char* name)
{
    // The same calls serve reading and writing, since each field is passed by address. Every inner
    // section is closed before the next one opens, and the last SectionEnd closes the outer one,
    // so a new group has to keep the pairs balanced.
    serializer->Section("ParticleSettings", name);
    serializer->Section("Blades Particles", "Unknown");
    serializer->Update("Max Ground Dist", &maxGroundDistance);
    serializer->Update("Max Emit", &maxNumBladeParticles);
    serializer->Update("Rotation Speed", &rotSpeedFactor);
    serializer->Update("Centrifugal Force", &centrifugalForce);
    serializer->Update("Max Y-Dist For Rotation", &rotMaxYDist);
    serializer->Update("Suckup Factor", &suckUpFactor);
    serializer->Update("Suckup Max Dist XZ", &suckUpMaxDistXZ);
    serializer->Update("Suckup Min Dist Y", &suckUpMinDistY);
    serializer->Update("Suckup Max Dist Y", &suckUpMaxDistY);
    serializer->SectionEnd();
    serializer->Section("Wind Particles", "Unknown");
    serializer->Update("Suck Emit Number", &windSuckParticlesEmitNumber);
    serializer->Update("Blow Emit Number", &windBlowParticlesEmitNumber);
    serializer->SectionEnd();
    serializer->Section("Smash Particles", "Unknown");
    serializer->Update("Max Emit Time After Groundhit", &smashMaxEmitTime);
    serializer->Update("Emit Rate", &smashEmitRate);
    serializer->SectionEnd();
    serializer->Section("Smash Wave", "Unknown");
    serializer->Update("Y Distance To Ground", &smashWaveYOffset);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

// ---- Shared effects ---------------------------------------------------------------------------

void SummitBoss::OnLevelInit()
{
    // The effects exist only in the boss's own level. Elsewhere the shared pointers are left as
    // they are, which is why code such as Serialize checks them for null.
    if (World::Instance().currentLevelId != LEVEL_ID)
        return;
    OnLevelExit(); // a level entered twice keeps one set
    particleSettings = new ParticleSettings;
    bladesParticles = new FastParticleSystem;
    windSuckParticles = new FastParticleSystem;
    windBlowParticles = new FastParticleSystem;
    smashParticles = new FastParticleSystem;
    smashWave = new Shockwave;
    lightningWave = new Shockwave;
    // The boss runs its waves itself.
    smashWave->SetStatus(STATUS_SKIP_CONTAINER, true);
    lightningWave->SetStatus(STATUS_SKIP_CONTAINER, true);
    // The cast may be missing. The objects are then still created and simply carry their names
    // themselves, so the later code can use them either way.
    Cast* cast = CastManager::Instance().GetCast(String(PARTICLES_CAST));
    const std::pair<Object*, const char*> members[] = {
        {particleSettings, SETTINGS_MEMBER}, {bladesParticles, BLADES_MEMBER},
        {windSuckParticles, WIND_SUCK_MEMBER}, {windBlowParticles, WIND_BLOW_MEMBER},
        {smashParticles, SMASH_MEMBER},     {smashWave, SMASH_WAVE_MEMBER},
        {lightningWave, LIGHTNING_WAVE_MEMBER},
    };
    for (const auto& [object, name] : members)
    {
        if (cast != nullptr)
            cast->AddMember(object, name, false, false);
        else
            object->SetName(name);
    }
}

// Can be called repeatedly or before any set exists, because drop skips null pointers and clears
// each one it deletes. OnLevelInit relies on that when it calls this first.
void SummitBoss::OnLevelExit()
{
    Cast* cast = CastManager::Instance().GetCast(String(PARTICLES_CAST));
    auto drop = [cast](auto*& object)
    {
        if (object == nullptr)
            return;
        // Has to come before the delete, or the cast would be left holding a pointer to a
        // destroyed object.
        if (cast != nullptr)
            cast->RemoveMember(object);
        delete object;
        object = nullptr;
    };
    // Released in the reverse order of their creation in OnLevelInit. A new shared effect needs a
    // line here as well as there, or it leaks when the level ends.
    drop(lightningWave);
    drop(smashWave);
    drop(smashParticles);
    drop(windBlowParticles);
    drop(windSuckParticles);
    drop(bladesParticles);
    drop(particleSettings);
}

// ---- Construction -----------------------------------------------------------------------------

SummitBoss::SummitBoss() : WeakSpotEnemy(EnemySettings::ENEMY_SUMMITBOSS, CLASS_NAME, CLASS_NAME)
{
    characterType = CHARACTER_ENEMY_SUMMITBOSS;
    SetBoundingSphere(Sphere(Vector3::ZERO, BOUNDING_RADIUS));
    useNormalParticleEffect = false;
    for (int i = 0; i < NUM_BLADES; ++i)
        blades[i].originalBladeRadius = SummitBossFight::BLADE_REACH[i];
    using M = EnemyStateMachine;
    // These states are created up front so that the later SetState calls find them. A move that
    // uses a further state needs its entry here unless the base class provides it.
    for (State state : {M::STATE_STRAFE, M::STATE_SWOOP, M::STATE_WINDBLOW, M::STATE_SMASH_MELEE,
                        M::STATE_LIGHTNING_SUMMIT, M::STATE_SUMMIT_DEATH, M::STATE_ANIMATION})
        stateMachine->CreateState(state, this);
    constexpr unsigned cleared = STATUS_RENDER_FRUSTUM_TEST | STATUS_UPDATE_FRUSTUM_TEST | STATUS_TRANSPARENT;
    ClearStatus(cleared, true);
}

SummitBoss::~SummitBoss()
{
    // The enemy's destruction removes the library the overlays play from.
    StopOverlays();
    DestroyBody();
    lightningFx.Exit();
}

// Looks up a text such as "2 swoop" from stage and state. The names lie stage by stage in blocks
// of 12: stage 2 with state value 6 gives index (2 - 1) * 12 + 6 = 18. STATES therefore has to
// follow the numeric order of the state values.
const char* SummitBoss::GetBehaviourName() const
{
    static constexpr const char* STATES[] = {"idle",      "scream",     "random strafe", "strafe to sweep start",
                                             "wind blow", "strafe through free spots", "swoop", "wait",
                                             "smash",     "lightning",  "dead",          "recover"};
    static constexpr unsigned STAGES = 4;
    // Built once: the account keeps the pointer until the name changes.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> all;
        for (unsigned stage = 1; stage <= STAGES; ++stage)
            for (const char* state : STATES)
                all.push_back(std::to_string(stage) + " " + state);
        return all;
    }();
    // The unsigned cast turns a negative state into a huge number, so the single upper bound below
    // rejects it too.
    const unsigned state = static_cast<unsigned>(currentState);
    if (currentStage < 1 || currentStage > STAGES || state >= std::size(STATES))
        return "?";
    return names[(currentStage - 1) * std::size(STATES) + state].c_str();
}

// Everything lies inside one section, the base class's values first. Reading and writing share
// this order, so an added setting belongs at the same place for both.
void SummitBoss::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section(CLASS_NAME, name);
    Enemy::Serialize(serializer, name);
    serializer->Update("Attack Prop", &attackProp);
    serializer->Update("Lightning Attack after Smash Prob", &probabilityLightningAfterSmash);
    serializer->Update("Stage1 Position Offset", &stage1PositionOffset);
    serializer->Section("SafeSpots", "Unknown");
    for (int i = 0; i < NUM_SAFE_SPOTS; ++i)
    {
        char key[32];
        // Keys count from 1 while the array counts from 0: safeSpots[0] is stored as "Spot 1".
        std::snprintf(key, sizeof key, "Spot %d", i + 1);
        serializer->Update(key, safeSpots[i]);
    }
    serializer->SectionEnd();
    serializer->Section("Idle Times", "Unknown");
    serializer->Update("Random Strafe Base", &randomStrafeIdleTimeBase);
    serializer->Update("Random Strafe Variance", &randomStrafeIdleTimeVariance);
    serializer->Update("After Sweep Base", &afterSweepIdleTime);
    serializer->Update("After Sweep Variance", &afterSweepIdleTimeVariance);
    serializer->SectionEnd();
    serializer->Section("Weak Spots", "Unknown");
    SerializeWeakSpots(serializer);
    serializer->SectionEnd();
    lightningFx.Serialize(serializer, name);
    serializer->SectionEnd();
    // Applied after loading only, and only where the level created the shared system; writing
    // leaves the flag untouched.
    if (serializer->IsReading() && bladesParticles != nullptr)
        bladesParticles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
}

// A restored boss always begins again at stage 1, because Reset ends in SetStage(1). Whatever the
// base class read about the fight's progress is followed by that restart.
void SummitBoss::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section(CLASS_NAME, name);
    Enemy::SerializeSaveData(serializer, name);
    // Only a restored boss starts over: writing a save must not touch the live fight.
    if (serializer->IsReading())
        Reset();
    serializer->SectionEnd();
}

void SummitBoss::Create()
{
    CreateFigure(ANIMATION_LIBRARY, SENSE_BONE, 1.0f, SummitBossFight::animations);
    BuildBody();
    // Set to -1 first so that a missing model, a missing skeleton and an unknown bone all end in
    // the same "not found" value, which is only warned about and does not stop the creation.
    mouthBoneIndex = -1;
    if (const GrannyModel* body = GetModel(); body != nullptr && body->GetSkeleton() != nullptr)
        mouthBoneIndex = body->GetSkeleton()->FindBone(MOUTH_BONE, -1);
    if (mouthBoneIndex < 0)
        Warning("Enemy '%s': mouth bone not found!\n", GetName());
    const EnemyClassParameters* tuning = SummitBossFight::ClassOf(this);
    // Comes last because it is given the finished figure with its claw bones. Without class
    // parameters the hit radius is 0. The wave is the shared one from OnLevelInit and is only lent
    // here, as OnLevelExit deletes it.
    lightningFx.Init(this, RIGHT_CLAW_BONE, LEFT_CLAW_BONE,
                     tuning != nullptr ? tuning->GetFloat(PARAM_LIGHTNING_HITRADIUS) : 0.0f, lightningWave);
}

// Overlays stop first, while the animation data they play from still exists, and the base class
// goes last, after the parts built on top of it are gone.
void SummitBoss::Destroy()
{
    StopOverlays();
    lightningFx.Exit();
    DestroyBody();
    Enemy::Destroy();
}

bool SummitBoss::RequestAnimation(AnimationId id, bool loop)
{
    return PlayAsCurrentAnimation(id, loop);
}

void SummitBoss::ComputeShaderValues(float& brightness, float& opacityFactor, float& third)
{
    brightness = 1.0f;
    opacityFactor = 1.0f;
    third = 1.0f;
}

// Death is just another stage here: stage 4 plays the death state, then the recovery, and
// AdvanceStage4 sends the boss on to stage 3.
void SummitBoss::OnDeath(bool)
{
    SetStage(4);
}

// Turns a kind of hit into the class parameter holding its damage. An unknown kind, a null enemy
// and an enemy without parameters all give UNSUPPORTED_HIT_DAMAGE. A new attack needs its own case
// here.
float SummitBoss::GetPlayerDamage(Enemy* enemy, Player::HitType hitType)
{
    EnemyClassParameter which;
    switch (hitType)
    {
    case Player::HITTYPE_SUMMITBOSS_BLADES: which = PARAM_BLADES_DAMAGE; break;
    case Player::HITTYPE_LIGHTNING: which = PARAM_RANGED_ATTACK_DAMAGE; break;
    case Player::HITTYPE_SMASH_ATTACK: which = PARAM_MELEE_DAMAGE; break;
    case Player::HITTYPE_SUMMITBOSS_SWOOP: which = PARAM_DRIVEBY_DAMAGE; break;
    default: Error("Unsupported hittype\n"); return UNSUPPORTED_HIT_DAMAGE;
    }
    const EnemyClassParameters* tuning = enemy != nullptr ? SummitBossFight::ClassOf(enemy) : nullptr;
    return tuning != nullptr ? tuning->GetFloat(which) : UNSUPPORTED_HIT_DAMAGE;
}

// ---- The frame --------------------------------------------------------------------------------

void SummitBoss::Update(float dt)
{
    using namespace SummitBossFight;
    if (!IsActive())
    {
        // Zeroing the fader while inactive makes the next active frame start the fade from the
        // beginning, so each activation fades in over ACTIVE_FADE_TIME.
        activeFader.SetFade(0.0f);
        return;
    }
    if (activeFader.GetValue() < EPSILON)
        activeFader.FadeTo(1.0f, ACTIVE_FADE_TIME);
    activeFader.Update(dt);
    if (touchTimeout > 0.0f)
        touchTimeout -= dt;
    // CheckStageSwitch only asks for stage 3; the change is made here, once the boss is idle and
    // no overlay is playing, so no move is cut off halfway.
    if (currentStage == 2 && waitingForStage3 && currentState == STATE_IDLE && !AreOverlaysPlaying())
        SetStage(3);
    // Evaluated each frame, because the arm may be hit only while the boss is stuck. Stage 4 is
    // left out, so the COLLISION_ALL set on death stays in force.
    if (currentStage == 3)
        SetCollision(IsStuck() ? COLLISION_RIGHT_ARM : COLLISION_NONE);
    // Pins the boss to its place before the base update, so the whole frame already works with
    // this position.
    if (currentStage == 1)
        SetPosition(origin + stage1PositionOffset);

    Enemy::Update(dt);
    // Assigned after the base update so that 1 is what the rest of the frame sees, whatever that
    // update left behind.
    solidness = 1.0f;
    if (IsAwareOfPlayer())
        UseTranslationAndRotationFromAnim(false);

    // Follows the base update because GetMatrix should already reflect this frame's movement. The
    // bones are animated before the hit skeleton is refreshed, and TestCollision runs further
    // down.
    if (boneAnimator != nullptr)
        boneAnimator->Update(dt);
    if (hitSkeleton != nullptr)
        hitSkeleton->Update(GetMatrix());

    switch (currentState)
    {
    case STATE2_STRAFE_THROUGH_FREE_SPOTS: SendEvent(GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_UPDATE); break;
    case STATE2_SWEEP_ATTACK:
        if (swoopSkeleton != nullptr)
            swoopSkeleton->Update(GetMatrix());
        SendEvent(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_UPDATE);
        break;
    case STATE2_WINDBLOW_ATTACK:
        // Shifts the safe zones for as long as the wind blows. AdvanceStage2 puts them back with
        // ResetSafeZonePositions before it picks a spot.
        AdjustSafeZonePositions();
        UpdateWindParticles(dt);
        break;
    case STATE3_SMASH_MELEE: UpdateSmashParticles(dt); break;
    case STATE3_WAIT: MoveToOrigin(dt); break;
    case STATE4_RECOVER:
    {
        const char* ending = animationController != nullptr ? animationController->GetCurrentEndAnimationName()
                                                            : nullptr;
        // The boss holds its direction until the recovery clip is reached, then turns slowly, with
        // time scaled by 0.4.
        if (ending != nullptr && std::strcmp(ending, "recoverStop") == 0)
            TurnToPlayer(WAIT3_TURN * dt);
        break;
    }
    default: break;
    }

    // Weak spots are open exactly while the boss is stuck. Doing this each frame closes them by
    // itself when it breaks free, and it also overrides any other caller's setting from the frame
    // before.
    EnableWeakSpots(IsStuck());
    InitializeWeakSpotParticles();
    UpdateWeakSpotParticles(dt);

    UpdateBlades(dt);
    if (soundController != nullptr)
        soundController->SetPosition(SOUND_STRAFE, GetPosition());
    UpdateOverlays(dt);
    if (currentStage == 3 || currentStage == 4)
        TestCollision(dt);
    // Mesh 0 is skipped, so blade i belongs to mesh i + 1, and a model with fewer meshes just ends
    // the loop early. The copy comes after TestCollision, which therefore still finds the previous
    // frame's positions in oldBladePositions.
    if (GrannyModel* body = GetModel())
        for (int i = 0; i < NUM_BLADES && i + 1 < body->GetMeshCount(); ++i)
            if (body->GetMeshBinding(i + 1)->matrix != nullptr)
                blades[i].oldBladePositions = blades[i].currentBladePositions;

    // Starts as the player's position and is handed to GetRunningLightningStrike, which must run
    // before the effect's update because that needs both the strike flag and the target.
    Vector3 target = PlayerPosition(this);
    const bool strike = GetRunningLightningStrike(target);
    lightningFx.Update(dt, currentState == STATE3_LIGHTNING, strike, target);
}

// SetStage(1) has to stay last: it requests the first idle and sends the stage event, and both
// should meet a boss whose base state, faders and weak spots are already back at their start.
void SummitBoss::Reset()
{
    numRandomStrafes = 0;
    bladeRadiusFader.SetFade(1.0f);
    bladesFader.SetFade(1.0f);
    wasHitWhileStrafe = false;
    waitingForStage3 = false;
    numHits = 0;
    timeSinceLastHit = 99.0f;
    StopOverlays();
    Enemy::Reset();
    fader.SetFade(1.0f);
    ResetWeakSpots();
    SetStage(1);
}

// ---- Stages -----------------------------------------------------------------------------------

void SummitBoss::SetStage(unsigned stage)
{
    using namespace SummitBossFight;
    // Strafe count and hit flag belong to a stage, so neither can trigger an attack in the next
    // one.
    numRandomStrafes = 0;
    // Kept because stage 3 is entered from two sides. Coming from stage 2 the boss is set on its
    // origin facing the player, while coming from the recovery in stage 4 it stays where it is.
    const unsigned before = currentStage;
    currentStage = stage;
    wasHitWhileStrafe = false;
    switch (stage)
    {
    case 1:
        SetTilt(this, false);
        SetCollision(COLLISION_NONE);
        RequestIdle(STAGE_IDLE_TIME, true, true);
        currentState = STATE_IDLE;
        break;
    case 2:
        if (soundController != nullptr)
        {
            soundController->PlaySound(SOUND_STRAFE, false, 1.0f);
            if (SoundEvent* event = soundController->GetSoundEvent(SOUND_STRAFE))
            {
                int rolloff = 0;
                float minimum = 0.0f;
                float maximum = 0.0f;
                // Reads the current values first so that rolloff and minimum distance can be
                // passed back unchanged; only the maximum and the activation distance are
                // replaced.
                event->Get3dAttributes(rolloff, minimum, maximum, false);
                event->Set3dAttributes(static_cast<SoundEvent::Rolloff>(rolloff), minimum, STRAFE_SOUND_MAX_DISTANCE,
                                       STRAFE_SOUND_ACTIVATION_DISTANCE);
            }
            soundController->SetPosition(SOUND_STRAFE, GetPosition());
        }
        SetTilt(this, true);
        SetCollision(COLLISION_NONE);
        SetStage2StartPosition();
        RequestIdle(STAGE_IDLE_TIME, false, true);
        currentState = STATE_IDLE;
        waitingForStage3 = false;
        break;
    case 3:
        waitingForStage3 = false;
        if (before == 2)
        {
            SetPosition(origin);
            EnemyUtil::FaceGhostToTarget(this, 0.0f, true, PlayerPosition(this));
        }
        SetTilt(this, true);
        SetCollision(COLLISION_NONE);
        RequestIdle(STAGE_IDLE_TIME, true, true);
        currentState = STATE_IDLE;
        break;
    case 4:
        SetTilt(this, false);
        SetCollision(COLLISION_ALL);
        // The death state is requested before the faders and timers are set. From here
        // AdvanceStage4 takes over, with STATE4_DEAD as its starting point.
        SetState(EnemyStateMachine::STATE_SUMMIT_DEATH, nullptr);
        currentState = STATE4_DEAD;
        Message("Enemy '%s': Dead\n", GetName());
        EnableWeakSpots(false);
        bladesFader.FadeTo(0.0f, BLADES_FADE_TIME);
        movePlayerAwayTimer = MOVE_PLAYER_AWAY_TIME;
        movePlayerAwayDistance = 0.0f;
        break;
    default: break;
    }
    ScriptParameter number;
    number.SetInt(static_cast<int>(stage));
    // Sent last, so a receiver that looks at the boss finds the new stage, state and collision
    // already in place.
    OnEvent(GameEvent(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE, number));
}

// Puts the boss one unit from its origin in the direction the player is looking. With the origin
// at (10, 0, 5) and a player looking along +X, it starts at (11, 0, 5). Without a player the Z
// axis is used. The turn follows the move, since it depends on the new position.
void SummitBoss::SetStage2StartPosition()
{
    Vector3 facing = Vector3::Z_AXIS;
    if (Player* player = Player::singletonPointer)
        facing = player->GetRotation().Rotate(Vector3::Z_AXIS);
    SetPosition(origin + facing);
    EnemyUtil::FaceGhostToTarget(this, 0.0f, true, SummitBossFight::PlayerPosition(this));
}

// The first test also guards the division against a maximum life of zero. Exactly half counts: 100
// of 200 gives 0.5 and raises the flag. Nothing lowers it again before SetStage or Reset.
void SummitBoss::CheckStageSwitch()
{
    if (currentStage == 2 && maxLife > 0.0f && currentLife / maxLife <= 0.5f)
        waitingForStage3 = true;
}

// ---- Decisions --------------------------------------------------------------------------------

bool SummitBoss::AdvanceBossState()
{
    // While a decision is made, currentState still names the move being left, and each branch sets
    // it to the new one after requesting it.
    switch (currentStage)
    {
    case 1: return AdvanceStage1();
    case 2: return AdvanceStage2();
    case 3: return AdvanceStage3();
    case 4: return AdvanceStage4();
    default: return false;
    }
}

// Only the scream has a follow-up here, a one second idle. Other states are left alone, and
// nothing in this function leaves stage 1.
bool SummitBoss::AdvanceStage1()
{
    if (currentState == STATE1_SCREAM)
    {
        RequestIdle(SummitBossFight::STAGE_IDLE_TIME, false, false);
        currentState = STATE_IDLE;
    }
    return false;
}

bool SummitBoss::AdvanceStage2()
{
    using namespace SummitBossFight;
    switch (currentState)
    {
    case STATE_IDLE:
        // Tested before the pending stage change, so a due attack may still begin. It is then
        // broken off at the sweep start, where waitingForStage3 is checked again.
        if (ShouldStartAttack())
        {
            StartAttack();
        }
        else if (!waitingForStage3)
        {
            ++numRandomStrafes;
            RequestStrafe(origin, false, Vector3::ZERO, Vector3::ZERO, false);
            currentState = STATE2_RANDOM_STRAFE;
        }
        return true;
    case STATE2_RANDOM_STRAFE:
        // A hit during the strafe skips the idle and goes straight to the attack, unless the boss
        // is already on its way to stage 3.
        if (wasHitWhileStrafe && !waitingForStage3)
        {
            StartAttack();
        }
        else
        {
            RequestIdle(GetIdleTime(), false, false);
            currentState = STATE_IDLE;
        }
        return false;
    case STATE2_STRAFE_TO_SWEEP_START:
        // Going idle instead of blowing gives Update the idle state it waits for to enter stage 3.
        if (waitingForStage3)
        {
            RequestIdle(STAGE_IDLE_TIME, false, false);
            currentState = STATE_IDLE;
        }
        else
        {
            SetState(EnemyStateMachine::STATE_WINDBLOW, nullptr);
            currentState = STATE2_WINDBLOW_ATTACK;
        }
        return false;
    case STATE2_WINDBLOW_ATTACK:
    {
        if (waitingForStage3)
        {
            RequestIdle(STAGE_IDLE_TIME, false, false);
            currentState = STATE_IDLE;
            return false;
        }
        // Must precede GetFreeSafeSpots, because the zones were adjusted in every frame of the
        // wind blow and the flight should be measured from their reset places.
        ResetSafeZonePositions();
        Vector3 a;
        Vector3 b;
        if (GetFreeSafeSpots(a, b, nullptr) == 0)
        {
            // Without a free spot there is nothing to fly through: straight on to the swoop.
            SwoopOrIdle();
            return false;
        }
        const Vector3 at = GetPosition();
        // Of the free spots the farther one is taken and used for both points. With a single free
        // spot a and b are already equal, so the choice makes no difference.
        const Vector3 farther = (a - at).SquaredLength() > (b - at).SquaredLength() ? a : b;
        a = b = farther;
        Vector3 d = a - at;
        Vector3 c = at + d * 0.5f;
        d.y = 0.0f;
        Vector3 n = d.CrossProduct(Vector3::Y_AXIS);
        n.Normalize();
        // Turns n so that it points from the middle of the path towards the origin, which puts the
        // centre of the arc on that side and lets the boss swing round the outside.
        if ((origin - (c - n)).SquaredLength() < (origin - (c + n)).SquaredLength())
            n = -n;
        // Moving the centre sideways by half the path length makes both ends equally far from it,
        // a quarter circle apart. Flying from (0, 0, 0) to (4, 0, 0) with the origin on the +Z
        // side gives the centre (2, 0, 2), about 2.83 from either end.
        c += n * d.Length() * 0.5f;
        RequestStrafe(c, true, a, b, true);
        currentState = STATE2_STRAFE_THROUGH_FREE_SPOTS;
        SendEvent(GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_START);
        return false;
    }
    case STATE2_STRAFE_THROUGH_FREE_SPOTS:
        // The end of the strafe is reported before SwoopOrIdle may report the start of the sweep,
        // so receivers see the attacks one after the other.
        SendEvent(GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_END);
        SwoopOrIdle();
        return false;
    case STATE2_SWEEP_ATTACK:
        SendEvent(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_END);
        RequestIdle(GetIdleTime(), false, false);
        currentState = STATE_IDLE;
        return true;
    default: return false;
    }
}

void SummitBoss::SwoopOrIdle()
{
    const Vector3 target = GetSwoopTarget();
    if (ShouldSwoop(target) && !waitingForStage3)
    {
        // Filled here and handed over with SetState; this function does not touch or delete it
        // afterwards.
        auto* info = new EnemySwoopSwitchInfo;
        info->target = target;
        info->skeleton = swoopSkeleton;
        SetState(EnemyStateMachine::STATE_SWOOP, info);
        currentState = STATE2_SWEEP_ATTACK;
        SendEvent(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_START);
        return;
    }
    // Computed directly because GetIdleTime gives this pause only in STATE2_SWEEP_ATTACK. At this
    // point currentState still names the strafe or the wind blow, for which it would return 0.
    RequestIdle(SummitBossFight::Variation(afterSweepIdleTime, afterSweepIdleTimeVariance), false, false);
    currentState = STATE_IDLE;
}

bool SummitBoss::AdvanceStage3()
{
    using namespace SummitBossFight;
    switch (currentState)
    {
    case STATE_IDLE:
        // GetIdleTime depends on currentState, so it has to be called before the assignment below.
        // The same order holds wherever it is used.
        RequestIdle(GetIdleTime(), true, false);
        currentState = STATE3_WAIT;
        moveSpeedWait3 = 0.0f;
        return true;
    case STATE3_WAIT:
        // The smash is preferred whenever its state agrees to start; lightning is the fallback, so
        // the wait always ends in an attack.
        if (stateMachine->CheckCanStart(EnemyStateMachine::STATE_SMASH_MELEE))
        {
            SetState(EnemyStateMachine::STATE_SMASH_MELEE, nullptr);
            bladeRadiusFader.FadeTo(0.0f, BLADES_FADE_TIME);
            currentState = STATE3_SMASH_MELEE;
            // Cleared for each smash so that the particles and the wave of the previous one do not
            // count for this one.
            smashHitGroundTime = 0.0f;
            smashWaveStarted = false;
            bladesFader.FadeTo(0.0f, BLADES_FADE_TIME);
        }
        else
        {
            StartLightningAttack();
        }
        return true;
    case STATE3_SMASH_MELEE:
        // Reset ahead of the choice, so that a following wait speeds up from standstill whichever
        // branch is taken. The blades also come back in both cases.
        moveSpeedWait3 = 0.0f;
        bladeRadiusFader.FadeTo(1.0f, BLADES_RETURN_TIME);
        bladesFader.FadeTo(1.0f, BLADES_RETURN_TIME);
        if (Random::Unit() < probabilityLightningAfterSmash)
        {
            StartLightningAttack();
        }
        else
        {
            RequestIdle(GetIdleTime(), true, false);
            currentState = STATE3_WAIT;
        }
        return true;
    case STATE3_LIGHTNING:
        RequestIdle(GetIdleTime(), true, false);
        currentState = STATE3_WAIT;
        moveSpeedWait3 = 0.0f;
        return true;
    default: return false;
    }
}

bool SummitBoss::AdvanceStage4()
{
    using namespace SummitBossFight;
    switch (currentState)
    {
    case STATE4_DEAD:
    {
        auto* info = new EnemyAnimationSwitchInfo;
        info->animation = Anim::ANIM_RECHARGE;
        info->duration = -1.0f;
        SetState(EnemyStateMachine::STATE_ANIMATION, info);
        currentState = STATE4_RECOVER;
        if (soundController != nullptr)
            soundController->PlaySoundWithoutControl(SOUND_RECOVER_STOP, FAR_POSITION, 1.0f, false);
        SendEvent(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED);
        bladesFader.FadeTo(1.0f, BLADES_FADE_TIME);
        SetTilt(this, true);
        return true;
    }
    // SetStage finds stage 4 as the one before and therefore does not move the boss to its origin.
    case STATE4_RECOVER: SetStage(3); return true;
    default: return false;
    }
}

bool SummitBoss::ShouldStartAttack() const
{
    using namespace SummitBossFight;
    // A hit outranks the counting rules, so even the first strafe can be answered with an attack.
    if (wasHitWhileStrafe)
        return true;
    if (numRandomStrafes < MIN_RANDOM_STRAFES)
        return false;
    if (numRandomStrafes > MAX_RANDOM_STRAFES)
        return true;
    return Random::Unit() <= attackProp;
}

void SummitBoss::StartAttack()
{
    numRandomStrafes = 0;
    wasHitWhileStrafe = false;
    // The one point serves as both strafe points, so the boss circles its origin until it reaches
    // the place where the sweep begins.
    const Vector3 start = CalcSweepStart();
    RequestStrafe(origin, true, start, start, false);
    currentState = STATE2_STRAFE_TO_SWEEP_START;
}

void SummitBoss::StartLightningAttack()
{
    SetState(EnemyStateMachine::STATE_LIGHTNING_SUMMIT, nullptr);
    // Update compares against this state to tell lightningFx that the attack is running, so it has
    // to be set together with the request.
    currentState = STATE3_LIGHTNING;
    lightningFx.OnStart();
}

bool SummitBoss::ShouldSwoop(const Vector3& target) const
{
    const Vector3 player = SummitBossFight::PlayerPosition(this);
    return (target - player).SquaredLength() <= SummitBossFight::SWOOP_REACH * SummitBossFight::SWOOP_REACH;
}

Vector3 SummitBoss::GetSwoopTarget() const
{
    return SummitBossFight::PlayerPosition(this);
}

float SummitBoss::GetIdleTime() const
{
    using namespace SummitBossFight;
    if (currentStage == 1)
        return STAGE_IDLE_TIME;
    if (currentStage == 2)
    {
        if (currentState == STATE2_RANDOM_STRAFE)
        {
            // The pause grows with the distance to the player: 5 units give a factor of 0.25, 20
            // or more give 1, and anything under 2 is held at 0.1, so a close player gets little
            // rest.
            const float distance = (PlayerPosition(this) - GetPosition()).Length();
            const float f = std::clamp(distance / IDLE_DISTANCE_SCALE, IDLE_MIN_FACTOR, 1.0f);
            return f * Variation(randomStrafeIdleTimeBase, randomStrafeIdleTimeVariance);
        }
        if (currentState == STATE2_SWEEP_ATTACK)
            return Variation(afterSweepIdleTime, afterSweepIdleTimeVariance);
        return 0.0f;
    }
    if (currentStage == 3 && (currentState == STATE_IDLE || currentState == STATE3_SMASH_MELEE ||
                              currentState == STATE3_LIGHTNING))
        return STAGE3_IDLE_TIME;
    return 0.0f;
}

// Treats the spot nearest to the player as taken and returns the number of others. With spots at
// distances 5, 2 and 9 the second is taken, first and second receive the other two, and the result
// is 2. With no spot at all, none of the outputs is written.
int SummitBoss::GetFreeSafeSpots(Vector3& first, Vector3& second, Vector3* occupied) const
{
    const Vector3 player = SummitBossFight::PlayerPosition(this);
    Vector3 places[NUM_SAFE_SPOTS];
    int count = 0;
    for (int i = 0; i < NUM_SAFE_SPOTS; ++i)
        if (const GameElement* zone = GetSafeSpotElement(static_cast<unsigned>(i)))
        {
            // Missing zones are skipped, so the places are packed and their index no longer
            // matches the spot number.
            places[count++] = zone->GetPosition();
        }
    if (count == 0)
        return 0;
    int nearest = 0;
    float best = FLT_MAX;
    for (int k = 0; k < count; ++k)
    {
        const float squared = (places[k] - player).SquaredLength();
        if (squared < best)
        {
            best = squared;
            nearest = k;
        }
    }
    if (occupied != nullptr)
        *occupied = places[nearest];
    int free = 0;
    for (int k = 0; k < count; ++k)
    {
        if (k == nearest)
            continue;
        (free == 0 ? first : second) = places[k];
        ++free;
    }
    // Lets callers use both results without checking the count, as long as it is not 0.
    if (free == 1)
        second = first;
    return free;
}

// Finds where the sweep should begin. For each free spot it takes the level direction square to
// the line between that spot and the taken one, and goes from the origin along it as far as the
// spot is from the origin. The candidate nearest to the boss wins. Without free spots the boss
// starts from where it is.
Vector3 SummitBoss::CalcSweepStart() const
{
    // Room for two, so the count from GetFreeSafeSpots must not exceed 2; more than three safe
    // spots would need a larger array and more outputs there.
    Vector3 free[2];
    Vector3 taken;
    const int count = GetFreeSafeSpots(free[0], free[1], &taken);
    if (count == 0)
        return GetPosition();
    const Vector3 at = GetPosition();
    Vector3 result;
    float best = FLT_MAX;
    for (int k = 0; k < count; ++k)
    {
        const Vector3& s = free[k];
        const Vector3 toTaken = taken - s;
        const Vector3 m = s + toTaken * 0.5f;
        Vector3 n(toTaken.z, 0.0f, -toTaken.x);
        n.Normalize();
        // Flips n to point away from the origin, the opposite choice to the arc in AdvanceStage2.
        // With the origin at zero, a free spot at (3, 0, 0) and the taken one at (0, 0, 3), n is
        // (0.71, 0, 0.71) and the candidate about (2.12, 0, 2.12).
        if ((origin - (m + n)).SquaredLength() < (origin - (m - n)).SquaredLength())
            n = -n;
        const Vector3 candidate = origin + n * (origin - s).Length();
        const float squared = (candidate - at).SquaredLength();
        if (squared < best)
        {
            best = squared;
            result = candidate;
        }
    }
    return result;
}

void SummitBoss::MoveToOrigin(float dt)
{
    using namespace SummitBossFight;
    Vector3 d = origin - GetPosition();
    if (d.SquaredLength() > WAIT3_STOP_SQUARED)
    {
        const float distance = d.Length();
        // Speeds up by 3 units per second each second, but the limit shrinks with the distance,
        // which brakes the approach: at 1 unit from the origin it is 0.6. moveSpeedWait3 carries
        // over between frames, so each new wait has to clear it.
        moveSpeedWait3 = std::min(moveSpeedWait3 + WAIT3_ACCELERATION * dt, distance - WAIT3_KEEP_OFF);
        d.Normalize();
        SetPosition(GetPosition() + d * moveSpeedWait3 * dt);
    }
    // Outside the distance test, so the boss keeps turning to the player after it has arrived.
    TurnToPlayer(WAIT3_TURN * dt);
}

// ---- Requests ---------------------------------------------------------------------------------

void SummitBoss::RequestIdle(float seconds, bool facePlayer, bool restart)
{
    auto* info = new EnemyIdleSwitchInfo;
    info->idleTime = seconds;
    info->facePlayer = facePlayer;
    // Needed where the boss may already be idle, as on a stage change: the idle then begins anew
    // with its new time instead of carrying on with the old one.
    if (restart)
        stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_IDLE, info);
    else
        SetState(EnemyStateMachine::STATE_IDLE, info);
}

void SummitBoss::RequestStrafe(const Vector3& center, bool throughPoints, const Vector3& point0,
                               const Vector3& point1, bool restart)
{
    auto* info = new EnemyStrafeSwitchInfo;
    info->center = center;
    info->strafeThroughPoints = throughPoints;
    info->point0 = point0;
    info->point1 = point1;
    info->doIdle = false;
    if (restart)
        stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_STRAFE, info);
    else
        SetState(EnemyStateMachine::STATE_STRAFE, info);
}

void SummitBoss::TurnToPlayer(float dt)
{
    // Does nothing without a player, so the boss keeps its direction.
    if (Player::singletonPointer != nullptr)
        EnemyUtil::FaceGhostToTarget(this, dt, false, Player::singletonPointer->GetPosition());
}

void SummitBoss::SendEvent(int type)
{
    OnEvent(GameEvent(static_cast<GameEvent::Type>(type)));
}
