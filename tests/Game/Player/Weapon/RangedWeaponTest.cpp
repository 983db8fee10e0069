// The magazine, the cooldown, the shot pool, the hit test every ranged attack
// uses, and the power-up layer.
#include "Game/Assets/AssetManager.h"
#include "Game/Player/Weapon/Gun.h"
#include "Game/Player/Weapon/PickAxe.h"
#include "Game/Player/Weapon/QuadDamageEffect.h"
#include "Game/Player/Weapon/Shotgun.h"
#include "Game/Player/Weapon/Zapper.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/Weapon/WeaponTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using SerializationTest::StringFile;
using WeaponTest::WallAt;

// A weapon whose shots only count their steps.
class CountingWeapon : public RangedWeapon
{
public:
    // No settings are read here, so the base defaults hold. The tests below count on a magazine of
    // five and a regeneration time of half a second.
    CountingWeapon() : RangedWeapon(nullptr, "Counting", nullptr) {}
    // The check comes first, so a refused launch touches neither the charge nor the pool.
    // StoreShot decides the result last, which means that a false from a full pool comes after
    // StartShot has already run.
    bool LaunchAttack(bool, const Vector3& start, const Vector3& direction, GhostEntity* target) override
    {
        if (!CanLaunchAttack())
            return false;
        StartShot(target);
        return StoreShot(start, direction, false, Vector3::ZERO);
    }
    // Adding dt makes the distance read as the seconds a shot has been stepped, so a test can tell
    // whether Update reached it.
    void UpdateShot(Shot& shot, float dt, GhostEntity*) override { shot.distance += dt; }
};

// The timer counts down from 0.5 and each frame takes 0.2 x 2 = 0.4 off it. The first frame leaves
// 0.1 and no charge. The second reaches -0.3, which gives a charge and, with 0.5 added, a timer of
// 0.2. Starting again at a plain 0.5 instead would lose the overshoot and slow the regeneration at
// low frame rates.
TEST(RangedWeapon, AnEmpoweredWeaponRegeneratesTwiceAsFastAndKeepsTheRemainder)
{
    CountingWeapon weapon;
    weapon.isActive = true;
    weapon.isEmpowered = true;
    // Starting from empty leaves room for all four charges, so the size of the magazine does not
    // cut the count short.
    weapon.currentMagazin = 0;
    // Time 0.5 s, speed-up 2: a charge every 0.25 s, in frames of 0.2 s.
    const struct
    {
        int charges;
        float timer;
    } frames[] = {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}, {4, 0.5f}};
    for (const auto& expected : frames)
    {
        weapon.Update(0.2f);
        EXPECT_EQ(weapon.currentMagazin, expected.charges);
        EXPECT_NEAR(weapon.magazinRegenerateTimer, expected.timer, 1e-5f);
    }
}

