// The hit reaction and death: a reaction lasts its clip, pushes along the hit
// and turns as its type says; a deadly hit becomes death half a second before
// the clip ends; the death sequence slows the game, shakes, darkens and opens
// the death menu after six seconds, or after one under a darkened screen, or
// at once without its clip. A context action without updates only regenerates.
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/States/PlayerContextActionState.h"
#include "Game/Player/States/PlayerDeathState.h"
#include "Game/Player/States/PlayerHitState.h"
#include "Game/Player/States/PlayerRemoteControlState.h"
#include "Library/Math/Math.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/CommonSettings.h"
#include "Library/Menu/MenuManager.h"
#include "tests/Game/Player/PlayerFigureFixture.h"

#include <cmath>

namespace
{

using State = PlayerStateMachine;

// Runs hits and deaths on a player with reaction clips, starting at the origin with heading 0 so
// that pushes and turns can be read directly from position and angle. Game speed, the two faders,
// the image effects and the menus are singletons, so the destructor puts them back for the tests
// that follow.
class PlayerHitDeathTest : public PlayerFigureTest
{
protected:
    PlayerHitDeathTest()
    {
        VisualFxImageSpace::Instance().Init();
        GameSpeedFactor::Instance().Reset();
        player->ForcePosition(Vector3::ZERO);
        player->ForceAngleY(0.0f);
    }
    ~PlayerHitDeathTest() override
    {
        GameSpeedFactor::Instance().Reset();
        // An alpha of 1 is the clear screen and 0 is black, so this undoes a fade left by a death.
        ScreenFader::Instance().SetAlpha(1.0f);
        ScriptableScreenFader::Instance().SetAlpha(1.0f);
        VisualFxImageSpace::Instance().Exit();
        MenuManager::Instance().UnloadMenu(PlayerDeathState::DEATH_MENU);
    }
    PlayerHitState& hit = *player->stateMachine->hitState;
    PlayerDeathState& death = *player->stateMachine->deathState;
};

TEST_F(PlayerHitDeathTest, DamageOnlyRunsOneFrameAndChecksDeathAtOnce)
{
    player->currentLife = 0.5f;
    ASSERT_TRUE(player->HitPlayer(Player::HITTYPE_DAMAGE_ONLY, Vector3::X_AXIS, 0.1f));
    Frame(0.1f);
    // The state has already been left when the frame ends, so the flag it set is the trace that it
    // ran.
    EXPECT_TRUE(hit.checkDeathOnEnd) << "the hit state ran";
    EXPECT_FLOAT_EQ(hit.hitBackPerSecond, 0.0f);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT) << "and handed over in the same frame";
    EXPECT_FLOAT_EQ(player->GetPosition().x, 0.0f);

    // The first hit left 0.4 of life, so a damage of 1.0 kills.
    player->HitPlayer(Player::HITTYPE_DAMAGE_ONLY, Vector3::X_AXIS, 1.0f);
    Frame(0.1f);
    EXPECT_EQ(Current(), State::STATE_DEATH);
}

TEST_F(PlayerHitDeathTest, ADeadlyHitDiesHalfASecondBeforeItsClipEnds)
{
    // The hard reaction clip lasts 2 s.
    player->currentLife = 0.1f;
    player->HitPlayer(Player::HITTYPE_MELEE_HEAVY, Vector3::X_AXIS, 0.5f);
    // 11 frames of 0.125 s are 1.375 s, which leaves 0.625 s of the 2 s clip. The twelfth brings
    // it to 0.5 and turns the hit into death. The step is exact in binary, so the timer picks up
    // no rounding error.
    Frame(0.125f, 11);
    EXPECT_EQ(Current(), State::STATE_HIT);
    EXPECT_FLOAT_EQ(hit.timer, 0.625f);
    Frame(0.125f);
    EXPECT_EQ(Current(), State::STATE_DEATH);
}

