// The arena's pictures: the floor, a wall and the player where the test
// camera sees them, the frame readable and written as a PNG into the folder
// the environment names; a monk's orb in flight and a climber's beam pulling
// the player change the frame only between the hand and the player, and the
// enemies' own colours show where they stand.
#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace ArenaPictureTests
{

// The environment's shot folder for one test, given back afterwards.
class ShotsFolder
{
public:
    explicit ShotsFolder(const std::string& folder)
    {
        if (const char* was = std::getenv(VARIABLE))
            saved = was;
        setenv(VARIABLE, folder.c_str(), 1);
    }
    ~ShotsFolder()
    {
        if (saved)
            setenv(VARIABLE, saved->c_str(), 1);
        else
            unsetenv(VARIABLE);
    }
    ShotsFolder(const ShotsFolder&) = delete;
    ShotsFolder& operator=(const ShotsFolder&) = delete;

private:
    static constexpr const char* VARIABLE = "ZAV_ARENA_SHOTS";
    std::optional<std::string> saved;
};

class EnemyArenaPictureTest : public EnemyArena
{
protected:
    static GXColor Unlit(const Color& c) { return Arena::ColourOf(c.red, c.green, c.blue); }
};

TEST_F(EnemyArenaPictureTest, TheFloorTheWallAndThePlayerShowWhereTheCameraSeesThem)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 3.0f));
    const Arena::Picture bare = Picture("arena-bare");
    ASSERT_GT(bare.width, 0);
    ASSERT_GT(bare.height, 0);
    EXPECT_TRUE(Arena::Picture::Near(bare.At(bare.width / 2, 2), SKY_COLOUR, 0)) << "the sky above the horizon";

    // A floor point beside the player, and the player's middle.
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(bare.Project(Vector3(3.0f, 0.0f, 3.0f), x, y));
    EXPECT_TRUE(Arena::Picture::Near(bare.At(static_cast<int>(x), static_cast<int>(y)), Unlit(FLOOR_COLOUR), 2));
    const Capsule3d capsule = player->characterController->GetCharacterCapsule();
    const Vector3 middle = capsule.Origin() + capsule.Direction() * 0.5f;
    const Arena::Rect around = bare.AroundSphere(middle, capsule.Radius());
    EXPECT_GT(bare.CountNear(around, Unlit(PLAYER_COLOUR), 2), 0) << "the capsule's colour inside its rectangle";
    EXPECT_EQ(bare.CountNear(Arena::Rect{0, 0, bare.width - 1, bare.height - 1}, Unlit(PLAYER_COLOUR), 2),
              bare.CountNear(bare.Between(capsule.Origin(), capsule.Origin() + capsule.Direction(), capsule.Radius()),
                             Unlit(PLAYER_COLOUR), 2))
        << "and nowhere else";

    // A wall across the arena hides the floor behind it and changes nothing before it.
    AddWallAtZ(8.0f);
    const Arena::Picture walled = Picture("arena-wall");
    ASSERT_TRUE(walled.Project(Vector3(0.0f, 2.0f, 8.0f), x, y));
    EXPECT_TRUE(Arena::Picture::Near(walled.At(static_cast<int>(x), static_cast<int>(y)), Unlit(WALL_COLOUR), 2));
    float nearX = 0.0f, nearY = 0.0f;
    ASSERT_TRUE(walled.Project(Vector3(-3.0f, 0.0f, 2.0f), nearX, nearY));
    EXPECT_TRUE(Arena::Picture::Near(walled.At(static_cast<int>(nearX), static_cast<int>(nearY)),
                                     bare.At(static_cast<int>(nearX), static_cast<int>(nearY)), 0));
    const Arena::Rect wall = walled.AroundBox(Vector3(-HALF_SIZE, 0.0f, 8.0f), Vector3(HALF_SIZE, WALL_HEIGHT, 8.0f));
    EXPECT_GT(walled.Differing(bare, wall, true), 0);
    EXPECT_EQ(walled.Differing(bare, wall, false), 0) << "the wall changes only its own rectangle";
}

TEST_F(EnemyArenaPictureTest, APictureIsWrittenAsAPngOnlyWhenTheEnvironmentNamesAFolder)
{
    TempFolder folder;
    const std::filesystem::path shots = std::filesystem::path(folder.Path()) / "shots";
    {
        ShotsFolder named(shots.string());
        Picture("arena-written");
    }
    EXPECT_TRUE(std::filesystem::exists(shots / "arena-written.png"));
    EXPECT_GT(std::filesystem::file_size(shots / "arena-written.png"), 0u);
    {
        ShotsFolder none("");
        Picture("arena-not-written");
    }
    EXPECT_FALSE(std::filesystem::exists(shots / "arena-not-written.png"));
}

