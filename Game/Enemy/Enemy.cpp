/*
 * Builds, updates, resets and saves one ghost enemy placed in a level. The constructor makes the
 * lasting parts (parameter table, scripts, state machine, sound), while the model, animation
 * controller and particles come from Create once loading has set the character type. Each frame
 * Update scales the time and UpdateEnemy refreshes the distances to the player, runs the state
 * machine, then the ghost part, and joins or leaves the manager's active list. State requests go
 * through SetState, which filters them for passive and dead enemies. Reset, Respawn and SetActive
 * instead reset the machine directly and so can bring an enemy out of death.
 */
#include "Game/Enemy/Enemy.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Game/Enemy/EnemyParametersPresets.h"
#include "Game/Enemy/EnemyPath.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Game/Player/Player.h"
#include "Game/Script/Scripts.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/Sound/SoundPresets.h"
#include "Game/World/World.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Sound/MusicPlayer.h"

namespace
{
// Seconds over which the turning amount falls to 0 when no turn was asked for.
constexpr float TURN_AMOUNT_FALL_TIME = 0.3f;
// Half the width and the height of the box tested against the camera's view.
constexpr float VISIBLE_BOX_HALF_WIDTH = 0.2f;
constexpr float VISIBLE_BOX_HEIGHT = 1.8f;

// The tuning values of the enemy's class. Callers use the result without a null test, so an entry
// must exist for the enemy passed in.
EnemyClassParameters* ClassParametersOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

// Can be null, so UpdateEnemy tests it before measuring any distance.
Player* ThePlayer()
{
    return Player::singletonPointer;
}
} // namespace

// Leaves the enemy without a figure: characterType is still -1 here, and Serialize calls Create
// after reading the real one. Code that runs before that must cope with a null model and animation
// controller.
Enemy::Enemy(EnemySettings::EnemyType type_, const char* animLibraryName_, const char* soundPresetName)
    : RepositionableObject(this), GhostEntity(ENTITY_ENEMY), type(type_), counter(this)
{
    SetStatus(STATUS_CAST_SHADOW | STATUS_TRANSPARENT, true);

    parameterPresets = new ParametersWithPresets<EnemyParameters, EnemyParametersPresets>(new EnemyParameters(nullptr), this);
    EnemyParametersPresets::Instance().RegisterInstance(this, parameterPresets);
    // Borrowed from the presets object, which owns the table. The destructor therefore deletes
    // only parameterPresets and just clears this pointer.
    parameters = parameterPresets->parameters;

    animLibraryName = animLibraryName_ != nullptr ? animLibraryName_ : "";
    script = new Scripts(this);

    stateMachine = new EnemyStateMachine(this);
    static constexpr State baseStates[] = {
        EnemyStateMachine::STATE_IDLE,        EnemyStateMachine::STATE_HIT,          EnemyStateMachine::STATE_TELEPORT,
        EnemyStateMachine::STATE_DEATH,       EnemyStateMachine::STATE_PASSIVE,      EnemyStateMachine::STATE_FADE,
        EnemyStateMachine::STATE_RETREAT,     EnemyStateMachine::STATE_PARTICLE_TESTING,
        EnemyStateMachine::STATE_MOVE_DIRECT, EnemyStateMachine::STATE_MOVE_PASSIVE, EnemyStateMachine::STATE_MELEE,
        EnemyStateMachine::STATE_GRABBED,     EnemyStateMachine::STATE_HOLD,         EnemyStateMachine::STATE_WANDERAROUND,
        EnemyStateMachine::STATE_HOLD_DISTANCE, EnemyStateMachine::STATE_FROZEN,
    };
    for (State state : baseStates)
        stateMachine->CreateState(state, this);
    // The idle object the machine entered was replaced: enter the new one.
    stateMachine->Reset();

    soundController = new CharacterSoundController(this);
    const String wanted(soundPresetName != nullptr ? soundPresetName : "");
    const bool known = SoundPresetManager::Instance().GetPresets(wanted) != nullptr;
    // An unknown name is replaced before it is stored, so usedPresetName holds the preset really
    // looked up. The lookup below is tested again because the fallback itself may be missing; then
    // no preset is applied.
    soundController->usedPresetName = known ? wanted : String(FALLBACK_SOUND_PRESET);
    if (SoundSettingPreset* preset = SoundPresetManager::Instance().GetPresets(soundController->usedPresetName))
        soundController->ApplySoundPreset(preset);

    EnemyManager::Instance().RegisterEnemy(this);

    // A new enemy starts fully faded out: UpdateEnemy copies this value into opacity.
    fader.SetFade(0.0f);
    turnAmountFader.SetFade(0.0f);
    speedMultiplier.SetFade(1.0f);
    // The ghost technique is taken when the enemy is loaded (Create): the
    // shared technique cache outlives no enemy that never draws.
    propAttributes = new PropAttributes(this);
    animationSpeedFader.SetFade(0.8f);
}

