/*
 * Tests GhostEntity: its life and hits, when its symbols show and can be ripped, the effects it
 * emits, its settings and save data, ray picking, debug bars and references. TestGhost supplies
 * the missing parts as a sphere of radius 1 and logs hook calls as strings, so a test can compare
 * their order as well as the resulting state. Visibility and sensing depend on the player, which
 * the fixture provides through the static singleton pointer. Ray picks search the static list of
 * living entities, so a ghost takes part from its construction until it goes out of scope.
 */
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/CastManager.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace
{

// A ghost of radius 1 at its position that writes down every hook.
class TestGhost : public GhostEntity
{
public:
    // The default type is the one ray picks look for; tests of enemy behaviour pass ENTITY_ENEMY.
    explicit TestGhost(EntityType type = ENTITY_RIPPABLEELEMENT, Vector3 at = Vector3::ZERO)
        : GhostEntity(type), position(at)
    {
    }
    Vector3 GetEntityPosition() const override { return position; }
    Quaternion GetEntityRotation() const override { return Quaternion::IDENTITY; }
    Vector3 GetEntityBasePosition() const override { return position; }
    void SetEntityBasePosition(const Vector3& base) override { position = base; }
    // Finds the point of the segment closest to the centre and compares its squared distance with
    // 1. A centre at (0.5, 0, 5) and a segment from the origin to (0, 0, 20) give t = 100 / 400 =
    // 0.25, the point (0, 0, 5) and a squared distance of 0.25: a hit. The reported point is this
    // closest one, not where the segment enters the sphere. On a miss hit keeps its value.
    bool SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const override
    {
        const Vector3 d = to - from;
        // A segment without length would divide by zero, so t becomes 0 and its start point is
        // tested.
        float t = d.SquaredLength() > 0.0f ? (position - from).DotProduct(d) / d.SquaredLength() : 0.0f;
        // Clamping keeps the point on the segment; without it a ghost beyond either end would be
        // hit.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Vector3 closest = from + d * t;
        if ((closest - position).SquaredLength() > 1.0f)
            return false;
        if (hit != nullptr)
            *hit = closest;
        return true;
    }
    void OnRippable() override { calls.push_back("rippable"); }
    void OnDeath(bool flag) override { calls.push_back(flag ? "death true" : "death false"); }
    void OnGrabbed() override { calls.push_back("grabbed"); }
    void OnReleased() override { calls.push_back("released"); }
    void OnSymbolsRipped() override { calls.push_back("ripped"); }
    void OnHit(GhostEntityHitType type, float damage, float strength, const Vector3& at) override
    {
        // The place is kept apart from the log line, which holds type, damage and strength.
        // std::to_string prints floats with six decimals, hence texts such as "hit 2 0.250000
        // 0.500000".
        hitAt = at;
        calls.push_back("hit " + std::to_string(type) + " " + std::to_string(damage) + " " +
                        std::to_string(strength));
    }
    void OnGetPhysical() override
    {
        // Logs the time as it stands during the hook, which shows whether the hit's time was
        // already added.
        calls.push_back("physical at " + std::to_string(physicalTime));
    }

    Vector3 position;
    // Starts at a value no test hits at, so a hit at the zero vector can be told from no hit.
    Vector3 hitAt{9, 9, 9};
    std::vector<std::string> calls;
};

// Reads a file and keeps the editor hints it is given.
class HintedReader : public AsciiSerializer
{
public:
    explicit HintedReader(File* file) : AsciiSerializer(file, false) {}
    // Only the hint's name is kept; its second argument is dropped.
    void Hint(const char* name, const char*) override { hints.push_back(name); }
    std::vector<std::string> hints;
};

class GhostEntityTest : public ::testing::Test
{
protected:
    // The pointer is set once the player member exists and cleared in the destructor body, before
    // that member is destroyed.
    GhostEntityTest() { Player::singletonPointer = &player; }
    ~GhostEntityTest() override { Player::singletonPointer = nullptr; }

    Player player;
};

TEST_F(GhostEntityTest, EveryEntityIsListedWhileItLives)
{
    // Counts are taken relative to this, as the list is static and may already hold entities.
    const size_t before = GhostEntity::allEntities.size();
    auto* first = new TestGhost();
    TestGhost second;
    ASSERT_EQ(GhostEntity::allEntities.size(), before + 2);
    EXPECT_EQ(GhostEntity::allEntities[before], first);
    // Removing the earlier entry must leave the later one in the list.
    delete first;
    ASSERT_EQ(GhostEntity::allEntities.size(), before + 1);
    EXPECT_EQ(GhostEntity::allEntities.back(), &second);
}

TEST_F(GhostEntityTest, KillingAnImmortalKeepsItsLifeUnlessItsSymbolsAreRippable)
{
    TestGhost ghost;
    ghost.isImmortal = true;
    ghost.symbolsRippable = false;
    // The kill arrives as a hit of type 0 with twice the maximum life as damage. Here it takes no
    // life at all, unlike the hits in the next test, which leave 0.01.
    ghost.Kill(true);
    EXPECT_FLOAT_EQ(ghost.currentLife, 1.0f);
    ASSERT_EQ(ghost.calls.size(), 1u);
    EXPECT_EQ(ghost.calls[0].rfind("hit 0 2.0", 0), 0u) << ghost.calls[0];

    // symbolsRippable is left at its default of true, so being immortal doesn't prevent this
    // death.
    TestGhost rippable;
    rippable.isImmortal = true;
    rippable.Kill(true);
    EXPECT_FLOAT_EQ(rippable.currentLife, 0.0f);
    EXPECT_EQ(rippable.calls, (std::vector<std::string>{"death true"}));
}

TEST_F(GhostEntityTest, MeleeRangedAndSymbolHitsLeaveAnImmortalASliver)
{
    for (GhostEntity::GhostEntityHitType type :
         {GhostEntity::HITTYPE_MELEE, GhostEntity::HITTYPE_RANGED, GhostEntity::HITTYPE_SYMBOL_DESTROYED})
    {
        TestGhost ghost;
        ghost.isImmortal = true;
        ghost.Hit(0.0f, 5.0f, Vector3::ZERO, type, 1.0f, false);
        // A damage of 5 against a life of 1 stops at 0.01. The second hit starts from there and
        // must not take the rest.
        EXPECT_FLOAT_EQ(ghost.currentLife, 0.01f) << type;
        ghost.Hit(0.0f, 5.0f, Vector3::ZERO, type, 1.0f, false);
        EXPECT_FLOAT_EQ(ghost.currentLife, 0.01f) << type;
        EXPECT_EQ(ghost.calls.back().rfind("hit", 0), 0u);
    }
    TestGhost mortal;
    mortal.Hit(0.0f, 5.0f, Vector3::ZERO, GhostEntity::HITTYPE_MELEE, 1.0f, false);
    EXPECT_FLOAT_EQ(mortal.currentLife, 0.0f);
}

TEST_F(GhostEntityTest, ASpiritualGhostGetsPhysicalBeforeTheHitsTimeIsAdded)
{
    TestGhost ghost;
    // A new ghost has a physical time of 1, so it needs the reset to be spiritual.
    ghost.Reset();
    EXPECT_FLOAT_EQ(ghost.physicalTime, 0.0f);
    ghost.Hit(2.0f, 0.25f, Vector3::ZERO, GhostEntity::HITTYPE_RANGED, 0.5f, false);
    EXPECT_FLOAT_EQ(ghost.physicalTime, 2.0f);
    ghost.Hit(1.0f, 0.25f, Vector3::ZERO, GhostEntity::HITTYPE_RANGED, 0.5f, false);
    EXPECT_FLOAT_EQ(ghost.physicalTime, 3.0f);
    // Two hits but three calls: the physical hook ran once, before the first hit was logged, and
    // not again while time was left.
    ASSERT_EQ(ghost.calls.size(), 3u);
    EXPECT_EQ(ghost.calls[0], "physical at 0.000000");
    EXPECT_EQ(ghost.calls[1], "hit 2 0.250000 0.500000");
    EXPECT_FLOAT_EQ(ghost.currentLife, 0.5f);
}

TEST_F(GhostEntityTest, TheHitReachingZeroIsTheDeathAndLaterHitsDoNothing)
{
    TestGhost ghost;
    // Leaves 0.4, so the next 0.6 passes zero. That hit's last argument, true, is what OnDeath
    // receives.
    ghost.Hit(0.0f, 0.6f, Vector3::ZERO, GhostEntity::HITTYPE_MELEE, 0.0f, false);
    ghost.Hit(0.0f, 0.6f, Vector3::ZERO, GhostEntity::HITTYPE_MELEE, 0.0f, true);
    EXPECT_FALSE(ghost.CanBeHit());
    EXPECT_EQ(ghost.calls.back(), "death true");
    // From here neither a hit nor a kill may reach a hook, so the number of calls must stand
    // still.
    const size_t calls = ghost.calls.size();
    ghost.Hit(5.0f, 0.6f, Vector3::ZERO, GhostEntity::HITTYPE_MELEE, 0.0f, true);
    ghost.Kill(false);
    EXPECT_EQ(ghost.calls.size(), calls);
    // Still the starting 1: the first two hits brought no time and the 5 of the third was ignored.
    EXPECT_FLOAT_EQ(ghost.physicalTime, 1.0f);
    ghost.RestoreHealth(0.3f);
    // Life is capped at the maximum of 1, however much is restored.
    ghost.RestoreHealth(5.0f);
    EXPECT_FLOAT_EQ(ghost.currentLife, 1.0f);
}

TEST_F(GhostEntityTest, RestoredSymbolsStayHiddenOnAnEnemyAndShowOnAnElement)
{
    // Three units is within the visible distance, so it isn't the distance that hides the enemy's
    // symbols.
    player.position = Vector3(3, 0, 0);
    TestGhost enemy(GhostEntity::ENTITY_ENEMY);
    TestGhost element(GhostEntity::ENTITY_RIPPABLEELEMENT);
    for (TestGhost* ghost : {&enemy, &element})
    {
        ghost->symbolString = "abc";
        ghost->RipSymbols();
        EXPECT_FALSE(ghost->IsSymbolsVisible());
        ghost->RestoreSymbols();
        EXPECT_FALSE(ghost->symbolsRipped);
    }
    // The enemy comes back just above the life at which symbols show, the element exactly on it.
    // That alone makes the difference in visibility.
    EXPECT_FLOAT_EQ(enemy.currentLife, 0.51f);
    EXPECT_FALSE(enemy.IsSymbolsVisible());
    EXPECT_FLOAT_EQ(element.currentLife, 0.5f);
    EXPECT_TRUE(element.IsSymbolsVisible());
}

TEST_F(GhostEntityTest, SymbolVisibilityFollowsItsOrder)
{
    struct Case
    {
        const char* what;
        bool ripped, always, rippable, grabbed;
        float life;
        const char* symbols;
        float distance;
        bool visible;
    };
    // Each row lets one rule decide while later rules would say the opposite. The first row is
    // ripped but has everything else in favour of showing; the second is always shown although it
    // is far away, at full life and without symbols. A change in the order of the checks therefore
    // breaks at least one row.
    const Case cases[] = {
        {"ripped hides even when always shown", true, true, true, true, 0.1f, "ab", 1.0f, false},
        {"always shows a far ghost at full life", false, true, false, false, 1.0f, "", 100.0f, true},
        {"not rippable hides a grabbed ghost", false, false, false, true, 0.1f, "ab", 1.0f, false},
        {"grabbed shows above the threshold", false, false, true, true, 1.0f, "", 100.0f, true},
        {"above the threshold hides", false, false, true, false, 0.6f, "ab", 1.0f, false},
        {"an empty string hides", false, false, true, false, 0.5f, "", 1.0f, false},
        {"a player at the distance sees them", false, false, true, false, 0.5f, "ab", 20.0f, true},
        {"a player beyond the distance does not", false, false, true, false, 0.5f, "ab", 20.01f, false},
    };
    for (const Case& c : cases)
    {
        TestGhost ghost(GhostEntity::ENTITY_ENEMY, Vector3(0, 0, 5));
        ghost.symbolsRipped = c.ripped;
        player.showRipSymbolsAlways = c.always;
        ghost.symbolsRippable = c.rippable;
        ghost.grabbed = c.grabbed;
        ghost.currentLife = c.life;
        ghost.symbolString = c.symbols;
        // The ghost stands at z = 5, so the player is exactly c.distance away. The limit of 20
        // still counts as visible, 20.01 doesn't.
        player.position = Vector3(0, 0, 5 + c.distance);
        EXPECT_EQ(ghost.IsSymbolsVisible(), c.visible) << c.what;
    }
}

TEST_F(GhostEntityTest, RippableNeedsSensingAndLifeAndItIsToldOnceWhenItBecomesSo)
{
    TestGhost ghost;
    ghost.symbolString = "ab";
    ghost.currentLife = 0.5f;
    // Life and symbols already qualify, but the player isn't aiming, so this update must not tell
    // the ghost anything.
    ghost.Update(0.1f);
    EXPECT_FALSE(ghost.IsRippable());
    player.stateMachine->currentState = PlayerStateMachine::STATE_AIMING;
    EXPECT_TRUE(ghost.IsRippable());
    // The hook follows the change and not the state: two rippable updates give one call.
    ghost.Update(0.1f);
    ghost.Update(0.1f);
    EXPECT_EQ(ghost.calls, (std::vector<std::string>{"rippable"}));
    player.stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT;
    // The ghost has to be updated while it isn't rippable. Without this frame the change would go
    // unnoticed and the second call would not come.
    ghost.Update(0.1f);
    player.stateMachine->currentState = PlayerStateMachine::STATE_AIMING;
    ghost.Update(0.1f);
    EXPECT_EQ(ghost.calls, (std::vector<std::string>{"rippable", "rippable"}));
}

// A rippable ghost streams the in-range effect while the player is within
// the rip range and the other effect beyond it, carrying the remainder.
TEST_F(GhostEntityTest, ARippableGhostEmitsTheEffectOfItsRange)
{
    using MPSE = MultiParticleSystemEffects;
    // Another test may have left the cast in place. It is created, and destroyed at the end, only
    // if it was missing.
    const bool ownCast = CastManager::Instance().GetCast(String("Effects")) == nullptr;
    if (ownCast)
        CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
    MPSE& effects = MPSE::Instance();
    effects.Init();
    FastParticleSystem* systems[2] = {};
    // Index 0 is the system used within the rip range, index 1 the one used beyond it.
    const MPSE::Effects kinds[2] = {MPSE::EFFECT_RIPPABLE, MPSE::EFFECT_RIPPABLE_OUT_OF_RANGE};
    for (int k = 0; k < 2; ++k)
    {
        GeParticleSystem* element = effects.GetParticleSystem(kinds[k], 0);
        ASSERT_NE(element, nullptr);
        systems[k] = element->GetParticleSystem();
        // Room for 64 particles, ten emitted a second and a lifetime of 10 against 1.5 s of
        // updates in all: none is refused or dies, so the live count equals the number emitted.
        systems[k]->numParticles = 64;
        systems[k]->emitterSpeed = 10.0f;
        systems[k]->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        Color colors[4];
        systems[k]->Create(String(), colors, 0.1f, 0.1f);
    }

    TestGhost ghost;
    ghost.symbolString = "ab";
    ghost.currentLife = 0.5f;
    ghost.symbolsVisibleDistance = 100.0f; // seen beyond the rip range
    player.stateMachine->currentState = PlayerStateMachine::STATE_AIMING;
    player.position = Vector3(0.0f, 0.0f, 5.0f);
    // The particles rise one unit in front of the ghost, towards the camera.
    Camera camera;
    // Seen from the ghost at the origin the camera is 5 units away, so the direction towards it is
    // (3, 0, 4) / 5 = (0.6, 0, 0.8), the mean position expected below.
    camera.position = Vector3(3.0f, 0.0f, 4.0f);
    CameraManager& cameras = CameraManager::Instance();
    cameras.AddCamera(&camera, String("GhostEntityCamera"));
    ASSERT_TRUE(cameras.PushCameraAndSetActive(&camera, false, 0.0f, 100, 360.0f));
    for (int frame = 0; frame < 3; ++frame)
        ghost.Update(0.1f); // 0.3 s at 10 a second
    EXPECT_EQ(systems[0]->CountLiveParticles(), 3u);
    EXPECT_EQ(systems[1]->CountLiveParticles(), 0u);
    const Vector3 at = systems[0]->MeanLivePosition();
    EXPECT_NEAR(at.x, 0.6f, 1e-4f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    EXPECT_NEAR(at.z, 0.8f, 1e-4f);
    // The camera is a local variable, so the manager has to let go of it before the test returns.
    cameras.RemoveCamera(&camera);

    // One unit past the rip range: 0.2 s at ten a second adds two particles to the second system
    // and none to the first.
    player.position = Vector3(0.0f, 0.0f, player.maxRipRange + 1.0f);
    ghost.Update(0.2f);
    EXPECT_EQ(systems[0]->CountLiveParticles(), 3u);
    EXPECT_EQ(systems[1]->CountLiveParticles(), 2u);

    player.stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT; // not rippable: nothing more is emitted
    // A full second would add ten particles if the ghost were still rippable.
    ghost.Update(1.0f);
    EXPECT_EQ(systems[1]->CountLiveParticles(), 2u);

    // The effects are shut down before the cast they may use is destroyed.
    effects.Exit();
    if (ownCast)
        CastManager::Instance().DestroyCast(String("Effects"));
}

TEST_F(GhostEntityTest, GrabbingTellsOnlyChanges)
{
    TestGhost ghost;
    ghost.Grab(true);
    // A repeated call with the same value must not reach the hook; four calls give two entries.
    ghost.Grab(true);
    ghost.Grab(false);
    ghost.Grab(false);
    EXPECT_EQ(ghost.calls, (std::vector<std::string>{"grabbed", "released"}));
}

TEST_F(GhostEntityTest, RandomSymbolStringsNeverRepeatANeighbour)
{
    // A fixed seed makes the strings the same in each run.
    Random::Seed(1234);
    TestGhost ghost;
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i)
    {
        String symbols;
        // Asks for four symbols with 3 as the highest index, so the letters run from a to d.
        ghost.BuildRandomSymbolsString(symbols, 4, 3);
        const std::string text = symbols.c_str();
        ASSERT_EQ(text.size(), 4u);
        for (size_t k = 1; k < text.size(); ++k)
            ASSERT_NE(text[k], text[k - 1]) << text;
        for (char c : text)
            ASSERT_TRUE(c >= 'a' && c <= 'd') << text;
        seen.insert(text);
    }
    // Without equal neighbours there are 4 * 3 * 3 * 3 = 108 strings. More than 20 different ones
    // show that the draws vary.
    EXPECT_GT(seen.size(), 20u);
    EXPECT_EQ(ghost.symbolCount, 4);

    String attached;
    // 0 to 3 append a to d, while -1 and 4 lie outside the symbols and append nothing.
    for (int symbol = -1; symbol <= 4; ++symbol)
        GhostEntity::AttachSymbol(attached, symbol);
    EXPECT_STREQ(attached.c_str(), "abcd");
}

TEST_F(GhostEntityTest, SettingsKeysInOrder)
{
    TestGhost ghost;
    RecordingSerializer fixed;
    ghost.Serialize(&fixed, "Statue");
    EXPECT_EQ(fixed.calls.front(), "section GhostEntity Statue");
    ASSERT_GE(fixed.calls.size(), 2u);
    EXPECT_EQ(fixed.calls[fixed.calls.size() - 2], "key immortal") << "the last key, inside the section";
    EXPECT_EQ(fixed.calls.back(), "end");
    // The fifth key depends on the random flag: a fixed string stores "symbols", a random one
    // "symbolCount" in its place.
    EXPECT_EQ(fixed.Keys(), (std::vector<std::string>{"decrease physical/second", "life energy",
                                                      "symbols visible life", "randomSymbolString", "symbols",
                                                      "symbolsVisibleDistance", "symbols rippable", "immortal"}));
    ghost.randomSymbolString = true;
    RecordingSerializer random;
    ghost.Serialize(&random, "Statue");
    EXPECT_EQ(random.Keys(), (std::vector<std::string>{"decrease physical/second", "life energy",
                                                       "symbols visible life", "randomSymbolString", "symbolCount",
                                                       "symbolsVisibleDistance", "symbols rippable", "immortal"}));
}

TEST_F(GhostEntityTest, ReadingSettingsBuildsTheSymbolsAndRefusesCountsOutsideTheRange)
{
    Random::Seed(5);
    TestGhost ghost;
    // Set against the file's value, so that reading has to turn it on.
    ghost.symbolsRippable = false;
    StringFile fixed("[GhostEntity] \"Statue\"\n{\n\"life energy\" 3\n\"symbols\" \"abca\"\n"
                     "\"symbols rippable\" 1\n}\n\n");
    {
        AsciiSerializer reader(&fixed, false);
        ghost.Serialize(&reader, "Statue");
    }
    EXPECT_FLOAT_EQ(ghost.maxLife, 3.0f);
    // Reading the maximum fills the current life as well, and the four symbols of "abca" set the
    // count.
    EXPECT_FLOAT_EQ(ghost.currentLife, 3.0f);
    EXPECT_EQ(ghost.symbolCount, 4);
    EXPECT_TRUE(ghost.symbolsRippable);

    StringFile random("[GhostEntity] \"Statue\"\n{\n\"randomSymbolString\" 1\n\"symbolCount\" 6\n}\n\n");
    {
        AsciiSerializer reader(&random, false);
        ghost.Serialize(&reader, "Statue");
    }
    // Only the count was in the file; the string of six was drawn while reading.
    EXPECT_EQ(ghost.symbolString.Length(), 6);

    // The ghost still holds the six symbols of the read above. Each refused count reports an error
    // and leaves both count and string as they were.
    for (const char* count : {"65", "-1", "2000000000"})
    {
        ScopedReportCapture reports;
        StringFile bad(std::string("[GhostEntity] \"Statue\"\n{\n\"randomSymbolString\" 1\n\"symbolCount\" ") +
                       count + "\n}\n\n");
        AsciiSerializer reader(&bad, false);
        ghost.Serialize(&reader, "Statue");
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "\"symbolCount\"")) << count;
        EXPECT_EQ(ghost.symbolCount, 6) << count;
        EXPECT_EQ(ghost.symbolString.Length(), 6) << count;
    }
}