TEST(RangedWeapon, AWeaponSwitchedAwayKeepsItsShotsAndCooldownButDoesNotRegenerate)
{
    CountingWeapon weapon;
    weapon.isActive = true;
    ASSERT_TRUE(weapon.LaunchAttack(false, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    EXPECT_EQ(weapon.currentMagazin, 4);
    EXPECT_FALSE(weapon.CanLaunchAttack()) << "cooling down";
    // From here the weapon counts as switched away. The two updates add up to 1 s, twice the
    // regeneration time, yet the magazine stays at 4 and the regeneration timer stays at its full
    // 0.5.
    weapon.isActive = false;
    weapon.Update(0.5f);
    weapon.Update(0.5f);
    EXPECT_EQ(weapon.currentMagazin, 4);
    EXPECT_FLOAT_EQ(weapon.magazinRegenerateTimer, 0.5f);
    // The cooldown timer runs on below zero and does not stop there, so readiness has to be a
    // comparison and not a test for exactly zero.
    EXPECT_LT(weapon.shotCooldownTimer, 0.0f);
    // Both updates of 0.5 s reached the stored shot, so shots in the air go on after a weapon
    // switch.
    EXPECT_FLOAT_EQ(weapon.GetShots()[0].distance, 1.0f);
    EXPECT_TRUE(weapon.CanLaunchAttack());
}

TEST(RangedWeapon, TheRegenerationFractionIsFullAfterAResetAndBelowAfterARegeneratedCharge)
{
    CountingWeapon weapon;
    weapon.isActive = true;
    weapon.currentMagazin = 4;
    float loaded = 0.0f;
    float fraction = 0.0f;
    // The timer goes from 0.5 to 0.2, then to -0.1, which loads the fifth charge and leaves 0.4.
    // The fraction is 0.4 / 0.5 = 0.8, so a full magazine can still show a fraction below one.
    weapon.Update(0.3f);
    weapon.Update(0.3f);
    weapon.GetCurrentAmmo(loaded, fraction);
    EXPECT_FLOAT_EQ(loaded, 5.0f);
    EXPECT_NEAR(fraction, 0.8f, 1e-5f) << "the remainder carried over";
    weapon.Reset();
    weapon.GetCurrentAmmo(loaded, fraction);
    EXPECT_FLOAT_EQ(fraction, 1.0f);
    weapon.magazinRegenerateTime = 0.0f;
    // With a time of zero there is nothing to divide by. The odd timer of -3 shows that the answer
    // of 1 does not depend on it.
    weapon.magazinRegenerateTimer = -3.0f;
    weapon.GetCurrentAmmo(loaded, fraction);
    EXPECT_FLOAT_EQ(fraction, 1.0f) << "no regeneration time: nothing to wait for";
    // A timer beyond its time (a shorter time read meanwhile) still reads full, and one below 0 empty.
    weapon.magazinRegenerateTime = 0.5f;
    // 0.75 / 0.5 would be 1.5 and is held to 1. The -0.1 further down would give -0.2 and is held
    // to 0, so a reader of the fraction can count on the range 0 to 1.
    weapon.magazinRegenerateTimer = 0.75f;
    weapon.GetCurrentAmmo(loaded, fraction);
    EXPECT_FLOAT_EQ(fraction, 1.0f);
    weapon.magazinRegenerateTimer = -0.1f;
    weapon.GetCurrentAmmo(loaded, fraction);
    EXPECT_FLOAT_EQ(fraction, 0.0f);
}

// Emitting by rate: the whole particles due so far, the fraction kept for later.
TEST(RangedWeapon, EmittingByRateGivesTheWholeParticlesDueAndKeepsTheRest)
{
    // The using declaration makes the inherited EmitByRate callable from the test. It is called
    // without a weapon object, so what it keeps between calls has to live in the caller's
    // accumulator.
    struct Emitting : CountingWeapon
    {
        using RangedWeapon::EmitByRate;
    };
    Arena::Effects effects;
    GeParticleSystem* element =
        effects.Prepare(MultiParticleSystemEffects::EFFECT_WEAPON_SHARED, 0, Color::WHITE, 0.1f); // 30 a second
    ASSERT_NE(element, nullptr);
    const FastParticleSystem& system = *element->GetParticleSystem();
    // At 30 a second, 0.02 s is worth 0.6 of a particle and emits none. The next 0.1 s adds 3,
    // which makes 3.6: three go out and 0.6 stays. The last 0.05 s adds 1.5, which makes 2.1: two
    // more go out, five in all, and 0.1 stays.
    const struct
    {
        float dt;
        unsigned emitted; // in all
        float kept;
    } steps[] = {{0.02f, 0u, 0.6f}, {0.1f, 3u, 0.6f}, {0.05f, 5u, 0.1f}};
    float accumulator = 0.0f;
    for (const auto& step : steps)
    {
        Emitting::EmitByRate(MultiParticleSystemEffects::EFFECT_WEAPON_SHARED, 0, Vector3(1, 2, 3), accumulator,
                             step.dt, nullptr);
        // The loop does not step the particle system itself, so no particle ages out in between
        // and the live count can stand for the total emitted.
        EXPECT_EQ(system.CountLiveParticles(), step.emitted) << step.dt;
        EXPECT_NEAR(accumulator, step.kept, 1e-4f) << step.dt;
    }
}

// Builds the nested form the weapons read: the weapon's own section, inside it the base section
// with the shared keys, and after that the weapon's own keys. Each key line passed in must end
// with a newline, since the closing brace is added straight after it.
std::string WeaponSection(const char* type, const std::string& keys, const std::string& own = "")
{
    return std::string("[") + type + "] \"Unknown\"\n{\n[RangedWeapon] \"Unknown\"\n{\n" + keys + "}\n" + own +
           "}\n";
}

TEST(RangedWeapon, ThePoolIsTwiceTheMagazineAndAMagazineOutsideItsRangeIsReported)
{
    // Sizes are held to 0 to 128, and a change is reported: -4 becomes 0, while 129 and 100000
    // become 128. 128 itself is the largest size that passes silently. The pool follows the
    // corrected size and not the text, so a huge number in the settings cannot ask for a huge
    // pool.
    const struct
    {
        const char* size;
        int magazine;
        int pool;
        bool reported;
    } cases[] = {{"3", 3, 6, false},
                 {"-4", 0, 0, true},
                 {"100000", 128, 256, true},
                 {"128", 128, 256, false},
                 {"129", 128, 256, true}};
    for (const auto& c : cases)
    {
        // A new capture for each case keeps an error from one size from being counted for the
        // next.
        ScopedReportCapture reports;
        Gun gun;
        StringFile file(WeaponSection("Gun", std::string("\"magazin size\" ") + c.size + "\n"));
        AsciiSerializer reader(&file, false);
        gun.Serialize(&reader, "Weapon Rocket");
        EXPECT_EQ(gun.magazinSize, c.magazine) << c.size;
        EXPECT_EQ(gun.currentMagazin, c.magazine) << c.size;
        EXPECT_EQ(gun.GetShotPoolSize(), c.pool) << c.size;
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "\"magazin size\""), c.reported) << c.size;
    }
    // The shotgun does not follow the rule of twice the magazine. A magazine of 3 would give 6
    // slots, fewer than a single volley of 9 pellets, so its pool has a fixed size.
    Shotgun shotgun;
    StringFile file(WeaponSection("Shotgun", "\"magazin size\" 3\n", "\"SpreadAngle\" 0.35\n\"Projectile count\" 9\n"));
    AsciiSerializer reader(&file, false);
    shotgun.Serialize(&reader, "Weapon Shotgun");
    EXPECT_EQ(shotgun.GetShotPoolSize(), Shotgun::SHOT_POOL);
    EXPECT_EQ(shotgun.numProjectiles, 9);
    EXPECT_FLOAT_EQ(shotgun.spreadAngle, 0.35f);
}