// The enemies in the arena with their figures, facing the player at the
// origin from +z; the camera looks from the side.
class EnemyFigurePictureTest : public EnemyArenaPictureTest
{
protected:
    EnemyFigurePictureTest()
    {
        cameraEye = Vector3(9.0f, 4.0f, 3.0f);
        cameraTarget = Vector3(0.0f, 1.0f, 5.0f);
    }
    template <class E> E* Facing(float z)
    {
        E* enemy = SpawnFigure<E>(Vector3(0.0f, 0.0f, z));
        enemy->SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI));
        Pose(enemy);
        return enemy;
    }
    static void Pose(Enemy* enemy)
    {
        if (GrannyModel* model = enemy->GetModel())
            model->Update(0.0f);
    }
    // The figure's bounding sphere where it is drawn: its model's, scaled and placed.
    static Sphere WorldSphereOf(Enemy* enemy)
    {
        GrannyModel* model = enemy->GetModel();
        model->ComputeBoundingSphere();
        const Sphere local = model->GetBoundingSphere();
        const Vector3 scale = model->GetScale();
        const float largest = std::max(scale.x, std::max(scale.y, scale.z));
        const Vector3 centre(local.position.x * scale.x, local.position.y * scale.y, local.position.z * scale.z);
        return Sphere(model->GetMatrix() * centre, local.radius * largest);
    }
    // The enemy's own colour shows inside its projected bounding sphere.
    static void ExpectColoursWithin(const Arena::Picture& picture, Enemy* enemy, const float colour[3])
    {
        const Sphere sphere = WorldSphereOf(enemy);
        const Arena::Rect around = picture.AroundSphere(sphere.position, sphere.radius);
        const int inside = picture.CountNear(around, Arena::ColourOf(colour[0], colour[1], colour[2]), 40);
        const int everywhere = picture.CountNear(Arena::Rect{0, 0, picture.width - 1, picture.height - 1},
                                                 Arena::ColourOf(colour[0], colour[1], colour[2]), 40);
        EXPECT_GT(inside, 20) << enemy->GetClassName() << "'s colours inside its bounding sphere";
        EXPECT_EQ(inside, everywhere) << "and nowhere else";
    }
};

// The monk's trail with a look of the test's own (the arena has no effects cast).
class MonkOrbPictureTest : public EnemyFigurePictureTest
{
protected:
    MonkOrbPictureTest()
    {
        trail = effects.Prepare(MultiParticleSystemEffects::EFFECT_MONK_SHOOT, 0, ORB, 0.25f);
        pictureExtras.push_back([this] {
            if (showTrail && trail != nullptr)
                trail->Render();
        });
    }
    ~MonkOrbPictureTest() override { pictureExtras.clear(); }

    static inline const Color ORB{1.0f, 1.0f, 0.6f, 1.0f};
    Arena::Effects effects;
    GeParticleSystem* trail = nullptr;
    bool showTrail = true;
};

TEST_F(MonkOrbPictureTest, AMonkTenMetresAwayWithItsOrbInFlight)
{
    Monk* monk = Facing<Monk>(10.0f);
    MonkRangedWeapon* weapon = monk->rangedWeapon;
    ASSERT_NE(weapon, nullptr);
    weapon->StartPrepare();
    Frame(monk);
    const Vector3 hand = monk->GetBonePositionOrCentre(weapon->weaponBoneIdx);
    const Vector3 chest = player->GetPosition() + Vector3(0.0f, 1.0f, 0.0f);
    weapon->Launch(chest);
    // The hold, then half a second of flight.
    for (int frame = 0; frame < 45; ++frame)
        weapon->Update(DT);
    ASSERT_TRUE(weapon->shot.active) << "the orb still flies";
    ASSERT_GT(weapon->shot.distance, 2.0f);

    const Arena::Picture withOrb = Picture("arena-monk-orb");
    showTrail = false;
    const Arena::Picture without = Picture("arena-monk-orb-hidden");
    // The orb starts half a metre above and before the hand; its particles are a quarter metre wide.
    const Arena::Rect between = withOrb.Between(hand, chest, 0.9f);
    EXPECT_GT(withOrb.Differing(without, between, true), 0) << "the orb shows between the hand and the player";
    EXPECT_EQ(withOrb.Differing(without, between, false), 0) << "and only there";
    ExpectColoursWithin(withOrb, monk, Arena::MONK_ROBE);
}

class ClimberBeamPictureTest : public EnemyFigurePictureTest
{
protected:
    ClimberBeamPictureTest()
    {
        saved = VisualFxSensing::Instance().enemyEnergyTransfer;
        beam.sides = 2;
        beam.radius = 0.08f;
        beam.color = Color(1.0f, 0.2f, 0.9f, 1.0f);
        VisualFxSensing::Instance().enemyEnergyTransfer = &beam;
    }
    ~ClimberBeamPictureTest() override { VisualFxSensing::Instance().enemyEnergyTransfer = saved; }

    EnergyTransfer beam;
    EnergyTransfer* saved = nullptr;
};

TEST_F(ClimberBeamPictureTest, AClimbersBeamPullingThePlayer)
{
    Climber* climber = Facing<Climber>(6.0f);
    Activate({climber});
    climber->attackPattern = Climber::ATTACK_GRABBER;
    climber->stateMachine->SetState(EnemyStateMachine::STATE_GRABBER, nullptr);
    Frame(climber, 0.0f);
    const auto& grab = *static_cast<EnemyGrabberState*>(
        climber->stateMachine->GetStateImplementation(EnemyStateMachine::STATE_GRABBER));
    for (int frame = 0; frame < 200 && grab.subState != EnemyGrabberState::SUBSTATE_PULL; ++frame)
        Frame(climber);
    ASSERT_EQ(grab.subState, EnemyGrabberState::SUBSTATE_PULL);
    Frames(climber, 5);

    const Vector3 hand = grab.handPosition;
    const Vector3 chest = player->GetPosition() + Vector3(0.0f, 1.0f, 0.0f);
    const Arena::Picture pulling = Picture("arena-climber-beam");
    VisualFxSensing::Instance().enemyEnergyTransfer = nullptr;
    const Arena::Picture without = Picture("arena-climber-beam-hidden");
    VisualFxSensing::Instance().enemyEnergyTransfer = &beam;
    const Arena::Rect between = pulling.Between(hand, chest, 0.3f);
    EXPECT_GT(pulling.Differing(without, between, true), 0) << "the beam shows between the hand and the player";
    EXPECT_EQ(pulling.Differing(without, between, false), 0) << "and only there";
    ExpectColoursWithin(pulling, climber, Arena::CLIMBER_HIDE);
}

} // namespace ArenaPictureTests