TEST_F(GhostEntityTest, SaveDataRoundTripsThroughTheBinaryForm)
{
    TestGhost ghost;
    RecordingSerializer keys;
    ghost.SerializeSaveData(&keys, "Statue");
    EXPECT_EQ(keys.calls.front(), "section GhostEntity Statue");
    EXPECT_EQ(keys.Keys(), (std::vector<std::string>{"symbolsRipped", "life", "physicalTime", "symbolsRippable"}));

    // All four values differ from those of a new ghost, so one that isn't restored is noticed.
    ghost.symbolsRipped = true;
    ghost.currentLife = 0.25f;
    ghost.physicalTime = 4.5f;
    ghost.symbolsRippable = false;
    // No file is given; the bytes are fetched from the writer itself.
    BinarySerializer writer(nullptr, true);
    ghost.SerializeSaveData(&writer, "Statue");
    const std::vector<unsigned char> bytes(writer.GetWrittenData(),
                                           writer.GetWrittenData() + writer.GetWrittenLength());
    TestGhost read;
    BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
    read.SerializeSaveData(&reader, "Statue");
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_TRUE(read.symbolsRipped);
    EXPECT_FLOAT_EQ(read.currentLife, 0.25f);
    EXPECT_FLOAT_EQ(read.physicalTime, 4.5f);
    EXPECT_FALSE(read.symbolsRippable);
}

