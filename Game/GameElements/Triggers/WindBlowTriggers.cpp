/*
 * Two trigger volumes react to the player in windy places. One shelters the player from the wind
 * by holding at most one unit of the player's protection count, taken and given back as trigger
 * events arrive and, if wanted, as the wind turns. The other kills on a front crossing: the event
 * takes the controls and starts a fall animation, a sync point reports its end, and the update
 * then fades out, waits, returns the controls and shows a menu. Both register the player with
 * themselves on the init event, so their own OnEvent receives the trigger events.
 */
#include "Game/GameElements/Triggers/WindBlowTriggers.h"

#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/MenuManager.h"

#include <cmath>

static FactoryRegister<GameElement, WindBlowSafeZone> registerWindBlowSafeZone("WindBlowSafeZone");
static FactoryRegister<GameElement, WindBlowDeathTrigger> registerWindBlowDeathTrigger("WindBlowDeathTrigger");

// ---- Safe zone ---------------------------------------------------------------------------------

void WindBlowSafeZone::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("WindBlowSafeZone", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Update("Unregister on TriggerLeave", &unregisterOnTriggerLeave);
    const bool before = useSafeAngle;
    serializer->Update("use Safe Angle", &useSafeAngle);
    if (useSafeAngle != before)
        serializer->Hint("use Safe Angle", "");
    // The angle is read and written only while the option is on; with it off, safeAngle keeps the
    // value it has.
    if (useSafeAngle)
    {
        serializer->Hint("Safe Angle", "angle");
        serializer->Update("Safe Angle", &safeAngle);
    }
    serializer->SectionEnd();
}

bool WindBlowSafeZone::PassesSafeAngle() const
{
    const WindSystem& wind = WindSystem::Instance();
    // An active wind barrier replaces the general wind direction in the test.
    const Vector2 w = wind.windBarrierActive ? wind.windBarrierDirection : wind.direction;
    const Vector3 forward = GetRotation() * Vector3::Z_AXIS;
    // The height is dropped and the rest normalized, so tilting the zone up or down does not
    // change the angle.
    Vector2 f(forward.x, forward.z);
    f.Normalize();
    // Passes when the zone's forward axis points against the wind to within safeAngle, in radians.
    // For 60 degrees the limit is -0.5: a unit wind blowing straight against the axis gives -1 and
    // passes, while one from the side gives 0 and fails.
    return w.DotProduct(f) < -std::cos(safeAngle);
}

void WindBlowSafeZone::Take()
{
    // Enter and inside events both call this, the latter repeatedly, but one zone may add only one
    // unit to the count.
    if (hasPlayerEntered)
        return;
    Player* player = Player::singletonPointer;
    if (player != nullptr)
        player->EnterWindProtection();
    hasPlayerEntered = true;
    // Noted after the change, so the account shows the new count.
    NoteShelter(player, "sheltered");
}

void WindBlowSafeZone::GiveBack()
{
    // Only a unit this zone holds goes back: another zone's stays.
    if (!hasPlayerEntered)
        return;
    Player* player = Player::singletonPointer;
    if (player != nullptr)
        player->LeaveWindProtection();
    hasPlayerEntered = false;
    NoteShelter(player, "no longer sheltered");
}

void WindBlowSafeZone::NoteShelter(const Player* player, const char* what) const
{
    // The text is built only when the account is enabled. A missing name becomes a question mark,
    // as a null pointer must not reach %s.
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(String::Create("wind safe zone %s: the player %s, protection count %u",
                                    GetName() != nullptr ? GetName() : "?", what,
                                    player != nullptr ? player->windProtectionCounter : 0u)
                         .c_str());
}

void WindBlowSafeZone::OnEvent(const GameEvent& event)
{
    TriggerShape::OnEvent(event);
    Player* player = Player::singletonPointer;
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        if (player != nullptr)
            RegisterNotify(this, player);
        break;
    case GameEvent::TYPE_TRIGGERENTER:
        // The enter always takes a unit; the inside event of the same frame judges the angle.
        Take();
        break;
    // Judged again with each inside event, so a zone using the angle gives or withdraws shelter as
    // the wind turns while the player stands in it.
    case GameEvent::TYPE_TRIGGERINSIDE:
        if (!useSafeAngle || PassesSafeAngle())
            Take();
        else
            GiveBack();
        break;
    case GameEvent::TYPE_TRIGGERLEAVE:
        GiveBack();
        // Makes the zone work once: with the player no longer watched, no further trigger events
        // come for them until another init event registers them again.
        if (unregisterOnTriggerLeave && player != nullptr)
            UnregisterNotify(this, player);
        break;
    default:
        break;
    }
}

// ---- Death plane -------------------------------------------------------------------------------

WindBlowDeathTrigger::~WindBlowDeathTrigger()
{
    // The listener may still be set if the trigger goes away in the middle of a fall.
    SetSyncListener(false);
}

void WindBlowDeathTrigger::SetSyncListener(bool on)
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, on);
}

void WindBlowDeathTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("WindBlowDeathTrigger", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Update("Fade Out Time", &fadeOutTime);
    serializer->Update("Respawn delay", &respawnDelay);
    serializer->SectionEnd();
}

void WindBlowDeathTrigger::OnEvent(const GameEvent& event)
{
    TriggerShape::OnEvent(event);
    Player* player = Player::singletonPointer;
    if (event.type == GameEvent::TYPE_INIT)
    {
        if (player != nullptr)
            RegisterNotify(this, player);
    }
    else if (event.type == GameEvent::TYPE_TRIGGERCROSSED_FRONT)
    {
        // A crossing while the fall runs restarts it but takes the controls
        // only once: the one hand-back at the end must return them.
        const bool alreadyDying = playerDies;
        playerDies = true;
        animationFinished = false;
        // Set before the animation is started, so that its end cannot be missed.
        SetSyncListener(true);
        if (player != nullptr)
        {
            if (!alreadyDying)
                player->EnterContextActionState(false);
            if (player->animationController != nullptr)
                player->animationController->PlayAnimation(PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_FALL,
                                                           false);
        }
        // A repeated crossing also starts the black wait afresh.
        stayBlackTimer = 0.0f;
    }
}

void WindBlowDeathTrigger::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo*)
{
    // Only the sync point with the fall's own parameter counts; other special animations ending
    // meanwhile do not start the fade.
    if (syncPoint != nullptr && syncPoint->GetType() == AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION &&
        syncPoint->ParameterEquals(FINISH_SYNC_POINT))
        animationFinished = true;
}

void WindBlowDeathTrigger::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    if (playerDies)
        UpdatePlayerDeath(deltaTime);
}

void WindBlowDeathTrigger::UpdatePlayerDeath(float dt)
{
    // The fade is not called until the fall has ended. From then on it is called every frame with
    // the same timer, until it reports that the fade and the respawn delay are over.
    if (!animationFinished || !MinigameSupport::FadeOutAndHold(fadeOutTime, respawnDelay, stayBlackTimer, dt))
        return;
    SetSyncListener(false);
    if (Player* player = Player::singletonPointer)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    // Clearing both flags stops the per-frame work and lets the next crossing take the controls
    // again.
    playerDies = false;
    animationFinished = false;
    // The flag keeps a later death from showing the menu again while it is set.
    if (!isMenuShown)
    {
        isMenuShown = true;
        MenuManager::Instance().ShowMenu(DEATH_MENU);
    }
}