// Destroy is virtual, but called from here it runs Enemy's own version, as the derived part is
// already gone. A class that overrides it must release its own things in its own destructor. The
// manager is told to drop the enemy before the parts are deleted.
Enemy::~Enemy()
{
    EnemyRendering::Reset();
    Destroy();
    EnemyManager& manager = EnemyManager::Instance();
    // The manager's single active slot is separate from its active list, so both have to be
    // cleared or one would keep a dangling pointer.
    if (manager.activeEnemy == this)
        manager.activeEnemy = nullptr;
    manager.RemoveActiveEnemy(this);
    manager.UnRegisterEnemy(this);
    delete parameterPresets;
    parameterPresets = nullptr;
    parameters = nullptr;
    delete stateMachine;
    stateMachine = nullptr;
    delete soundController;
    soundController = nullptr;
    delete propAttributes;
    propAttributes = nullptr;
    delete script;
    script = nullptr;
    GhostEntityReference::Forget(this);
}

Parameters* Enemy::GetParameters()
{
    return parameters;
}

// Builds the figure for characterType and then restarts the state machine. It overwrites
// animationController without deleting an old one, so Destroy has to run first when a figure
// already exists.
void Enemy::Create()
{
    propAttributes->SetTechnique(0.0f, 0.0f, GHOST_TECHNIQUE, "");
    // Types 0 to 30 get a figure. With -1, for example, the block is skipped and the enemy keeps a
    // state machine but has no animation controller or particles.
    if (characterType >= 0 && characterType <= MAX_CHARACTER_TYPE)
    {
        if (GrannyModel* made = CharacterManager::Instance().CreateModel(static_cast<unsigned>(characterType)))
        {
            SetModel(made, true);
            made->EnableVda(true);
        }
        // Made even when CreateModel returned null, so a present controller does not prove that
        // there is a model.
        animationController = new EnemyAnimationController(this, animLibraryName.c_str());
        AnimationSystem::Instance().RegisterSyncListener(this);
        DeleteParticleEffects();
        CharacterManager::Instance().CreateEnemyParticleEffects(static_cast<unsigned>(characterType), this,
                                                                normalParticles, sensingParticles);
    }
    stateMachine->Reset();
}

// Undoes Create in reverse: the animation is stopped and its controller deleted while the model
// still exists. Each pointer is tested and cleared, so a second call does nothing more, and
// characterType is kept so that Create can follow.
void Enemy::Destroy()
{
    DeleteParticleEffects();
    if (animationController != nullptr)
    {
        animationController->StopCurrentAnimation();
        AnimationSystem::Instance().UnregisterSyncListener(this);
        delete animationController;
        animationController = nullptr;
    }
    if (model != nullptr)
    {
        model->EnableVda(false);
        SetModel(nullptr, true);
    }
}

float Enemy::GetOrientationAngleY() const
{
    return Math::GetAngleY(GetRotation());
}

void Enemy::OnParametersChanged()
{
    // Null until Create has run, and afterwards too for a character type outside the valid range.
    if (animationController != nullptr)
        animationController->OnParametersChanged();
    if (soundController != nullptr)
        soundController->OnParametersChanged();
}

void Enemy::OnEvent(const GameEvent& event)
{
    // The account is told first and without regard to scripts, so it also sees events of an enemy
    // that has none.
    EnemyAccount::EventSent(*this, event);
    if (script != nullptr)
        script->OnEvent(event);
}

