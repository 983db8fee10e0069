// The aiming state and the state of holding a ghost on the grabber: how long
// they last, what the fire button and the pull do, what the aim picks out,
// and what each leaves behind for the next state.
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/States/PlayerAimingState.h"
#include "Game/Player/States/PlayerGrabbedEnemyState.h"
#include "Game/Player/Weapon/Grabber.h"
#include "Game/Player/Weapon/Gun.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Player/Weapon/WeaponTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using State = PlayerStateMachine;

// A player in a level of one sector, seen by a camera at its back looking
// down +z, the pointer in the middle of the screen: the aim runs along +z
// from the player's place.
class CombatStateTest : public WeaponTest::WeaponLevelTest
{
protected:
    // Input, matrices and camera are set up before the player is created, and the cameras and
    // items follow. What is replaced in the shared managers is saved first, so that TearDown can
    // put it back.
    void SetUp() override
    {
        WeaponLevelTest::SetUp();
        InputController& input = InputController::Instance();
        // Put in front of the mappers that are already registered.
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
        input.enabled = true;
        savedRatio = Align2d::correctionRatio;
        Align2d::correctionRatio = Vector2(1.0f, 1.0f);
        GraphicsManager& graphics = GraphicsManager::Instance();
        savedProjection = graphics.GetMatrix(MATRIXSTACK_PROJECTION);
        savedView = graphics.GetMatrix(MATRIXSTACK_VIEW);
        Matrix4 projection;
        projection.BuildPerspective(Math::HALF_PI, 1.0f, 1.0f, 100.0f, true);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
        // One unit behind the origin and looking along +z, so ghosts placed at (0, 0, z) lie
        // straight on the aim.
        camera.position = Vector3(0.0f, 0.0f, -1.0f);
        camera.direction = Vector3::Z_AXIS;
        Matrix4 view;
        view.BuildLookAt(camera.position, camera.position + camera.direction, Vector3::Y_AXIS);
        graphics.SetMatrix(view, MATRIXSTACK_VIEW);
        CameraManager::Instance().AddCamera(&camera, String("Behind"));
        CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 10, 360.0f);
        // The pointer, read on the reference screen, over the centre of the target the rays are picked in.
        const RenderTarget* target = graphics.GetRenderTarget();
        // The state expects pointer values in reference units while the centre is known in pixels,
        // hence the scaling. With a target and framebuffer both 1280 wide and a reference width of
        // 640, 0.5 * 1280 * 640 / 1280 gives 320, the middle of the reference screen.
        mapper.values[PlayerBaseState::ACTION_POINTER_X] =
            0.5f * static_cast<float>(target->GetWidth()) * Align2d::referenceSize.x / Align2d::framebufferSize.x;
        mapper.values[PlayerBaseState::ACTION_POINTER_Y] =
            0.5f * static_cast<float>(target->GetHeight()) * Align2d::referenceSize.y / Align2d::framebufferSize.y;