TEST(RangedWeapon, EachBaseKeyReadsIntoItsOwnValueAndRefillsTheMagazine)
{
    CountingWeapon weapon;
    // One charge and a nearly finished timer differ from what loading must leave behind, so the
    // refill to 4 and 0.45 is visible below.
    weapon.currentMagazin = 1;
    weapon.magazinRegenerateTimer = 0.05f;
    // The ten values all differ, so a key that is read into a neighbour's field fails at least one
    // of the checks.
    StringFile file("[RangedWeapon] \"Unknown\"\n{\n\"ShotSpeed\" 7.5\n\"Range\" 12.5\n\"hit make physical\" 2.5\n"
                    "\"hit damage\" 0.15\n\"shot cooldown time\" 0.65\n\"knockback distance\" 1.35\n"
                    "\"magazin size\" 4\n\"magazin regenerate time\" 0.45\n\"power up speed up\" 2.75\n"
                    "\"recoil time\" 0.7\n}\n");
    {
        AsciiSerializer reader(&file, false);
        // The qualified call runs the base class's version directly, so the text holds the base
        // section alone, with no weapon section around it.
        weapon.RangedWeapon::Serialize(&reader, "Unknown");
    }
    EXPECT_FLOAT_EQ(weapon.shotSpeed, 7.5f);
    EXPECT_FLOAT_EQ(weapon.range, 12.5f);
    EXPECT_FLOAT_EQ(weapon.hitMakePhysical, 2.5f);
    EXPECT_FLOAT_EQ(weapon.hitDoDamage, 0.15f);
    EXPECT_FLOAT_EQ(weapon.shotCooldownTime, 0.65f);
    EXPECT_FLOAT_EQ(weapon.knockbackDistance, 1.35f);
    EXPECT_EQ(weapon.magazinSize, 4);
    EXPECT_FLOAT_EQ(weapon.magazinRegenerateTime, 0.45f);
    EXPECT_FLOAT_EQ(weapon.powerUpSpeedUp, 2.75f);
    EXPECT_FLOAT_EQ(weapon.recoilTime, 0.7f);
    EXPECT_EQ(weapon.currentMagazin, 4) << "refilled to the read size";
    EXPECT_FLOAT_EQ(weapon.magazinRegenerateTimer, 0.45f);
    EXPECT_EQ(weapon.GetShotPoolSize(), 8);
    EXPECT_FLOAT_EQ(weapon.GetTotalAmmo(), 4.0f);

    // The colour and every key travel in their order.
    weapon.muzzleFlashColor = Color(0.8f, 0.4f, 0.1f, 1.0f);
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        weapon.RangedWeapon::Serialize(&writer, "Unknown");
    }
    // Each search starts just behind the previous match, so a key written earlier than its place
    // in the list is not found and fails the test. Adding a key to the format means adding it here
    // at the same place.
    size_t from = 0;
    for (const char* key : {"\"ShotSpeed\"", "\"Range\"", "\"hit make physical\"", "\"hit damage\"",
                            "\"shot cooldown time\"", "\"knockback distance\"", "\"magazin size\"",
                            "\"magazin regenerate time\"", "\"power up speed up\"", "\"recoil time\"",
                            "\"muzzle flash color\""})
    {
        const size_t at = written.text.find(key, from);
        ASSERT_NE(at, std::string::npos) << key << " in\n" << written.text;
        from = at + 1;
    }
    // A fresh weapon still has its defaults, so the values checked on it must have come through
    // the written text.
    CountingWeapon again;
    // Sets the file back to its start, so that the reader sees the text from the first section on.
    written.pos = 0;
    {
        AsciiSerializer reader(&written, false);
        again.RangedWeapon::Serialize(&reader, "Unknown");
    }
    EXPECT_EQ(again.muzzleFlashColor, Color(0.8f, 0.4f, 0.1f, 1.0f));
    EXPECT_FLOAT_EQ(again.knockbackDistance, 1.35f);
    EXPECT_FLOAT_EQ(again.powerUpSpeedUp, 2.75f);
}