void Enemy::OverrideShadowColor(Color& color) const
{
    // Lets the shadow fade with the ghost: an alpha of 0.8 at a fader value of 0.5 becomes 0.4.
    color.alpha *= fader.GetValue();
}

// Filters a request before the state machine sees it. The call takes ownership of info: the paths
// that drop the request delete it, so the caller must not use it afterwards.
bool Enemy::SetState(State state, EnemyStateSwitchInfo* info)
{
    const bool passive = parameters->GetBool(ENEMY_PARAM_PASSIVE_BEHAVIOUR);
    // A passive enemy may only idle, be hit, die or be passive. Any other request, such as melee,
    // is turned into the passive state, and the info is dropped because it was meant for the state
    // asked for.
    if (passive && state != EnemyStateMachine::STATE_PASSIVE && state != EnemyStateMachine::STATE_HIT &&
        state != EnemyStateMachine::STATE_DEATH && state != EnemyStateMachine::STATE_IDLE)
    {
        delete info;
        return stateMachine->SetState(EnemyStateMachine::STATE_PASSIVE, nullptr);
    }
    // Keeps a late request, such as a move or a hit, from bringing a dead enemy back.
    if (stateMachine->currentState == EnemyStateMachine::STATE_DEATH)
    {
        delete info;
        return false;
    }
    // These two start afresh even when already running, so a second hit during the hit state plays
    // out in full instead of being ignored.
    if (state == EnemyStateMachine::STATE_HIT || state == EnemyStateMachine::STATE_FADE)
        return stateMachine->SetStateAndRestartIfCurrentState(state, info);
    return stateMachine->SetState(state, info);
}

// Turns the enemy at once without asking the running state, unlike RequestMove, and so reports
// success each time.
bool Enemy::RequestTurn(float dt, const Vector3& target)
{
    EnemyUtil::FaceGhostToTarget(this, dt, false, target);
    return true;
}

Vector3 Enemy::GetEntityPosition() const
{
    // Without a sense bone or a model the enemy's own position stands in. Otherwise the bone's
    // place, which is relative to the model, is carried into the world by the enemy's matrix.
    if (senseBoneIndex < 0 || model == nullptr)
        return GetPosition();
    Matrix4 bone;
    model->GetPosedBoneMatrix(senseBoneIndex, bone);
    return GetMatrix() * bone.GetTranslation();
}

bool Enemy::SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const
{
    // The helper takes a non-const enemy, hence the cast in this const method.
    return EnemyUtil::SegmentIntersectsRippable(from, to, const_cast<Enemy*>(this), hit);
}

bool Enemy::SphereIntersectsEntity(const Sphere& sphere) const
{
    return EnemyUtil::SphereIntersectsEnemy(sphere, const_cast<Enemy*>(this));
}

// Judged by the state and not by the life left: an enemy whose life has run out still counts as
// alive until it enters the death state.
bool Enemy::IsAlive() const
{
    return stateMachine->currentState != EnemyStateMachine::STATE_DEATH;
}

// Uses the class's fixed height, not the posed head bone, so it works without a model but does not
// follow a bow or crouch. At y = 2 with a height of 1.6 the result is y = 3.6.
Vector3 Enemy::GetHeadPosition() const
{
    return GetPosition() + Vector3(0.0f, ClassParametersOf(this)->GetFloat(PARAM_HEAD_HEIGHT), 0.0f);
}

EnemyAnimationController::AnimationId Enemy::GetCurrentAnimId() const
{
    return animationController != nullptr ? animationController->GetCurrentEndAnimation()
                                          : EnemyAnimationController::ANIM_UNKNOWN;
}

EnemyWalkAreas* Enemy::GetEnemyWalkAreas() const
{
    // Resolved on each call, before the count is read. Only the first element is used, and null
    // means either no walk group or an element of another type.
    enemyWalkGroup.ResolveGameElements();
    if (enemyWalkGroup.GetCount() == 0)
        return nullptr;
    return dynamic_cast<EnemyWalkAreas*>(enemyWalkGroup.GetGameElement(0));
}

void Enemy::SetRadii(float maxMove, float awareness)
{
    parameters->SetValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, maxMove);
    parameters->SetValue(ENEMY_PARAM_AWARENESS_DISTANCE, awareness);
}