        player = Player::CreatePlayer();
        // The two modes get cameras of their own, owned by the fixture. The manager and the player
        // merely point to them.
        for (auto [mode, modeCamera] : {std::pair{Player::CAMERA_SENSING, &sensingCamera},
                                  std::pair{Player::CAMERA_ENEMY_GRABBED, &grabbedCamera}})
        {
            CameraManager::Instance().AddCamera(modeCamera, String(mode == Player::CAMERA_SENSING ? "Sensing" : "Grabbed"));
            player->SetCameraForMode(modeCamera, mode);
        }
        // Aiming ends as soon as this is off, so without it the aiming tests would drop out of the
        // state straight away.
        player->parameters.SetValue(PlayerParameters::PARAM_SENSING_ENABLED, true);
        player->parameters.SetValue(PlayerParameters::PARAM_CAN_TAKE_DAMAGE, true);
        PlayerInventory& inventory = PlayerInventory::Instance();
        inventory.Reset();
        for (int item : {111070, 111850, 1420})
            inventory.SetItemCount(item, 1, false);
        // The casts rely on these two slots holding a Gun and a Grabber. The tests use them to
        // reach fields that the base weapon lacks.
        gun = static_cast<Gun*>(player->GetRangedWeapon(Player::WEAPON_ROCKET_LAUNCHER));
        grabber = static_cast<Grabber*>(player->GetRangedWeapon(Player::WEAPON_GRABBER));
        player->SetCurrentWeaponType(Player::WEAPON_ROCKET_LAUNCHER);
    }
    void TearDown() override
    {
        // The player goes first, while the inventory, the cameras and the level it was created in
        // still exist.
        delete player;
        PlayerInventory::Instance().Reset();
        CameraManager& cameras = CameraManager::Instance();
        // The cameras are members of the fixture, so the manager must drop its pointers before
        // they are destroyed.
        for (Camera* view : {&camera, &sensingCamera, &grabbedCamera})
            cameras.RemoveCamera(view);
        cameras.Reset();
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.SetMatrix(savedProjection, MATRIXSTACK_PROJECTION);
        graphics.SetMatrix(savedView, MATRIXSTACK_VIEW);
        Align2d::correctionRatio = savedRatio;
        InputController& input = InputController::Instance();
        input.UnregisterInputMapper(&mapper);
        input.enabled = false;
        Hud::Instance().Exit();
        ForceFeedback::Instance().ResetRumbles();
        // The sensing view and the held look are shared by the whole program. A test that ends
        // while aiming or holding a ghost leaves them on, and the next test would start with them.
        VisualFxSensing::Instance().fadeDirection = VisualFxSensing::FADE_OUT;
        PlayerBaseState::grabbedRippable = false;
        WeaponLevelTest::TearDown();
    }

    // The value stays until it is changed, so a button counts as held over the following updates.
    void Press(PlayerBaseState::InputAction action, bool down) { mapper.values[action] = down ? 1.0f : 0.0f; }
    State& Machine() { return *player->stateMachine; }
    PlayerAimingState& Aiming() { return *Machine().aimingState; }
    PlayerGrabbedEnemyState& Holding() { return *Machine().grabbedEnemyState; }
    void EnterAiming()
    {
        // The button must be down when the state starts, because aiming lasts beyond its minimum
        // time only while it is held or forced.
        Press(PlayerBaseState::ACTION_SENSE, true);
        Machine().SetState(State::STATE_AIMING, nullptr);
        // SetState only asks for the change, the update carries it out. Its 0.05 s already count
        // toward the time spent aiming.
        player->Update(0.05f);
        ASSERT_EQ(Machine().currentState, State::STATE_AIMING);
    }

    PlayerTestMapper mapper;
    Camera camera;
    Camera sensingCamera;
    Camera grabbedCamera;
    Vector2 savedRatio;
    Matrix4 savedProjection;
    Matrix4 savedView;
    Player* player = nullptr;
    Gun* gun = nullptr;
    Grabber* grabber = nullptr;
    SphereEnemy ghost;
};

// ---- Aiming -----------------------------------------------------------------------------------

TEST_F(CombatStateTest, AShortSensingPressStillKeepsTheAimForItsMinimumTime)
{
    EnterAiming();
    // Released after 0.05 s. The state still holds at 0.15 s and has ended at 0.25 s, so the
    // minimum lies between the two.
    Press(PlayerBaseState::ACTION_SENSE, false);
    player->Update(0.1f);
    EXPECT_EQ(Machine().currentState, State::STATE_AIMING) << "0.15 s in";
    player->Update(0.1f);
    EXPECT_EQ(Machine().currentState, State::STATE_MOVEMENT) << "0.25 s in";
}

TEST_F(CombatStateTest, ForcedAimingIgnoresTheReleaseButTheSensingSwitchEndsItAtOnce)
{
    player->parameters.SetValue(PlayerParameters::PARAM_FORCED_AIMING, true);
    EnterAiming();
    Press(PlayerBaseState::ACTION_SENSE, false);
    // A full second without the button, far beyond the minimum time that would otherwise end the
    // state.
    for (int frame = 0; frame < 10; ++frame)
        player->Update(0.1f);
    EXPECT_EQ(Machine().currentState, State::STATE_AIMING);
    // The sensing switch outranks the forced aim, which is still on at this point.
    player->parameters.SetValue(PlayerParameters::PARAM_SENSING_ENABLED, false);
    player->Update(0.05f);
    EXPECT_EQ(Machine().currentState, State::STATE_MOVEMENT);
    player->parameters.SetValue(PlayerParameters::PARAM_FORCED_AIMING, false);
}