TEST(RangedWeapon, ALaunchWithEveryShotSlotFlyingIsDroppedNotWrittenPastThePool)
{
    CountingWeapon weapon;
    // The base class's own block: its keys in its own section.
    StringFile file("[RangedWeapon] \"Unknown\"\n{\n\"magazin size\" 1\n\"shot cooldown time\" 0\n}\n");
    AsciiSerializer reader(&file, false);
    weapon.RangedWeapon::Serialize(&reader, "Unknown");
    ASSERT_EQ(weapon.GetShotPoolSize(), 2);
    // The pool was sized to 2 while the magazine was 1. Raising the magazine afterwards gives five
    // charges for two slots, so the third launch passes the check for charges and is stopped by
    // the full pool. The cooldown of 0 lets the launches follow each other without an update.
    weapon.magazinSize = weapon.currentMagazin = 5;
    ScopedReportCapture reports;
    EXPECT_TRUE(weapon.LaunchAttack(false, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    EXPECT_TRUE(weapon.LaunchAttack(false, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    EXPECT_FALSE(weapon.LaunchAttack(false, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    EXPECT_EQ(weapon.CountActiveShots(), 2);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "no free shot slot"));
}

// The list becomes a, b, a, and one removal takes out the first a and leaves b, a. A listener may
// be registered twice, and it then has to be unregistered as often before it is gone, which
// matters before it is destroyed.
TEST(RangedWeapon, ListenersLeaveByTheFirstEqualEntry)
{
    CountingWeapon weapon;
    WeaponTest::RecordingListener a;
    WeaponTest::RecordingListener b;
    weapon.RegisterRangedWeaponListener(&a);
    weapon.RegisterRangedWeaponListener(&b);
    weapon.RegisterRangedWeaponListener(&a);
    weapon.UnregisterRangedWeaponListener(&a);
    EXPECT_EQ(weapon.listeners, (std::vector<RangedWeaponListener*>{&b, &a}));
    // A null pointer equals no entry, so the list is left as it is.
    weapon.UnregisterRangedWeaponListener(nullptr);
    EXPECT_EQ(weapon.listeners.size(), 2u);
}

TEST(RangedWeapon, ThePickAxeNeverFiresAndKeepsItsMagazineAcrossLevels)
{
    PickAxe axe;
    // Two charges are loaded and nothing has been fired, so the refusal below comes from the
    // weapon itself and not from an empty magazine.
    axe.currentMagazin = 2;
    EXPECT_FALSE(axe.CanLaunchAttack());
    EXPECT_FALSE(axe.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    axe.OnLevelExit();
    EXPECT_EQ(axe.currentMagazin, 2);
    Gun gun;
    gun.currentMagazin = 2;
    gun.OnLevelExit();
    EXPECT_EQ(gun.currentMagazin, 2) << "the gun's reset ends its shots, not its magazine";
    // The zapper is the contrast to the two weapons above: leaving the level fills its magazine
    // again.
    Zapper zapper;
    zapper.currentMagazin = 2;
    zapper.OnLevelExit();
    EXPECT_EQ(zapper.currentMagazin, zapper.magazinSize);
}

TEST(RangedWeapon, TheFirstBoneBindingsBoxGivesTheBladesLengthAndTheTipLiesAlongTheWeaponBone)
{
    AnimationDisc disc;
    AssetManager::Instance().Init();
    AnimationFile::Content axe = AnimationFixtures::RigModel();
    // The box reaches 0.8 along y and 0.1 along the other axes, so the length read below shows
    // which side was taken.
    axe.meshes[0].boneBindings[0].boxMax = {0.1f, 0.8f, 0.1f};
    // The model has to be on the disc before a Gun is built, since the gun is expected to hold it
    // straight after construction.
    disc.Put("Data/Wii/Props/Meshes/Weapon_Ice_Axe_Nr_01.gr2", axe);
    {
        // The block ends the weapons and the player before the asset manager is shut down, so none
        // of them outlives the assets it refers to.
        Gun gun;
        ASSERT_NE(gun.gunModel, nullptr);
        EXPECT_FLOAT_EQ(gun.length, 0.8f);
        Player player; // no model: the weapon bone stands at the player's own place
        // Away from the origin, a tip that ignores the player's place would show. The blade adds
        // 0.8 - 0.1 = 0.7 along z, from 2 to 2.7.
        player.SetPosition(Vector3(1, 0, 2));
        const Vector3 tip = gun.GetTipPosition();
        EXPECT_NEAR((tip - Vector3(1, 0, 2.7f)).Length(), 0.0f, 1e-5f) << "length 0.8 less 0.1";
        EXPECT_EQ(gun.Describe(), String("Gun: model Weapon_Ice_Axe_Nr_01.gr2, magazine 5, pool 10"));
        // Its model was not put on the disc. The weapon is still built, with no model and a length
        // of 0, so users of gunModel have to check it for null.
        Zapper none;
        EXPECT_EQ(none.gunModel, nullptr);
        EXPECT_FLOAT_EQ(none.length, 0.0f);
    }
    AssetManager::Instance().Exit();
}

TEST(QuadDamageEffect, TheLayerScrollsByItsDirectionAndIsAddedOnTheSecondStage)
{
    QuadDamageEffect effect;
    // The player's settings name it [QuadDamageEffect] "Unknown", as the weapons.
    StringFile file("[QuadDamageEffect] \"Unknown\"\n{\n\"Texture\" \"Quad_Layer.tga\"\n"
                    "\"Direction\" 0.750000 -1.250000\n}\n");
    {
        ScopedReportCapture reports;
        AsciiSerializer reader(&file, false);
        effect.Serialize(&reader, "QuadDamageEffect");
        // A section start that stays unread would mean that its name was not matched and its keys
        // were passed over. This tells that case apart from a single key read wrongly.
        for (const AsciiSerializer::Line& line : reader.GetLines())
            EXPECT_TRUE(line.kind != AsciiSerializer::LINE_SECTION_START || line.read)
                << "section " << reader.GetName(line) << " left unread";
    }
    EXPECT_EQ(effect.textureName, String("Quad_Layer.tga"));
    EXPECT_FLOAT_EQ(effect.dir0.x, 0.75f);
    EXPECT_FLOAT_EQ(effect.dir0.y, -1.25f);
    // The offset adds up over the steps: 2 s in all give 0.75 x 2 = 1.5 and -1.25 x 2 = -2.5, held
    // in entries 8 and 9 of the matrix.
    effect.Update(1.5f);
    effect.Update(0.5f);
    EXPECT_FLOAT_EQ(effect.matrix.entry[8], 1.5f);
    EXPECT_FLOAT_EQ(effect.matrix.entry[9], -2.5f);

    // The cache is shared by the whole process, so it is reset before the test and again at its
    // end. States left by another test could otherwise pass or fail the checks.
    RenderStatesCache::ResetForTests();
    RenderStatesBuffer buffer;
    effect.Begin(&buffer);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::COMBINER_COLOROP, 1),
              static_cast<RsValue>(RenderStates::COMBINEROP_ADD));
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::COMBINER_COLORARG2, 1),
              static_cast<RsValue>(RenderStates::COMBINERARG_TEXTURE));
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::COMBINER_COLOROP, 2),
              static_cast<RsValue>(RenderStates::COMBINEROP_DISABLE));
    // The restored state is checked after both End and the buffer's Reset. A caller that keeps the
    // buffer without resetting it cannot count on the earlier stage states.
    effect.End(&buffer);
    buffer.Reset();
    EXPECT_NE(RenderStatesCache::Get(RenderStates::COMBINER_COLOROP, 1),
              static_cast<RsValue>(RenderStates::COMBINEROP_ADD))
        << "the buffer's reset restores the stage";
    RenderStatesCache::ResetForTests();
}