void Enemy::SendEventToCurrentState(const EnemyStateEvent& event)
{
    if (stateMachine->state != nullptr)
        stateMachine->state->OnEvent(event);
}

// The running state decides whether the enemy may move; without a state the request is refused.
bool Enemy::RequestMove(float dt, const Vector3& target)
{
    return stateMachine->state != nullptr && stateMachine->state->RequestMove(dt, target);
}

bool Enemy::RequestMoveBackwards(float dt, const Vector3& target)
{
    return stateMachine->state != nullptr && stateMachine->state->RequestMoveBackwards(dt, target);
}

// Everything below runs in the enemy's own time: a dt of 0.02 at a multiplier of 0.5 gives 0.01.
// The faders get this time as well, including the one of the multiplier itself. Pausing skips the
// whole update, so fades stand still too.
void Enemy::Update(float dt)
{
    const float t = dt * speedMultiplier.GetValue();
    if (parameters->GetBool(ENEMY_PARAM_PAUSE))
        return;
    UpdateEnemy(t);
}

// Works in stages, each ending in an early return: the faders run for any unpaused enemy,
// perception and the state machine need an enabled player, and the last part needs an enemy that
// is aware of that player.
void Enemy::UpdateEnemy(float t)
{
    // A deleted path leaves the element pointer empty: drop the kept one too.
    if (enemyPath != nullptr &&
        (enemyPathPointer.GetCount() == 0 || enemyPathPointer.GetGameElement(0) != enemyPath))
        enemyPath = nullptr;
    fader.Update(t);
    animationSpeedFader.Update(t);
    speedMultiplier.Update(t);
    if (!turnSetLastFrame)
        turnAmountFader.FadeTo(0.0f, TURN_AMOUNT_FALL_TIME);
    turnAmountFader.Update(t);
    // Read above and cleared here, so a turn has to set it again before the next frame to keep the
    // turning amount from falling.
    turnSetLastFrame = false;

    if (IsActive())
        Character::Update(t);

    if (debugSetAlwaysVisible)
    {
        // Only the figure moves on; an active one did above.
        if (!IsActive() && model != nullptr)
            model->Update(t);
        // An enemy held visible for debugging gets no sound update, perception, state machine or
        // ghost update.
        return;
    }
    if (soundController != nullptr)
        soundController->Update(t);
    // Can end slightly below 0 and then stays there: 0.01 left minus a step of 0.02 leaves -0.01.
    if (cannotBeSensedTimer > 0.0f)
        cannotBeSensedTimer -= t;
    Player* player = ThePlayer();
    // Without an enabled player the state machine is not updated either, so the enemy stays in its
    // current state while its faders go on.
    if (player == nullptr || !player->IsEnabled())
        return;

    const Vector3 position = GetPosition();
    const Vector3 playerPosition = player->GetPosition();
    // Not normalised: its length is the distance to the player. The table receives squared
    // distances, which saves the square root, so compare them with squared limits. An enemy at the
    // origin and a player at (3, 0, 4) store 25, not 5.
    direction = playerPosition - position;
    parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, direction.DotProduct(direction));
    const Vector3 toCenter = centerOfRadii - position;
    parameters->SetValue(ENEMY_PARAM_CENTER_DISTANCE_SQR, toCenter.DotProduct(toCenter));
    const Vector3 playerToCenter = centerOfRadii - playerPosition;
    parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR, playerToCenter.DotProduct(playerToCenter));

    EnemyManager& manager = EnemyManager::Instance();
    bool aware = IsAwareOfPlayer();
    if (IsActive() && IsEnabled())
    {
        // The slot is taken only when empty and given up only by its holder, so a second aware
        // enemy cannot push out the first.
        if (aware && manager.activeEnemy == nullptr)
            manager.SetActiveEnemy(this);
        else if (!aware && manager.activeEnemy == this)
            manager.SetActiveEnemy(nullptr);
        AnalyzePlayerMovement(t);
        if (aware)
            AnalyzePlayerVisible();
    }
    UpdatePlayerCamera(t);
    stateMachine->Update(t);
    if (animationController != nullptr)
        animationController->Update(t);
    // Copied after the state machine has run, so a fade value set by a state this frame already
    // counts in the ghost update below.
    opacity = fader.GetValue();
    GhostEntity::Update(t);
    UpdateSolidness(t);
    // Clamped at 0: 0.01 left minus a step of 0.02 gives 0.
    hitFlash = hitFlash - t > 0.0f ? hitFlash - t : 0.0f;
    SetMovementSpeed();
    // A slowdown lasts only while the enemy is grabbed. Otherwise the factor returns to 1 and the
    // speed is set again, because the call above still used the old factor.
    if (!grabbed)
    {
        currentSlowdownSpeed = 1.0f;
        SetMovementSpeed();
    }

    // Asked again, since the state machine and ghost updates above may have changed the answer.
    aware = IsAwareOfPlayer();
    if (aware && !addedAsActiveEnemy)
    {
        // The flag limits this to the frame in which awareness begins. Unlike the single active
        // slot, the list can hold several enemies.
        manager.AddActiveEnemy(this);
        addedAsActiveEnemy = true;
    }
    else if (!aware && addedAsActiveEnemy)
    {
        LeaveActiveList();
    }
    UpdateParticles(t);

    // Particles are updated before this point so that those of an unaware enemy keep running; what
    // follows is for aware enemies only.
    if (!aware)
        return;
    ScriptParameter self;
    self.SetGameElement(this);
    OnEvent(GameEvent(GameEvent::TYPE_ENEMY_AWARE_UPDATE, self));
    // Counts up first and is set to 0 when the box meets the view, so it holds the time since the
    // enemy was last in view. It grows only in aware frames, and also when there is no camera
    // frustum.
    lastVisibleTime += t;
    if (const Frustum* frustum = World::Instance().GetCameraFrustum())
    {
        const Vector3 at = GetPosition();
        // The position is the middle of the box's bottom face: at (5, 0, 5) the box runs from
        // (4.8, 0, 4.8) to (5.2, 1.8, 5.2).
        const AABB box(at - Vector3(VISIBLE_BOX_HALF_WIDTH, 0.0f, VISIBLE_BOX_HALF_WIDTH),
                       at + Vector3(VISIBLE_BOX_HALF_WIDTH, VISIBLE_BOX_HEIGHT, VISIBLE_BOX_HALF_WIDTH));
        if (frustum->Intersects(box) != Frustum::INTERSECT_OUTSIDE)
            lastVisibleTime = 0.0f;
    }
    UpdatePlayerPenetration(t);
    UpdateMakeAmbienceNoise(t);
}

