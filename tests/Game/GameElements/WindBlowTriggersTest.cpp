// Wind-blow safe zones hold one unit of the player's wind protection while
// he is inside (following the wind when they have a safe angle) and give back
// only what they hold; the death plane plays the fall, fades to black, waits
// and hands the player back with the death menu the first time.
#include "Game/GameElements/Triggers/WindBlowTriggers.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Safe zones and the death plane are tested by hand here: a test places the player, sends one
// update, then reads the player's shared protection counter or the plane's own fields. Nothing
// runs between these calls, so each check sees the state left by one known frame. The wind, the
// screen fader and the menus are singletons, so the fixtures put them back when a test ends. The
// plane's fixture builds on the wind one and adds the fader to the frame, because the plane waits
// for the screen to turn black before it counts its delay.
class WindBlowTest : public PlayerTest
{
protected:
    WindBlowTest()
    {
        WindSystem& wind = WindSystem::Instance();
        savedDirection = wind.direction;
        // Zones made by MakeZone face +Z too, so this wind comes from behind them. A zone with a
        // safe angle gives no shelter until a test turns the wind.
        wind.direction = Vector2(0.0f, 1.0f); // blowing toward +Z
        wind.windBarrierActive = false;
    }
    // The direction goes back to the saved value, the rest to fixed ones. Alpha 1 is a clear
    // screen and 0 a black one, so a test that ends in mid-fade leaves no dark screen to the next.
    ~WindBlowTest() override
    {
        WindSystem& wind = WindSystem::Instance();
        wind.direction = savedDirection;
        wind.windBarrierActive = false;
        wind.windBarrierDirection = Vector2(0.0f, 0.0f);
        ScreenFader::Instance().SetAlpha(1.0f);
    }
    // A box zone of half size 2 at x, facing +Z, watching the player.
    std::unique_ptr<WindBlowSafeZone> MakeZone(float x, bool useSafeAngle)
    {
        auto zone = std::make_unique<WindBlowSafeZone>();
        zone->SetPosition(Vector3(x, 0, 0));
        // The scale counts as half sizes: around the origin, x = 1 is inside and x = 3 is already
        // out.
        zone->SetScale(Vector3(2, 2, 2));
        zone->useSafeAngle = useSafeAngle;
        // INIT comes after the placement and the flag, so the zone starts with its final settings.
        zone->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        return zone;
    }
    // The zone notices a move only in its update, so every step is a placement followed by one
    // update. Moving to the same place again is a plain frame inside the zone.
    void Move(WindBlowSafeZone& zone, const Vector3& to)
    {
        player->SetPosition(to);
        zone.Update(0.1f);
    }
    // This is the player's total over all zones, not the share of one zone. Tests with two holders
    // must reckon with both units.
    unsigned Count() const { return player->windProtectionCounter; }

    Vector2 savedDirection;
};

TEST_F(WindBlowTest, MadeByTheFactoryWithTheirVolumeTypes)
{
    std::unique_ptr<GameElement> zone(GenericFactory<GameElement>::Instance()->Create("WindBlowSafeZone", true));
    auto* safe = dynamic_cast<WindBlowSafeZone*>(zone.get());
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(safe->GetType(), TriggerShape::TYPE_BOX);
    // The default is 45 degrees; the test of the changing wind relies on it.
    EXPECT_FLOAT_EQ(safe->safeAngle, Math::PI / 4.0f);
    std::unique_ptr<GameElement> plane(GenericFactory<GameElement>::Instance()->Create("WindBlowDeathTrigger", true));
    auto* death = dynamic_cast<WindBlowDeathTrigger*>(plane.get());
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->GetType(), TriggerShape::TYPE_PLANE);
}

TEST_F(WindBlowTest, TheLevelKeysOfBothAreRead)
{
    WindBlowSafeZone zone;
    // The name in the header is the one handed to Serialize. The angle 0.6 differs from the
    // default of about 0.785, so a key that was skipped would show.
    SerializationTest::StringFile zoneFile("[WindBlowSafeZone] \"Z\"\n{\n"
                                           "\"Unregister on TriggerLeave\" 1\n"
                                           "\"use Safe Angle\" 1\n"
                                           "\"Safe Angle\" 0.6\n"
                                           "}\n");
    AsciiSerializer zoneReader(&zoneFile, false);
    zone.Serialize(&zoneReader, "Z");
    EXPECT_TRUE(zone.unregisterOnTriggerLeave);
    EXPECT_TRUE(zone.useSafeAngle);
    EXPECT_FLOAT_EQ(zone.safeAngle, 0.6f);

    WindBlowDeathTrigger plane;
    SerializationTest::StringFile planeFile("[WindBlowDeathTrigger] \"D\"\n{\n"
                                            "\"Fade Out Time\" 2.5\n"
                                            "\"Respawn delay\" 0.75\n"
                                            "}\n");
    AsciiSerializer planeReader(&planeFile, false);
    plane.Serialize(&planeReader, "D");
    EXPECT_FLOAT_EQ(plane.fadeOutTime, 2.5f);
    EXPECT_FLOAT_EQ(plane.respawnDelay, 0.75f);
}