// ---- The hit test ----------------------------------------------------------------------------

class ShotHitTest : public WeaponTest::WeaponLevelTest
{
protected:
    SphereEnemy ghost;
};

TEST_F(ShotHitTest, OnlyGhostsIgnoreAWallBeforeTheEnemy)
{
    SetTriangles(WallAt(4.0f));
    ghost.SetPosition(Vector3(0, 0, 6));
    EnemyManager::Instance().activeEnemies = {&ghost};
    GhostEntity* entity = nullptr;
    Vector3 point;
    // Without the level flag the wall at 4 is not looked at, and the ghost at 6 is found behind
    // it. With the flag the wall wins, being nearer.
    EXPECT_EQ(RangedWeapon::TestShotForHit(Vector3::ZERO, Vector3(0, 0, 10), entity,
                                           RangedWeapon::HITOBJECT_GHOSTENTITY, nullptr, &point),
              RangedWeapon::HITOBJECT_GHOSTENTITY);
    EXPECT_EQ(entity, &ghost);
    EXPECT_EQ(RangedWeapon::TestShotForHit(Vector3::ZERO, Vector3(0, 0, 10), entity,
                                           RangedWeapon::HITOBJECT_GHOSTENTITY | RangedWeapon::HITOBJECT_LEVEL,
                                           nullptr, &point),
              RangedWeapon::HITOBJECT_LEVEL);
    // A hit on something else sets the entity back to null, so the ghost of the call before does
    // not survive in the caller's variable.
    EXPECT_EQ(entity, nullptr);
    EXPECT_NEAR(point.z, 4.0f, 1e-4f);
}