// The flag makes repeated calls harmless to the list: the manager is asked to remove only an enemy
// that was added.
void Enemy::LeaveActiveList()
{
    if (addedAsActiveEnemy)
        EnemyManager::Instance().RemoveActiveEnemy(this);
    addedAsActiveEnemy = false;
}

void Enemy::DeactivateParticles()
{
    if (normalParticles != nullptr)
        normalParticles->Deactivate();
    if (sensingParticles != nullptr)
        sensingParticles->Deactivate();
}

// The pointers are cleared because Destroy and Create both call this, one after the other, when an
// enemy is loaded.
void Enemy::DeleteParticleEffects()
{
    delete normalParticles;
    normalParticles = nullptr;
    delete sensingParticles;
    sensingParticles = nullptr;
}

// Called when an enemy is switched off while in the death state, by SetActive or by SetEnabled.
void Enemy::FadeRedemptionVolumesBack()
{
    AmbiencePlayer::Instance().redeemedVolumeFactor.FadeTo(1.0f, REDEMPTION_VOLUME_RETURN_TIME);
    MusicPlayer::Instance().redeemedVolumeFactor.FadeTo(1.0f, REDEMPTION_VOLUME_RETURN_TIME);
}

// Returns the enemy to its loaded placement and start values without rebuilding the figure. The
// machine is reset directly, since SetState would refuse to leave death.
void Enemy::Reset()
{
    GameElement::Reset();
    if (script != nullptr)
        script->Reset();
    counter.Reset();
    fader.SetFade(0.0f);
    fadedIn = false;
    parameters->CopyStartToDynamicValues();
    if (soundController != nullptr)
        soundController->Activate();
    isInGroup = false;
    forcedActiveEnemy = true;
    LeaveActiveList();
    stateMachine->Reset();
    SetPosition(origin);
    GhostEntity::Reset();
    activeWayPoint = -1;
    lightOverrideColor = Color::WHITE;
    lightOverrideFactor = 0.0f;
}