TEST_F(WindBlowTest, AZoneWithoutTheAngleHoldsExactlyOneUnitFromEntryToExit)
{
    auto zone = MakeZone(0, false);
    // Starting from 1 instead of 0 shows that leaving takes back one unit and does not clear the
    // counter: the count runs 1, 2, 2, 1.
    player->EnterWindProtection(); // another zone's unit
    // The first update finds the player outside, so the next one is a true entry.
    Move(*zone, Vector3(9, 0, 0));
    EXPECT_EQ(Count(), 1u);
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 2u);
    Move(*zone, Vector3(1, 0, 0));
    EXPECT_EQ(Count(), 2u);
    Move(*zone, Vector3(9, 0, 0));
    EXPECT_EQ(Count(), 1u);
    EXPECT_FALSE(zone->hasPlayerEntered);
}

// The run account tells when the zone shelters the player and when it no
// longer does, with his protection count; staying inside adds nothing.
TEST_F(WindBlowTest, TheAccountTellsWhenTheZoneSheltersThePlayerAndWhenNoLonger)
{
    // Opened before the first move, so that the notes of both the entry and the exit fall within
    // it.
    const TriggerTest::AccountScope account;
    auto zone = MakeZone(0, false);
    zone->SetName("Lee");
    Move(*zone, Vector3(9, 0, 0));
    Move(*zone, Vector3::ZERO);
    Move(*zone, Vector3(1, 0, 0));
    Move(*zone, Vector3(9, 0, 0));
    const std::vector<std::string> expected{
        "wind safe zone Lee: the player sheltered, protection count 1",
        "wind safe zone Lee: the player no longer sheltered, protection count 0"};
    // The whole list is compared, so order and number count as well: a further note from the step
    // inside the zone would fail the test.
    EXPECT_EQ(account.Notes("wind safe zone "), expected);
}

TEST_F(WindBlowTest, WithTheAngleTheUnitFollowsTheWindFrameByFrame)
{
    auto zone = MakeZone(0, true);
    Move(*zone, Vector3(9, 0, 0));
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 0u) << "the wind from behind: the inside event took the unit back";
    // The flag tells whether the zone holds a unit, not whether the player stands in the box: he
    // is inside here and it is false.
    EXPECT_FALSE(zone->hasPlayerEntered);

    WindSystem& wind = WindSystem::Instance();
    wind.direction = Vector2(0.0f, -1.0f); // into the zone's front
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 1u);
    // The angle lies between the zone's facing and the reversed wind. Reversed, this is (0.8,
    // 0.6); its dot product with the facing (0, 1) is 0.6, about 53 degrees, so the unit is given
    // back.
    wind.direction = Vector2(-0.8f, -0.6f); // 53 degrees off: outside the 45
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 0u);
    // Now the dot product is 0.8, about 37 degrees and within 45, so the unit is taken again
    // without the player having left.
    wind.direction = Vector2(-0.6f, -0.8f); // 37 degrees off
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 1u);
    // Exactly the safe angle off is outside: the cone is open.
    wind.direction = Vector2(std::sin(zone->safeAngle), -std::cos(zone->safeAngle));
    // The wind now also comes from the other side of the front, with x positive.
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 0u) << "45 degrees off";
    wind.direction = Vector2(-0.6f, -0.8f);
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 1u);

    // An active barrier decides, then the ordinary wind again.
    wind.windBarrierActive = true;
    // The barrier blows from behind while the ordinary wind still lies 37 degrees off the front.
    // Falling to 0 therefore shows that the barrier's direction replaces the wind's and is not
    // added to it.
    wind.windBarrierDirection = Vector2(0.0f, 1.0f);
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 0u);
    wind.windBarrierActive = false;
    Move(*zone, Vector3::ZERO);
    EXPECT_EQ(Count(), 1u);

    // The zone's own turn and angle: facing +X, open 60 degrees.
    zone->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    // Turn and angle change after INIT, so the zone has to read both anew at each update.
    zone->safeAngle = Math::PI / 3.0f;
    // Facing +X, the cosine of the angle is the wind's x negated. For -0.6 that is 0.6, about 53
    // degrees and inside 60, though it was outside the former 45; for -0.4 it is 0.4, about 66
    // degrees and outside.
    const struct
    {
        const char* what;
        Vector2 wind;
        unsigned count;
    } cases[] = {
        {"into its front", Vector2(-1.0f, 0.0f), 1u},
        {"from its side", Vector2(0.0f, -1.0f), 0u},
        {"53 degrees off its front", Vector2(-0.6f, -0.8f), 1u},
        {"from behind", Vector2(1.0f, 0.0f), 0u},
        {"66 degrees off its front", Vector2(-0.4f, 0.9165f), 0u},
    };
    // The player never leaves between cases, so each one starts from the unit the case before it
    // left or took.
    for (const auto& c : cases)
    {
        wind.direction = c.wind;
        Move(*zone, Vector3::ZERO);
        EXPECT_EQ(Count(), c.count) << c.what;
    }
}