TEST_F(PlayerHitDeathTest, ASurvivedHitPushesItsDistanceOverTheClipAndReturnsToMovement)
{
    player->currentLife = 1.0f;
    player->currentMaximumLife = 1.0f;
    player->HitPlayer(Player::HITTYPE_MELEE_HEAVY, Vector3::X_AXIS, 0.1f);
    Frame(0.125f);
    EXPECT_FLOAT_EQ(hit.hitBackPerSecond, 0.25f) << "0.5 over 2 s";
    // With the frame before, this makes 16 frames or 2 s, the whole clip: 0.25 a second over 2 s
    // gives the push of 0.5.
    Frame(0.125f, 15);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
    EXPECT_NEAR(player->GetPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(player->GetPosition().z, 0.0f, 1e-6f);
}

TEST_F(PlayerHitDeathTest, EachHitTypePlaysItsRow)
{
    const Vector3 along(1.0f, 0.0f, 0.0f);
    // The push per second is a distance spread over the clip: the light melee hit covers 0.5 in 1
    // s, the sucked hit the same 0.5 in 2 s. The extra push comes on top and fades by itself.
    const struct
    {
        Player::HitType type;
        float timer;
        float pushPerSecond;
        float extra;
        float heading; // NAN: unchanged from 0
    } rows[] = {
        {Player::HITTYPE_MELEE_LIGHT, 1.0f, 0.5f, 0.0f, 0.0f},
        {Player::HITTYPE_GRABBER_PULLED, 1.0f, 0.01f, 7.0f, Math::PI / 2.0f},
        {Player::HITTYPE_PLAYER_HIT_HURTING_OBJECT, 2.0f, 0.5f, 1.0f, 0.0f},
        {Player::HITTYPE_PUSHED, 1.0f, 0.0f, 0.0f, -Math::PI / 2.0f},
        {Player::HITTYPE_LIGHTNING, 2.0f, 0.0f, 0.0f, 0.0f},
        {Player::HITTYPE_SUCKED, 2.0f, 0.25f, 0.0f, 0.0f},
    };
    for (const auto& row : rows)
    {
        // Some rows turn the player by a quarter circle, so the heading is set back to 0 before
        // each.
        player->ForceAngleY(0.0f);
        PlayerHitSwitchInfo info(row.type, along, 0.0f);
        // Init is called directly, so the timer and the pushes are seen before an update has
        // changed them.
        hit.Init({State::STATE_MOVEMENT, &info});
        EXPECT_FLOAT_EQ(hit.timer, row.timer) << row.type;
        EXPECT_FLOAT_EQ(hit.hitBackPerSecond, row.pushPerSecond) << row.type;
        EXPECT_FLOAT_EQ(hit.additionalKnockback.GetValue(), row.extra) << row.type;
        EXPECT_NEAR(PlayerBaseState::currentPlayerAngle, row.heading, 1e-5f) << row.type;
        EXPECT_FALSE(hit.checkDeathOnEnd) << "no damage";
    }
    // The extra push fades out over 0.3 s.
    PlayerHitSwitchInfo pulled(Player::HITTYPE_GRABBER_PULLED, along, 0.0f);
    hit.Init({State::STATE_MOVEMENT, &pulled});
    hit.additionalKnockback.Update(0.15f);
    // Half of the 0.3 s has passed, so half of 7 is left.
    EXPECT_FLOAT_EQ(hit.additionalKnockback.GetValue(), 3.5f);
}

TEST_F(PlayerHitDeathTest, AHitShakesTheScreenAndFadesTheShakeOut)
{
    ImageSpaceParameters& image = *VisualFxImageSpace::Instance().GetParameters();
    image.global->maxShakeOpacity = 1.0f;
    player->HitPlayer(Player::HITTYPE_LIGHTNING, Vector3::X_AXIS, 0.0f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(image.local->shakeOpacity.GetValue(), 5.0f);
    // The player's frame does not advance the fade: the value is still the full 5 after it. Only
    // this update moves it, by half of the 1 s.
    image.Update(0.5f);
    EXPECT_FLOAT_EQ(image.local->shakeOpacity.GetValue(), 2.5f) << "5 fading out over 1 s";
}

TEST_F(PlayerHitDeathTest, TheDeathSequenceOpensTheDeathMenuAfterSixSeconds)
{
    ImageSpaceParameters& image = *VisualFxImageSpace::Instance().GetParameters();
    player->KillPlayer(true);
    Frame(0.25f);
    ASSERT_EQ(Current(), State::STATE_DEATH);
    EXPECT_FLOAT_EQ(death.timer, 5.75f);
    EXPECT_TRUE(player->animationController->IsAnimationPlaying(PlayerAnimationController::ANIM_DEATH));
    // The speed factor is not advanced by the player's frame, so tests update it by a full second
    // to let a requested change arrive. Here nothing has been requested yet and it stays at 1.
    GameSpeedFactor::Instance().Update(1.0f);
    EXPECT_FLOAT_EQ(GameSpeedFactor::Instance().GetFactor(), 1.0f);

    Frame(0.25f); // 5.5 left: slow motion
    GameSpeedFactor::Instance().Update(1.0f);
    EXPECT_FLOAT_EQ(GameSpeedFactor::Instance().GetFactor(), 0.5f);

    // 5.5 - 9 * 0.25 = 3.25 s left, the first frame past 3.4.
    Frame(0.25f, 9); // 3.25 left: the shake started at 3.4
    // The requested value is already 0 because the shake is fading towards it from the moment it
    // starts.
    EXPECT_FLOAT_EQ(image.local->shakeOpacity.GetRequestedValue(), 0.0f);
    EXPECT_TRUE(image.local->shakeOpacity.IsFading());
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f);

    Frame(0.25f, 5); // 2.0 left: to black
    ScreenFader::Instance().Update(1.0f);
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 0.0f);

    // These 8 frames take the timer from 2.0 to exactly 0. The menu needs a value below 0, so it
    // opens one frame later, on the 25th.
    Frame(0.25f, 8); // 6 s: not yet below 0
    EXPECT_FALSE(death.isMenuShown);
    Frame(0.25f);
    EXPECT_TRUE(death.isMenuShown);
    Menu* menu = MenuManager::Instance().GetMenu(PlayerDeathState::DEATH_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(MenuManager::Instance().IsMenuVisible(menu));
    // Opening the menu ends the slow motion and stops the shake at once.
    GameSpeedFactor::Instance().Update(1.0f);
    EXPECT_FLOAT_EQ(GameSpeedFactor::Instance().GetFactor(), 1.0f);
    EXPECT_FALSE(image.local->shakeOpacity.IsFading());
    EXPECT_FLOAT_EQ(image.local->shakeOpacity.GetValue(), 0.0f);
}

TEST_F(PlayerHitDeathTest, UnderAScriptedFadeTheMenuComesAfterOneSecondWithoutSlowMotion)
{
    // Almost black is enough: at 0.05 the sequence starts at 1 s instead of 6.
    ScriptableScreenFader::Instance().SetAlpha(0.05f);
    player->KillPlayer(true);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(death.timer, 0.75f);
    // 0.75 - 3 * 0.25 = 0, which again is not yet below 0; the next frame opens the menu.
    Frame(0.25f, 3);
    EXPECT_FALSE(death.isMenuShown);
    Frame(0.25f);
    EXPECT_TRUE(death.isMenuShown);
    GameSpeedFactor::Instance().Update(1.0f);
    EXPECT_FLOAT_EQ(GameSpeedFactor::Instance().GetFactor(), 1.0f);
}

TEST_F(PlayerHitDeathTest, WithoutTheDeathClipTheMenuComesOnTheFirstUpdate)
{
    player->KillPlayer(false);
    Frame(0.01f);
    EXPECT_EQ(Current(), State::STATE_DEATH);
    EXPECT_TRUE(death.isMenuShown);
    EXPECT_FALSE(death.isPlayingDeathAnim);
}

TEST_F(PlayerHitDeathTest, AContextActionWithoutUpdatesNeitherMovesNorTurnsButRegenerates)
{
    // The minimum of 0.4 lies above the current life of 0.2, so there is room to regenerate: 0.5 s
    // at 0.1 a second gives 0.25.
    player->parameters.SetValue(PlayerParameters::PARAM_MINIMUM_LIFE, 0.4f);
    player->parameters.SetValue(PlayerParameters::PARAM_LIFE_PER_SECOND_NOT_IN_COMBAT, 0.1f);
    player->currentLife = 0.2f;
    // Long enough since the last damage for the rate outside combat to apply.
    player->timeSinceLastDamage = 10.0f;
    // Leaves a turn pending that an updating state would carry out; the angle staying at 0 shows
    // that this one does not.
    PlayerBaseState::SetTargetAngleY(1.0f);
    player->icePick->SetVisible(true);
    player->EnterContextActionState(false);
    Frame(0.5f);
    ASSERT_EQ(Current(), State::STATE_CONTEXTACTION);
    EXPECT_FALSE(player->icePick->IsVisible()) << "the hands are free for the action";
    EXPECT_FALSE(player->stateMachine->contextActionState->enableUpdate);
    EXPECT_FLOAT_EQ(PlayerBaseState::currentPlayerAngle, 0.0f) << "no turning";
    EXPECT_NEAR(player->currentLife, 0.25f, 1e-5f);

    player->LeaveContextActionState(State::STATE_MOVEMENT);
    Frame(0.1f);
    EXPECT_EQ(Current(), State::STATE_MOVEMENT);
    EXPECT_EQ(player->stateMachine->contextActionState->triggerGameElement, nullptr);
}

TEST_F(PlayerHitDeathTest, RemoteControlKeepsAskingForIdleWhenToldTo)
{
    player->EnterRemoteControlState(true);
    Frame(0.1f);
    ASSERT_EQ(Current(), State::STATE_REMOTECONTROL);
    EXPECT_TRUE(player->stateMachine->remoteControlState->playIdleAnim);
    // Puts another clip in place of idle, so that finding idle after the next frame proves it was
    // asked for again and not merely left running.
    player->animationController->PlayAnimation(PlayerAnimationController::ANIM_DEATH, true);
    Frame(0.1f);
    EXPECT_TRUE(player->animationController->IsAnimationPlaying(PlayerAnimationController::ANIM_IDLE));
    EXPECT_EQ(Current(), State::STATE_REMOTECONTROL) << "stays until a script ends it";
}

// Without any reaction clip the reaction has no length: nothing is pushed.
TEST_F(PlayerTest, AReactionWithoutLengthPushesNothing)
{
    player->ForcePosition(Vector3::ZERO);
    player->currentLife = 1.0f;
    player->HitPlayer(Player::HITTYPE_MELEE_LIGHT, Vector3::X_AXIS, 0.1f);
    player->Update(0.1f);
    const PlayerHitState& hit = *player->stateMachine->hitState;
    // The push is a distance divided by the reaction's length. With a length of zero it has to
    // come out as 0, not as an infinite speed that would throw the player out of the level.
    EXPECT_FLOAT_EQ(hit.hitBackPerSecond, 0.0f);
    EXPECT_FLOAT_EQ(player->GetPosition().x, 0.0f);
    // A reaction of no length is over within the update that starts it.
    EXPECT_EQ(player->stateMachine->currentState, State::STATE_MOVEMENT);
}

} // namespace