// Switching on restarts the state machine whatever was running. Switching off sends the enemy back
// to its origin and takes it out of the active list.
void Enemy::SetActive(bool on)
{
    GameElement::SetActive(on);
    const State running = stateMachine->currentState;
    if (!on)
    {
        // Death is left standing, so IsAlive stays false for a switched-off dead enemy and a saved
        // game still records it as dead.
        if (running != EnemyStateMachine::STATE_IDLE && running != EnemyStateMachine::STATE_DEATH)
            stateMachine->Reset();
        SetPosition(origin);
        DeactivateParticles();
        LeaveActiveList();
        if (running == EnemyStateMachine::STATE_DEATH)
            FadeRedemptionVolumesBack();
        return;
    }
    stateMachine->Reset();
}

// Enabling only brings the sound back; it does not restart the state machine. Disabling silences
// the enemy and idles it, but leaves it where it stands, unlike SetActive(false).
void Enemy::SetEnabled(bool on)
{
    GameElement::SetEnabled(on);
    if (on)
    {
        if (soundController != nullptr)
            soundController->Activate();
        return;
    }
    // Remembered before the request for idle below, so the death test at the end looks at the
    // state the enemy was in when disabled.
    const State running = stateMachine->currentState;
    if (running != EnemyStateMachine::STATE_IDLE && running != EnemyStateMachine::STATE_DEATH)
        SetState(EnemyStateMachine::STATE_IDLE, nullptr);
    if (soundController != nullptr)
        soundController->Deactivate();
    DeactivateParticles();
    LeaveActiveList();
    if (running == EnemyStateMachine::STATE_DEATH)
        FadeRedemptionVolumesBack();
}

// Lighter than Reset: scripts, counter, parameters and fader are not touched here. With activate
// false the active flag stays as it was.
void Enemy::Respawn(bool activate)
{
    if (!IsEnabled())
        return;
    SetPosition(origin);
    stateMachine->Reset();
    GhostEntity::Reset();
    lightOverrideColor = Color::WHITE;
    lightOverrideFactor = 0.0f;
    if (activate)
        SetActive(true);
}