TEST_F(WindBlowTest, LeavingAZoneWhoseAngleFailedGivesBackNothingItDoesNotHold)
{
    auto sheltering = MakeZone(0, false);
    auto facingAway = MakeZone(0, true);
    facingAway->unregisterOnTriggerLeave = true;
    // Both zones first see the player outside, so the move to the origin enters both of them at
    // once.
    player->SetPosition(Vector3(9, 0, 0));
    sheltering->Update(0.1f);
    facingAway->Update(0.1f);
    player->SetPosition(Vector3::ZERO);
    sheltering->Update(0.1f);
    facingAway->Update(0.1f);
    // The wind blows from behind the angled zone, so the single unit belongs to the other one.
    EXPECT_EQ(Count(), 1u);
    player->SetPosition(Vector3(3, 0, 0)); // out of both
    // The angled zone must be updated first. The counter still holds the other zone's unit, and a
    // wrong give-back would take that one and show as 0.
    facingAway->Update(0.1f);
    EXPECT_EQ(Count(), 1u) << "the sheltering zone's unit stays";
    EXPECT_TRUE(facingAway->GetRegistry().empty()) << "unregistered on leaving";
    sheltering->Update(0.1f);
    EXPECT_EQ(Count(), 0u);
}

// The plane lies at z = 0, and going from z = -1 to z = 1 is the direction that kills. Frames of
// 0.25 s against a fade of 0.5 s make the fade two frames long, so the tests can name the state
// after each frame.
class DeathPlaneTest : public WindBlowTest
{
protected:
    DeathPlaneTest()
    {
        plane.SetScale(Vector3(5, 5, 1));
        plane.fadeOutTime = 0.5f;
        plane.respawnDelay = 0.0f;
        // The player stands on the starting side before INIT registers him, so moving him is then
        // enough to cross.
        player->SetPosition(Vector3(0, 0, -1));
        plane.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        MenuManager& menus = MenuManager::Instance();
        // The menu is created under the trigger's own name and marked as loaded by hand, so a test
        // can ask whether it was shown.
        menu = menus.CreateNewActiveMenu(WindBlowDeathTrigger::DEATH_MENU, false);
        menus.SetMenuLoaded(menu);
    }
    ~DeathPlaneTest() override { MenuManager::Instance().UnloadMenu(WindBlowDeathTrigger::DEATH_MENU); }

    // The fader runs before the plane. A fade the plane asks for in one frame moves only in the
    // next, while the plane sees a newly black screen in the same frame.
    void Frame(float dt = 0.25f)
    {
        ScreenFader::Instance().Update(dt);
        plane.Update(dt);
    }
    void Cross(float fromZ, float toZ)
    {
        player->SetPosition(Vector3(0, 0, fromZ));
        // Registering him anew at the starting place makes the plane watch him from there,
        // whatever side an earlier crossing left him on. The frame at the end then sees one single
        // move.
        plane.UnregisterNotify(&plane, player);
        plane.RegisterNotify(&plane, player);
        player->SetPosition(Vector3(0, 0, toZ));
        Frame();
    }
    // Stands in for the animation by sending its sync point to the listeners. The plane hears it
    // only while it is registered as one.
    static void Finish(const char* parameter, AnimationSyncPoint::Type type)
    {
        AnimationSyncPoint point(type, 0.0f, parameter);
        AnimationSyncPointInfo info;
        AnimationSystem::Instance().NotifySyncListeners(&point, &info);
    }
    // From the finish sync point to the hand-back; the frames in which the screen was fully black.
    int RunToTheEnd()
    {
        Finish("finish", AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION);
        int black = 0;
        // The limit of 20 frames ends the loop when the plane never hands the player back; callers
        // check playerDies or the player's actions afterwards.
        for (int frame = 0; frame < 20 && plane.playerDies; ++frame)
        {
            Frame();
            // The frame of the hand-back counts as black too: the fader has already run when the
            // plane asks for the fade back.
            black += ScreenFader::Instance().GetAlpha() == 0.0f ? 1 : 0;
        }
        return black;
    }