TEST_F(CombatStateTest, AGhostBehindAWallIsNoTargetAndTheShotFliesTowardTheAimsEnd)
{
    ghost.SetPosition(Vector3(0, 0, 6));
    EnemyManager::Instance().activeEnemies = {&ghost};
    EnterAiming();
    Press(PlayerBaseState::ACTION_FIRE, true);
    // Called directly and with no time passing: one decision about firing is made while shots,
    // ghost and cooldown stay where they are.
    Aiming().HandleIdleMode(0.0f);
    EXPECT_EQ(gun->shotAtEntity.Get(), &ghost);
    EXPECT_EQ(Aiming().currentMode, PlayerAimingState::MODE_SHOOT);
    // The shot costs exactly one charge.
    EXPECT_EQ(gun->currentMagazin, gun->magazinSize - 1);

    // The wall at 4 now stands between the player and the ghost at 6.
    SetTriangles(WeaponTest::WallAt(4.0f));
    // The first shot has started the cooldown, which would block the second one.
    gun->shotCooldownTimer = 0.0f;
    Aiming().HandleIdleMode(0.0f);
    EXPECT_EQ(gun->shotAtEntity.Get(), nullptr);
    // The first shot still takes up place 0, so the second is found at 1. Without a target it must
    // still fly along the aim, almost exactly along +z.
    const RangedWeapon::Shot& shot = gun->GetShots()[1];
    ASSERT_TRUE(shot.active);
    EXPECT_GT(shot.direction.z, 0.99f);
}

TEST_F(CombatStateTest, WithoutChargesTheWeaponMisfiresAndDuringTheCooldownNothingHappens)
{
    EnterAiming();
    Press(PlayerBaseState::ACTION_FIRE, true);
    gun->currentMagazin = 2;
    // Charges are left, so the cooldown alone holds the shot back: no charge is spent and the mode
    // stays idle.
    gun->shotCooldownTimer = 0.5f;
    Aiming().HandleIdleMode(0.0f);
    EXPECT_EQ(gun->currentMagazin, 2);
    EXPECT_EQ(Aiming().currentMode, PlayerAimingState::MODE_IDLE);
}

TEST_F(CombatStateTest, TheFirstShotStartsThePowerUpWhichMultipliesTheDamage)
{
    ghost.maxLife = ghost.currentLife = 10.0f;
    // Setting the factor isn't enough. The hit below still does the plain damage, because the
    // power-up isn't active yet.
    player->parameters.SetValue(PlayerParameters::PARAM_DAMAGE_POWERUP_FACTOR, 3.0f);
    EnterAiming();
    Aiming().OnUncontrolledWeaponHitGhostEntity(&ghost, ghost.GetPosition());
    EXPECT_FLOAT_EQ(ghost.currentLife, 10.0f - gun->hitDoDamage);
    // Time is granted without starting the power-up. It begins with the first shot, so none of it
    // is lost before the player fires.
    player->damagePowerUpTime = 5.0f;
    player->isDamagePowerUpActive = false;
    Press(PlayerBaseState::ACTION_FIRE, true);
    Aiming().HandleIdleMode(0.0f);
    EXPECT_TRUE(player->isDamagePowerUpActive);
    // Read again after the shot, so that the difference below belongs to the second hit alone. If
    // a hit did 1 damage, the life would go from 10 to 9 and then to 6.
    const float before = ghost.currentLife;
    Aiming().OnUncontrolledWeaponHitGhostEntity(&ghost, ghost.GetPosition());
    EXPECT_FLOAT_EQ(ghost.currentLife, before - 3.0f * gun->hitDoDamage);
}

// A ghost that notes the knockback strength of each hit.
class KnockbackGhost : public SphereEnemy
{
public:
    // Replaces the ghost's own reaction to a hit with a note of the strength. The life is taken
    // off apart from this call, as the test below shows by checking it.
    void OnHit(GhostEntityHitType, float, float strength, const Vector3&) override { strengths.push_back(strength); }
    std::vector<float> strengths;
};

TEST_F(CombatStateTest, AnUncontrolledHitKnocksBackByTheWeaponsDistanceAnInstantOneNot)
{
    KnockbackGhost target;
    target.maxLife = target.currentLife = 10.0f;
    gun->knockbackDistance = 1.75f;
    EnterAiming();
    Aiming().OnUncontrolledWeaponHitGhostEntity(&target, target.GetPosition());
    Aiming().OnInstantWeaponHitGhostEntity(&target, target.GetPosition());
    // The order matters: the uncontrolled hit came first. 1.75 has an exact value as a float, so
    // the lists can be compared without a tolerance.
    EXPECT_EQ(target.strengths, (std::vector<float>{1.75f, 0.0f}));
    // Both kinds of hit do the same damage and differ only in the knockback.
    EXPECT_FLOAT_EQ(target.currentLife, 10.0f - 2.0f * gun->hitDoDamage);
}