// Reads or writes the level placement through one sequence of fields, so both directions share the
// same order. After reading, it rebuilds the figure and derives the type, life and origin, which
// are not stored here.
void Enemy::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Enemy", name);
    const bool reading = serializer->IsReading();
    if (serializer->IsSerializingToDisk())
    {
        // Shifted by one so that no character is stored as 0 instead of -1; type 4 is stored as 5.
        int stored = characterType + 1;
        serializer->Update("Character Type", &stored);
        if (reading)
            characterType = stored >= 1 ? stored - 1 : CHARACTER_INVALID; // below 1: none, never an overflow
    }
    if (reading)
        CharacterManager::Instance().ConfigurePropAttributes(characterType, *propAttributes);
    GhostEntity::Serialize(serializer, name);

    // Local copies, filled by the reads below and needed again after the figure has been rebuilt.
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    if (reading)
    {
        SetPosition(position);
        SetRotation(rotation);
    }
    serializer->Hint("tooltip", "bone index the sense effect gets attached");
    serializer->Update("sense bone index", &senseBoneIndex);
    serializer->Hint("tooltip", "walkgroup to specify where walking is possible for this enemy");
    serializer->Update("Walk group", enemyWalkGroup);
    serializer->Update("drop incense stick", &dropIncenseStick);
    parameterPresets->Serialize(serializer, "ParameterPresets");
    if (soundController != nullptr)
        soundController->Serialize(serializer, "Sound Controller");
    serializer->Hint("script", "");
    serializer->Update("Script", script);
    Character::Serialize(serializer, name);
    serializer->Update("Set always visible", &debugSetAlwaysVisible);
    serializer->Update("debug no attack", &debugTurnOffAttack);
    serializer->Update("debug no walking", &debugTurnOffWalking);
    serializer->Hint("tooltip",
                     "negative distance: normal behaviour, positive: sarch up for ground distance from origin of ghost");
    serializer->Update("ground search up distance", &groundSearchUpDistance);
    serializer->Update("Path", enemyPathPointer);
    serializer->Update("Tutorial Mode On", &tutorialMode);

    if (reading)
    {
        enemyPathPointer.ResolveGameElements();
        enemyPath = enemyPathPointer.GetCount() > 0 ? dynamic_cast<EnemyPath*>(enemyPathPointer.GetGameElement(0))
                                                    : nullptr;
        // The old figure must go first because Create overwrites its pointers. Both calls are
        // virtual, so an enemy class can build its own figure.
        Destroy();
        Create();
        if (animationController != nullptr)
            animationController->SetAnimationSpeedForAllAnimations(
                ClassParametersOf(this)->GetFloat(PARAM_ANIMATION_SPEED));
        // Placed a second time, as Create also restarts the state machine and may have moved the
        // enemy. The start position stored next must be the loaded one.
        SetPosition(position);
        SetRotation(rotation);
        StoreStartPosition();
        // Until SetCenterPosition changes it, the centre distances are measured from where the
        // enemy was placed.
        centerOfRadii = position;

        type = EnemySettings::GetEnemyTypeForCharacterType(characterType);
        // The place that Reset, Respawn and SetActive(false) return the enemy to.
        origin = position;
        EnemyClassParameters* tuning = ClassParametersOf(this);
        maxLife = tuning->GetFloat(PARAM_LIFE);
        currentLife = maxLife;
        symbolsVisibleLifeThreshold = tuning->GetFloat(PARAM_SYMBOL_THRESHOLD);
        // Without the random flag symbolString keeps the value it has.
        if (randomSymbolString)
            symbolString = tuning->GetRandomSymbolString();
    }
    serializer->SectionEnd();
    animLibraryName.Free();

    // The constructor gives every enemy the shadow bit because the character type is not known
    // there. For types without shadows, the bit and the entry in the shadow manager are removed
    // together.
    if (reading && HasStatus(STATUS_CAST_SHADOW) && !CharacterManager::NeedsShadows(characterType))
    {
        ClearStatus(STATUS_CAST_SHADOW, true);
        ShadowManager::Instance().RemoveCaster(this);
    }
}

// Stores progress, not placement: a living enemy is put back at its origin on loading, faded out
// and with a fresh state machine.
void Enemy::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Enemy", name);
    const bool reading = serializer->IsReading();
    GhostEntity::SerializeSaveData(serializer, name);
    if (script != nullptr)
        script->SerializeSaveData(serializer, "Script");
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    counter.SerializeSaveData(serializer, "Counter");
    parameters->Serialize(serializer, "EnemyParameters", false);
    bool dead = stateMachine->currentState == EnemyStateMachine::STATE_DEATH;
    serializer->Update("dead", &dead);
    if (reading)
    {
        statusFlags = static_cast<unsigned>(status);
        // The death state itself is not restored. An enemy saved as dead but not in that state now
        // is switched off instead.
        if (dead && stateMachine->currentState != EnemyStateMachine::STATE_DEATH)
        {
            Warning("enemy dead saved, but not dead anymore?\n");
            SetActive(false);
            fadedIn = false;
        }
        else if (!dead)
        {
            stateMachine->Reset();
            fader.SetFade(0.0f);
            fadedIn = false;
            SetPosition(origin);
        }
        if (soundController != nullptr)
            soundController->StopAllSounds();
    }
    if (soundController != nullptr)
        soundController->SerializeSaveData(serializer, "Sound Controller");
    serializer->SectionEnd();
    if (!reading)
        return;
    // Passing effects of light and hits are not saved, so they are cleared after loading.
    lightOverrideColor = Color::WHITE;
    lightOverrideFactor = 0.0f;
    hitFlash = 0.0f;
    // Uses the saved value, because the calls above may have changed statusFlags. Going through
    // SetEnabled rather than just setting the bit also starts or stops the sound and, when
    // disabling, idles the enemy.
    SetEnabled((static_cast<unsigned>(status) & STATUS_ENABLED) != 0);
    DeactivateParticles();
}