    WindBlowDeathTrigger plane;
    Menu* menu = nullptr;
};

// The player is watched from the level's start: crossing the plane from its
// front side after that is enough to start the fall.
TEST_F(DeathPlaneTest, ThePlayerWatchedFromTheStartFallsWhenHeCrosses)
{
    ASSERT_EQ(plane.GetRegistry().size(), 1u);
    player->SetPosition(Vector3(0, 0, 1));
    Frame();
    EXPECT_TRUE(plane.playerDies);
    EXPECT_EQ(player->contextActions.size(), 1u);
}

TEST_F(DeathPlaneTest, CrossingBackwardsDoesNothing)
{
    Cross(1, -1);
    EXPECT_FALSE(plane.playerDies);
    EXPECT_TRUE(player->contextActions.empty());
}

TEST_F(DeathPlaneTest, TheFallFadesWaitsAndHandsBackWithTheMenuTheFirstTimeOnly)
{
    Cross(-1, 1);
    ASSERT_TRUE(plane.playerDies);
    EXPECT_EQ(player->contextActions.size(), 1u);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_CONTEXTACTION);
    EXPECT_TRUE(plane.IsSyncListener());

    // The first point has the right type but the wrong parameter, the second the reverse. Only a
    // point with both may end the fall.
    Finish("start", AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION);
    Finish("finish", AnimationSyncPoint::ASPT_SOUND_EVENT);
    // Two frames are enough to show a fade begun by mistake: one would ask for it, the next would
    // darken the screen.
    Frame();
    Frame();
    EXPECT_FALSE(plane.animationFinished);
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f) << "nothing before the fall ends";

    Finish("finish", AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION);
    EXPECT_TRUE(plane.animationFinished);
    Frame(); // the fade is requested
    Frame();
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 0.5f) << "half of 0.5 s";
    Frame();
    ASSERT_EQ(ScreenFader::Instance().GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(plane.stayBlackTimer, 0.25f) << "the first black frame counts";
    EXPECT_TRUE(plane.playerDies);
    // The timer is compared before the frame is added: 0.25 is over the delay of 0 now, while in
    // the first black frame it was still 0.
    Frame(); // with no delay, the second black frame fades back
    EXPECT_FALSE(plane.playerDies);
    EXPECT_FLOAT_EQ(plane.stayBlackTimer, 0.0f);
    EXPECT_TRUE(player->contextActions.empty());
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    EXPECT_FALSE(plane.IsSyncListener());
    EXPECT_TRUE(MenuManager::Instance().IsMenuVisible(menu));
    Frame();
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 0.25f) << "back to clear in 1 s";

    // Kept loaded, so that a second showing would be seen.
    MenuManager::Instance().CloseMenu(WindBlowDeathTrigger::DEATH_MENU, MenuManager::CLOSE_IMMEDIATELY |
                                                                            MenuManager::CLOSE_NOW |
                                                                            MenuManager::CLOSE_KEEP_LOADED);
    ASSERT_FALSE(MenuManager::Instance().IsMenuVisible(menu));
    // The fade back has only reached 0.25, so the screen is cleared by hand for the second fall.
    ScreenFader::Instance().SetAlpha(1.0f);
    Cross(-1, 1);
    RunToTheEnd();
    EXPECT_FALSE(plane.playerDies);
    EXPECT_TRUE(player->contextActions.empty());
    EXPECT_FALSE(MenuManager::Instance().IsMenuVisible(menu)) << "the menu came only the first time";
}

TEST_F(DeathPlaneTest, TheScreenStaysBlackUntilTheDelayIsExceededAndASecondCrossingRestarts)
{
    plane.respawnDelay = 0.6f;
    Cross(-1, 1);
    Finish("finish", AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION);
    Frame();
    Frame();
    Frame();
    ASSERT_EQ(ScreenFader::Instance().GetAlpha(), 0.0f);
    // The timer reaches 0.5, still below the delay of 0.6, so the player is not handed back yet.
    Frame();
    EXPECT_FLOAT_EQ(plane.stayBlackTimer, 0.5f);

    // A second crossing before the end: the fall and the count start again.
    Cross(-1, 1);
    EXPECT_FALSE(plane.animationFinished);
    EXPECT_EQ(plane.stayBlackTimer, 0.0f);
    EXPECT_EQ(player->contextActions.size(), 1u) << "the controls are taken once";
    // Had the 0.5 been carried over, the second black frame would already fade back, so four
    // frames prove a count from zero.
    const int black = RunToTheEnd();
    EXPECT_EQ(black, 4) << "counted 0.25, 0.5, 0.75; past 0.6 the fourth black frame fades back";
    EXPECT_TRUE(player->contextActions.empty());
}

} // namespace