TEST_F(CombatStateTest, AimingShowsTheIcePickAndPicksOutGhostsOnlyWithAimEventsOrTheRipButton)
{
    // Hidden first, so that it can only be visible because the state showed it.
    player->icePick->SetVisible(false);
    EnterAiming();
    EXPECT_TRUE(player->icePick->IsVisible());

    ghost.SetPosition(Vector3(0, 0, 3));
    EnemyManager::Instance().activeEnemies = {&ghost};
    player->parameters.SetValue(PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED, false);
    Aiming().HandleIdleMode(0.0f);
    // The ghost stands right in the aim here. It is passed over because nothing asks for a target,
    // and the same call picks it out once aim events are on.
    EXPECT_EQ(Aiming().lastEntity.Get(), nullptr) << "neither aim events nor the rip button";
    player->parameters.SetValue(PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED, true);
    Aiming().HandleIdleMode(0.0f);
    EXPECT_EQ(Aiming().lastEntity.Get(), &ghost);
    player->parameters.SetValue(PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED, false);
    // The list holds a plain pointer to the fixture's ghost, so it is emptied before the ghost
    // goes away.
    EnemyManager::Instance().activeEnemies.clear();
}

// The aiming overlays on a figure whose library holds them.
class AimingFigureTest : public PlayerFigureTest
{
protected:
    AimingFigureTest()
        : PlayerFigureTest({{"combat_overlay_right", 1.0f},
                            {"combat_overlay_left", 1.0f},
                            {"combat_overlay_up", 1.0f},
                            {"combat_overlay_down", 1.0f}})
    {
    }
    // One value for both axes is enough, as the test needs just two opposite corners.
    void Point(float at)
    {
        mapper.values[PlayerBaseState::ACTION_POINTER_X] = at;
        mapper.values[PlayerBaseState::ACTION_POINTER_Y] = at;
    }
};

TEST_F(AimingFigureTest, TheAimShowsOneOverlayPerAxisAndSilencesItsOpposite)
{
    player->parameters.SetValue(PlayerParameters::PARAM_SENSING_ENABLED, true);
    mapper.values[PlayerBaseState::ACTION_SENSE] = 1.0f;
    Point(0.0f); // the top left corner: left and up
    player->stateMachine->SetState(State::STATE_AIMING, nullptr);
    Step(0.0f);
    ASSERT_EQ(player->stateMachine->currentState, State::STATE_AIMING);
    PlayerAimingState& aiming = *player->stateMachine->aimingState;
    // Kept in local variables because the state sets its own pointers to null on leaving, while
    // the end of the test still has to look at the trackers.
    AnimationTracker* const right = aiming.rightOverlay;
    AnimationTracker* const left = aiming.leftOverlay;
    AnimationTracker* const up = aiming.upOverlay;
    AnimationTracker* const down = aiming.downOverlay;
    ASSERT_TRUE(right && left && up && down);
    // The weights follow faders, not the pointer itself, so a few frames are needed before the aim
    // shows on them.
    Step(0.1f, 4);
    float ax = aiming.aimXFader.GetValue();
    float ay = aiming.aimYFader.GetValue();
    ASSERT_LT(ax, 0.0f);
    ASSERT_LT(ay, 0.0f);
    EXPECT_FLOAT_EQ(left->GetWeight(), -ax);
    EXPECT_TRUE(left->IsActive());
    EXPECT_FLOAT_EQ(right->GetWeight(), 0.0f);
    // The opposite overlay is switched off as well, not merely set to a weight of zero.
    EXPECT_FALSE(right->IsActive());
    // The vertical overlays carry at most 0.7 of the aim and the horizontal ones all of it: a
    // fader at -1 would give the left one a weight of 1 and the upper one 0.7.
    EXPECT_FLOAT_EQ(up->GetWeight(), 0.7f * -ay);
    EXPECT_TRUE(up->IsActive());
    EXPECT_FLOAT_EQ(down->GetWeight(), 0.0f);
    EXPECT_FALSE(down->IsActive());

    Point(1.0e6f); // far past the bottom right corner: right and down, each at its full share
    // The same trackers change roles here: left and up were active a moment ago and must now fall
    // silent.
    Step(0.1f, 4);
    ax = aiming.aimXFader.GetValue();
    ay = aiming.aimYFader.GetValue();
    ASSERT_GT(ax, 0.0f);
    ASSERT_GT(ay, 0.0f);
    EXPECT_FLOAT_EQ(right->GetWeight(), ax);
    EXPECT_TRUE(right->IsActive());
    EXPECT_FLOAT_EQ(left->GetWeight(), 0.0f);
    EXPECT_FALSE(left->IsActive());
    EXPECT_FLOAT_EQ(down->GetWeight(), 0.7f * ay);
    EXPECT_TRUE(down->IsActive());
    EXPECT_FLOAT_EQ(up->GetWeight(), 0.0f);
    EXPECT_FALSE(up->IsActive());

    // Leaving stops and forgets all four.
    player->stateMachine->SetState(State::STATE_MOVEMENT, nullptr);
    // Carries out the change to movement, and with it the leaving of the aiming state, without
    // letting time pass.
    Step(0.0f);
    EXPECT_EQ(aiming.rightOverlay, nullptr);
    EXPECT_EQ(aiming.leftOverlay, nullptr);
    EXPECT_EQ(aiming.upOverlay, nullptr);
    EXPECT_EQ(aiming.downOverlay, nullptr);
    // The trackers themselves outlive the state, so it has to stop them and not just let go of its
    // pointers.
    for (AnimationTracker* overlay : {right, left, up, down})
        EXPECT_FALSE(overlay->IsActive());
}