TEST_F(GhostEntityTest, TheNearestRippableElementOnARayTiesToTheEarlierAndSkipsEnemies)
{
    const Ray ray(Vector3::ZERO, Vector3(0, 0, 1), 20.0f, false);
    SphereEnemy enemy;
    enemy.SetPosition(Vector3(0, 0, 2));
    // The nearest of all on the ray, but passed over for its type.
    TestGhost behindEnemy(GhostEntity::ENTITY_ENEMY, Vector3(0, 0, 1));
    TestGhost first(GhostEntity::ENTITY_RIPPABLEELEMENT, Vector3(0.5f, 0, 5));
    TestGhost tie(GhostEntity::ENTITY_RIPPABLEELEMENT, Vector3(-0.5f, 0, 5));
    TestGhost far(GhostEntity::ENTITY_RIPPABLEELEMENT, Vector3(0, 0, 9));
    TestGhost dead(GhostEntity::ENTITY_RIPPABLEELEMENT, Vector3(0, 0, 3));
    // Nearer than the expected result, but without life it is no candidate.
    dead.currentLife = 0.0f;
    Vector3 hit;
    // The player isn't aiming, so IsRippable() would be false for these ghosts; the pick goes by
    // type and life instead. first and tie are equally far along the ray, and the one created
    // earlier wins.
    EXPECT_EQ(GhostEntity::GetNearestRippableIntersectingRay(ray, &hit), &first);
    EXPECT_EQ(hit, Vector3(0, 0, 5));
    // Three units to the side is outside the radius of 1, which leaves tie as the nearest.
    first.position = Vector3(3, 0, 5);
    EXPECT_EQ(GhostEntity::GetNearestRippableIntersectingRay(ray, &hit), &tie);
    // The ray is 20 long, so a ghost at 30 is 10 units beyond its end.
    tie.position = Vector3(0, 0, 30);
    EXPECT_EQ(GhostEntity::GetNearestRippableIntersectingRay(ray, nullptr), &far);
    far.position = Vector3(0, 0, 30);
    // A marker value: when nothing is found the caller's vector must stay untouched.
    hit = Vector3(7, 7, 7);
    EXPECT_EQ(GhostEntity::GetNearestRippableIntersectingRay(ray, &hit), nullptr);
    EXPECT_EQ(hit, Vector3(7, 7, 7));
}