TEST_F(ShotHitTest, AnEnemyBeatsTheWallOnlyByItsPositionNotItsSurface)
{
    SetTriangles(WallAt(4.0f));
    EnemyManager::Instance().activeEnemies = {&ghost};
    const int flags = RangedWeapon::HITOBJECT_GHOSTENTITY | RangedWeapon::HITOBJECT_LEVEL;
    // The ghost at 4.5 with radius 1 begins at 3.5, before the wall at 4, yet its centre lies
    // behind the wall and the wall counts. At 3.5 the centre is in front and the ghost counts.
    const struct
    {
        float z;
        RangedWeapon::HitType expected;
    } cases[] = {{3.5f, RangedWeapon::HITOBJECT_GHOSTENTITY}, {4.5f, RangedWeapon::HITOBJECT_LEVEL}};
    for (const auto& c : cases)
    {
        ghost.SetPosition(Vector3(0, 0, c.z)); // radius 1: either way its sphere reaches before the wall
        GhostEntity* entity = nullptr;
        // The point is optional: a null pointer is passed by callers that need just the type of
        // hit.
        EXPECT_EQ(RangedWeapon::TestShotForHit(Vector3::ZERO, Vector3(0, 0, 10), entity, flags, nullptr, nullptr),
                  c.expected)
            << c.z;
    }
}