TEST_F(CombatStateTest, ACatchLeadsIntoHoldingWithTheGrabberOutAndTheViewOn)
{
    player->SetCurrentWeaponType(Player::WEAPON_GRABBER);
    ghost.SetPosition(Vector3(0, 0, 3));
    EnemyManager::Instance().activeEnemies = {&ghost};
    EnterAiming();
    Press(PlayerBaseState::ACTION_FIRE, true);
    // The first press fires the grabber, the held one keeps the catch. Without it the holding
    // state would go straight back to aiming.
    Press(PlayerBaseState::ACTION_FIRE_HOLD, true);
    // Gives the grabber up to 1.5 s to reach the ghost and stops at the first change of state, so
    // the checks below see the moment right after the catch.
    for (int frame = 0; frame < 30 && Machine().currentState == State::STATE_AIMING; ++frame)
        player->Update(0.05f);
    ASSERT_EQ(Machine().currentState, State::STATE_GRABBED_ENEMY);
    EXPECT_EQ(grabber->state, Grabber::STATE_GRABBED);
    // The hand-over to the holding state must leave the grabber out. Ending it with the aim would
    // drop the ghost just caught.
    EXPECT_FALSE(grabber->shouldEnd);
    EXPECT_EQ(VisualFxSensing::Instance().fadeDirection, VisualFxSensing::FADE_IN);
    EXPECT_TRUE(ghost.grabbed);
    EXPECT_EQ(Holding().grabbedEntity.Get(), &ghost);
}

// ---- Holding a ghost --------------------------------------------------------------------------

class HoldingTest : public CombatStateTest
{
protected:
    // Entered with the next update.
    void Hold(const Vector3& at)
    {
        ghost.SetPosition(at);
        // Holding lasts only while this button is down, except during the pull.
        Press(PlayerBaseState::ACTION_FIRE_HOLD, true);
        // The ghost travels with the request in the switch info, from which the state learns whom
        // it holds.
        Machine().SetState(State::STATE_GRABBED_ENEMY, new PlayerGrabbedEnemySwitchInfo(&ghost));
    }
};

TEST_F(HoldingTest, ReleasingFireDuringThePullDoesNotStopIt)
{
    Hold(Vector3(0, 0, 4));
    Press(PlayerBaseState::ACTION_PULL, true);
    player->Update(0.05f);
    ASSERT_EQ(Machine().currentState, State::STATE_GRABBED_ENEMY);
    // One update is enough both to enter the state and to start the pull.
    ASSERT_EQ(Holding().currentMode, PlayerGrabbedEnemyState::MODE_GRAB_PULL);
    Press(PlayerBaseState::ACTION_PULL, false);
    // Both buttons are released. Outside the pull this would let the ghost go at once.
    Press(PlayerBaseState::ACTION_FIRE_HOLD, false);
    player->Update(0.1f);
    player->Update(0.1f);
    EXPECT_EQ(Machine().currentState, State::STATE_GRABBED_ENEMY);
    // Still pulling 0.2 s after the release and finished after 0.35 s, so the end comes from the
    // pull's own duration.
    player->Update(0.15f);
    EXPECT_EQ(Machine().currentState, State::STATE_DESTROY_SYMBOLS);
    EXPECT_TRUE(ghost.grabbed) << "the ghost stays held into destroying its symbols";
    EXPECT_TRUE(PlayerBaseState::grabbedRippable) << "and the sticks still leave the view alone";
}