TEST_F(GhostEntityTest, RippableTakesVisibleSymbolsSensingAndLifeEachAsNeeded)
{
    struct Case
    {
        const char* what;
        float life;
        bool sensing;
        bool rippable;
    };
    // The first row meets all conditions and each other row breaks one. In the last the symbols
    // would show, since 0 is below the threshold, so it is the missing life that decides.
    const Case cases[] = {
        {"visible, sensed and alive", 0.5f, true, true},
        {"symbols hidden above the threshold", 0.6f, true, false},
        {"not sensing", 0.5f, false, false},
        {"no life left", 0.0f, true, false},
    };
    player.position = Vector3(0, 0, 2);
    for (const Case& c : cases)
    {
        TestGhost ghost;
        ghost.symbolString = "ab";
        ghost.currentLife = c.life;
        player.stateMachine->currentState =
            c.sensing ? PlayerStateMachine::STATE_AIMING : PlayerStateMachine::STATE_MOVEMENT;
        EXPECT_EQ(ghost.IsRippable(), c.rippable) << c.what;
    }
}

TEST_F(GhostEntityTest, AHitHandsOnItsTypeDamageStrengthAndPlaceAndAKillItsFlag)
{
    TestGhost ghost;
    // A maximum other than 1 lets the kill below show where its damage comes from.
    ghost.maxLife = 1.5f;
    ghost.currentLife = 1.5f;
    ghost.Hit(0.0f, 0.25f, Vector3(1, 2, 3), GhostEntity::HITTYPE_SYMBOL_DESTROYED, 0.75f, true);
    EXPECT_EQ(ghost.calls.back(), "hit 3 0.250000 0.750000");
    EXPECT_EQ(ghost.hitAt, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(ghost.currentLife, 1.25f);

    // An immortal without rippable symbols survives the kill: its hit shows what a kill is.
    ghost.isImmortal = true;
    ghost.symbolsRippable = false;
    ghost.Kill(true);
    // The damage of 3 is twice the maximum of 1.5. Twice the current life would have been 2.5.
    EXPECT_EQ(ghost.calls.back(), "hit 0 3.000000 0.000000");
    EXPECT_EQ(ghost.hitAt, Vector3::ZERO);
    EXPECT_FLOAT_EQ(ghost.currentLife, 1.25f);

    ghost.isImmortal = false;
    ghost.Kill(false);
    EXPECT_EQ(ghost.calls.back(), "death false");
    EXPECT_FLOAT_EQ(ghost.currentLife, 0.0f);
}

TEST_F(GhostEntityTest, ReadingSettingsTakesEveryKeyIntoItsOwnField)
{
    TestGhost ghost;
    // The values differ from the defaults, and both switches are turned the other way, so a key
    // that is skipped shows in its field.
    StringFile file("[GhostEntity] \"Statue\"\n{\n\"decrease physical/second\" 0.45\n\"life energy\" 3.5\n"
                    "\"symbols visible life\" 1.25\n\"randomSymbolString\" 0\n\"symbols\" \"cab\"\n"
                    "\"symbolsVisibleDistance\" 12.5\n\"symbols rippable\" 0\n\"immortal\" 1\n}\n\n");
    HintedReader reader(&file);
    ghost.Serialize(&reader, "Statue");
    EXPECT_FLOAT_EQ(ghost.physicalTimePerSecond, 0.45f);
    EXPECT_FLOAT_EQ(ghost.maxLife, 3.5f);
    EXPECT_FLOAT_EQ(ghost.currentLife, 3.5f);
    EXPECT_FLOAT_EQ(ghost.symbolsVisibleLifeThreshold, 1.25f);
    EXPECT_FALSE(ghost.randomSymbolString);
    EXPECT_STREQ(ghost.symbolString.c_str(), "cab");
    EXPECT_EQ(ghost.symbolCount, 3);
    EXPECT_FLOAT_EQ(ghost.symbolsVisibleDistance, 12.5f);
    // The key sets the starting value and the current one together.
    EXPECT_FALSE(ghost.startSymbolsRippable);
    EXPECT_FALSE(ghost.symbolsRippable);
    EXPECT_TRUE(ghost.isImmortal);
    EXPECT_TRUE(reader.hints.empty()) << "the random flag kept its value";

    // Turning the random string on redraws the editor, and only the turn does.
    for (const size_t hints : {1u, 0u})
    {
        StringFile random("[GhostEntity] \"Statue\"\n{\n\"randomSymbolString\" 1\n\"symbolCount\" 5\n}\n\n");
        HintedReader again(&random);
        ghost.Serialize(&again, "Statue");
        EXPECT_EQ(again.hints, std::vector<std::string>(hints, "changed"));
        EXPECT_EQ(ghost.symbolString.Length(), 5);
    }
}

TEST_F(GhostEntityTest, TheDebugBarsShowLifeAndPhysicalTimeAtTheGhostsOpacity)
{
    Render2d& render = Render2d::Instance();
    // Discards quads left from earlier drawing, so the list taken below holds this call's bars
    // alone.
    render.TakeQuads();
    TestGhost ghost;
    ghost.maxLife = 2.0f;
    ghost.currentLife = 0.5f;
    ghost.physicalTime = 0.75f;
    ghost.opacity = 0.6f;
    ghost.DebugRender2d(Vector2(30.0f, 40.0f));
    const std::vector<Render2d::Quad> quads = render.TakeQuads();
    ASSERT_EQ(quads.size(), 3u);
    // The first bar is the full width of 100. Life is drawn relative to its maximum, 0.5 / 2 * 100
    // = 25, and physical time directly, 0.75 * 100 = 75.
    const float widths[] = {100.0f, 25.0f, 75.0f};
    for (size_t i = 0; i < quads.size(); ++i)
    {
        EXPECT_FLOAT_EQ(quads[i].rect.x, 30.0f) << i;
        // The bars lie directly below each other, 10 high and 10 apart: at 40, 50 and 60.
        EXPECT_FLOAT_EQ(quads[i].rect.y, 40.0f + 10.0f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(quads[i].rect.width, widths[i]) << i;
        EXPECT_FLOAT_EQ(quads[i].rect.height, 10.0f) << i;
        EXPECT_FLOAT_EQ(quads[i].color.alpha, 0.6f) << i;
    }
    // Three colours a reader tells apart.
    const auto same = [](const Color& a, const Color& b)
    { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
    EXPECT_FALSE(same(quads[0].color, quads[1].color));
    EXPECT_FALSE(same(quads[1].color, quads[2].color));
    EXPECT_FALSE(same(quads[0].color, quads[2].color));
}

} // namespace

namespace
{

TEST(GhostEntityReference, AReferenceKeptAcrossFramesBecomesNoneWhenItsEntityGoes)
{
    // Created on the heap so that it can be deleted while references to it are still alive.
    auto* doomed = new TestGhost();
    TestGhost other;
    GhostEntityReference held(doomed);
    // A copy has to be told of the deletion in its own right, not only the reference it was made
    // from.
    GhostEntityReference copy = held;
    GhostEntityReference elsewhere(&other);
    {
        GhostEntityReference shortLived(doomed); // gone before the entity: no dangling entry
    }
    delete doomed;
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(elsewhere.Get(), &other);
    // A reference that lost its entity can be given another one.
    held = &other;
    EXPECT_EQ(static_cast<GhostEntity*>(held), &other);
}

} // namespace