TEST_F(ShotHitTest, ThePreferredTargetCountsByItsPositionAndPropsAndHurtingObjectsByTheirPoint)
{
    // Three candidates stand on the line: the target at 2, the hurting object at 3 and the prop at
    // 5. The calls below take them away one by one, by hittable or by the flags, and the nearest
    // of those left has to win.
    WorldTest::TestCollision collision;
    collision.SetPropHit(Vector3(0, 0, 5));
    collision.SetHurtHit(Vector3(0, 0, 3));
    SphereEnemy target;
    target.SetPosition(Vector3(0, 0, 2));
    EnemyManager::Instance().activeEnemies.clear(); // not among the active enemies: only as the preferred one
    GhostEntity* entity = nullptr;
    Vector3 point;
    const int all = RangedWeapon::HITOBJECT_GHOSTENTITY | RangedWeapon::HITOBJECT_STATIC_PROPS |
                    RangedWeapon::HITOBJECT_HURT_AND_REFLECT;
    EXPECT_EQ(RangedWeapon::TestShotForHit(Vector3::ZERO, Vector3(0, 0, 10), entity, all, &target, &point),
              RangedWeapon::HITOBJECT_GHOSTENTITY);
    EXPECT_EQ(entity, &target);
    // A target that cannot be hit drops out even as the preferred one, and the hurting object at 3
    // is next. The entity has to be null again.
    target.hittable = false;
    EXPECT_EQ(RangedWeapon::TestShotForHit(Vector3::ZERO, Vector3(0, 0, 10), entity, all, &target, &point),
              RangedWeapon::HITOBJECT_HURT_AND_REFLECT);
    EXPECT_EQ(entity, nullptr);
    // The flags name props alone, so the hurting object is passed over although it is nearer.
    EXPECT_EQ(RangedWeapon::TestShotForHit(Vector3::ZERO, Vector3(0, 0, 10), entity,
                                           RangedWeapon::HITOBJECT_STATIC_PROPS, &target, &point),
              RangedWeapon::HITOBJECT_STATIC_PROPS);
    EXPECT_NEAR(point.z, 5.0f, 1e-3f);
    // No flags means that nothing is tested and the answer is none, whatever stands in the way.
    EXPECT_EQ(RangedWeapon::TestShotForHit(Vector3::ZERO, Vector3(0, 0, 10), entity, 0, &target, &point),
              RangedWeapon::HITOBJECT_NONE);
}

} // namespace