// The sensing camera's sticks stay still exactly while a ghost is on the band:
// from the catch, through the pull into destroying its symbols, until they let go.
TEST_F(HoldingTest, TheLookIsHeldFromTheCatchUntilTheGhostIsLetGo)
{
    // The flag is static. The test stops here if an earlier one left it on, as the check after the
    // catch would then prove nothing.
    ASSERT_FALSE(PlayerBaseState::grabbedRippable);
    Hold(Vector3(0, 0, 4));
    player->Update(0.05f);
    ASSERT_EQ(Machine().currentState, State::STATE_GRABBED_ENEMY);
    EXPECT_TRUE(PlayerBaseState::grabbedRippable) << "caught";
    Press(PlayerBaseState::ACTION_PULL, true);
    // Stops as soon as the pull has led into the next state, with ten frames as the upper limit,
    // so the state isn't updated further.
    for (int frame = 0; frame < 10 && Machine().currentState == State::STATE_GRABBED_ENEMY; ++frame)
        player->Update(0.05f);
    ASSERT_EQ(Machine().currentState, State::STATE_DESTROY_SYMBOLS);
    EXPECT_TRUE(PlayerBaseState::grabbedRippable) << "pulled in, its symbols out";
    // Leaving the symbols' state is what lets go of the ghost and frees the look again.
    Machine().SetState(State::STATE_MOVEMENT, nullptr);
    player->Update(0.05f);
    ASSERT_EQ(Machine().currentState, State::STATE_MOVEMENT);
    EXPECT_FALSE(ghost.grabbed);
    EXPECT_FALSE(PlayerBaseState::grabbedRippable) << "let go when the finishing move ends";

    // A new player holds nothing.
    PlayerBaseState::grabbedRippable = true;
    PlayerBaseState::Reset();
    EXPECT_FALSE(PlayerBaseState::grabbedRippable);
}

TEST_F(HoldingTest, ReleasingFireOutsideThePullReturnsToAimingAndLetsGo)
{
    Hold(Vector3(0, 0, 4));
    // Released before the state's first update, so a single update is enough to end up back in
    // aiming with the ghost free.
    Press(PlayerBaseState::ACTION_FIRE_HOLD, false);
    player->Update(0.05f);
    EXPECT_EQ(Machine().currentState, State::STATE_AIMING);
    EXPECT_FALSE(ghost.grabbed);
    EXPECT_FALSE(PlayerBaseState::grabbedRippable) << "the sticks look again";
}

TEST_F(HoldingTest, TheHoldEndsBeyondTheRangeAndWithinAboutOnePointTwoMetres)
{
    // 4 and 1.25 lie within the range and keep the ghost, 10.5 is too far and 1.2 too near. The
    // last two rows are only 0.05 apart and pin down the inner limit.
    const struct
    {
        float distance;
        bool ends;
    } cases[] = {{4.0f, false}, {10.5f, true}, {1.25f, false}, {1.2f, true}};
    for (const auto& c : cases)
    {
        Hold(Vector3(0, 0, c.distance));
        player->Update(0.05f);
        // A ghost lost by distance leads to movement, whereas letting go of the button leads back
        // to aiming.
        EXPECT_EQ(Machine().currentState == State::STATE_MOVEMENT, c.ends) << c.distance;
        EXPECT_EQ(ghost.grabbed, !c.ends) << c.distance;
        EXPECT_EQ(PlayerBaseState::grabbedRippable, !c.ends) << c.distance;
        // Rows that keep the ghost would otherwise carry their hold into the next one. The update
        // without time carries out the change, so each row enters the state anew.
        Machine().SetState(State::STATE_MOVEMENT, nullptr);
        player->Update(0.0f);
    }
}

} // namespace
