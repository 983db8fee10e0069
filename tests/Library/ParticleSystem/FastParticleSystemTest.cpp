/*
 * Checks a pooled particle system: emission, motion with and without wind, the colour table, the
 * text format, and copying by refresh, clone and preset. Most tests call Build, which sets the
 * pool size and emitters and then creates the pool and the table from them, after which particles
 * are emitted by hand or by Update and compared with numbers worked out in advance. Wind comes in
 * through a static hook that the fixture points at one shared test value, so a test sets that
 * value before it calls Update. Constant emitters and a fixed seed keep the results repeatable.
 */
#include "Library/ParticleSystem/FastParticleSystem.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitter.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/Render/RenderObject.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace
{

using SerializationTest::StringFile;

// The wind handed to the systems under test. It is shared between tests, so SetUp puts it back to
// its defaults before each one.
ParticleWind testWind;

void ReadTestWind(ParticleWind& wind)
{
    wind = testWind;
}

class FastParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::Seed(3);
        testWind = ParticleWind();
        // The hook is static and so applies to every system at once. It is cleared again after
        // each test, so that it does not reach into tests outside this fixture.
        FastParticleSystem::readWind = &ReadTestWind;
    }
    void TearDown() override { FastParticleSystem::readWind = nullptr; }

    // A pool of n particles living lifeTime seconds, at rest, without gravity.
    static void Build(FastParticleSystem& system, unsigned n, float lifeTime, float rate,
                      const Vector3& velocity = Vector3::ZERO)
    {
        system.numParticles = n;
        system.emitterSpeed = rate;
        system.gravity = Vector3::ZERO;
        system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(lifeTime));
        system.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(velocity));
        Color colors[4] = {Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f),
                           Color(0.0f, 0.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 0.5f)};
        // Create has to come last: it builds the pool from numParticles and sizes the colour table
        // by the lifetime emitter's maximum. Emitters set by a test after Build still affect new
        // particles but no longer change the table.
        system.Create(String(), colors, 0.1f, 0.1f);
    }
};

// Lifetimes from a list, for passes that yield nothing.
class ListEmitter : public ConstantEmitter
{
public:
    ListEmitter() : ConstantEmitter(0.0f) {}
    // Hands out the listed values in order. The list must hold at least one value for each draw,
    // because taking the front of an empty deque is undefined.
    float Create() override
    {
        const float v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<float> values;
};

// A parent that stands still at a given place and turn.
class StillParent : public RenderObject
{
public:
    // Place and turn are fixed here, and the empty Update below never changes them, so expected
    // positions can be worked out directly from the parent.
    StillParent(const Vector3& at, const Quaternion& turn)
    {
        roPosition = at;
        roRotation = turn;
    }
    void Render() override {}
    void Update(float) override {}
};

::testing::AssertionResult NearVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    // Compares axis by axis, not by distance, and prints both vectors on failure.
    if (std::fabs(actual.x - expected.x) > tolerance || std::fabs(actual.y - expected.y) > tolerance ||
        std::fabs(actual.z - expected.z) > tolerance)
        return ::testing::AssertionFailure()
               << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
               << ", " << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

Vector3 PositionOf(const FastParticle& p)
{
    return Vector3(p.positionX, p.positionY, p.positionZ);
}

Vector3 VelocityOf(const FastParticle& p)
{
    return Vector3(p.velocityX, p.velocityY, p.velocityZ);
}

TEST_F(FastParticleSystemTest, ANewParticleTakesEveryStartValueFromItsEmitterAndTheSystemsPlace)
{
    FastParticleSystem system;
    Build(system, 4, 2.5f, 0.0f, Vector3(-4.0f, 5.0f, 6.5f));
    system.position = Vector3(100.0f, 200.0f, 300.0f);
    system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(1.0f, 2.0f, 3.0f)));
    system.angleEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(7.5f)); // wrapped by one turn
    system.deltaAngleEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(0.75f));
    system.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(1.25f));
    system.deltaSizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(-0.375f));
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    // The emitter's point is relative to the system: 100 + 1, 200 + 2 and 300 + 3. The velocity is
    // taken as it is, without the system's place.
    EXPECT_TRUE(NearVector(PositionOf(*p), Vector3(101.0f, 202.0f, 303.0f)));
    EXPECT_TRUE(NearVector(VelocityOf(*p), Vector3(-4.0f, 5.0f, 6.5f)));
    // A start angle of 7.5 is above one full turn of about 6.283, so one turn is taken off and
    // about 1.217 remains.
    EXPECT_NEAR(p->angle, 7.5f - Math::DOUBLE_PI, 1e-5f);
    EXPECT_EQ(p->deltaAngle, 0.75f);
    EXPECT_EQ(p->size, 1.25f);
    EXPECT_EQ(p->deltaSize, -0.375f);
    EXPECT_EQ(p->timer, 2.5f);
    // The inverse of the lifetime is stored at birth: 1 / 2.5 = 0.4.
    EXPECT_EQ(p->inverseLifeTime, 0.4f);
    // An emitter handed in replaces the position emitter for that call only.
    auto* other = VectorEmitterFactory::CreatePointEmitter(Vector3(-7.0f, 8.0f, -9.0f));
    FastParticle* q = system.EmitParticles(1, other);
    // The caller still owns an emitter passed to EmitParticles and deletes it after the call.
    delete other;
    ASSERT_NE(q, nullptr);
    // The same system position with the other point: 100 - 7, 200 + 8 and 300 - 9.
    EXPECT_TRUE(NearVector(PositionOf(*q), Vector3(93.0f, 208.0f, 291.0f)));
}

TEST_F(FastParticleSystemTest, WithAParentParticlesStartAtItsPlaceTurnedByItsRotationOnRequest)
{
    const Quaternion turn(Vector3(0.0f, 1.0f, 0.0f), Math::PI / 2.0f);
    const StillParent parent(Vector3(5.0f, -6.0f, 7.0f), turn);
    const Vector3 start(1.0f, 2.0f, 3.0f);
    const Vector3 velocity(0.5f, -1.5f, 4.0f);
    struct Case
    {
        unsigned flags;
        Vector3 position;
        Vector3 velocity;
    };
    // Each flag turns only its own vector. The rotation applies to the start offset before the
    // parent's place is added, so the place itself is not turned.
    const Case cases[] = {
        {0, start + parent.roPosition, velocity},
        {FastParticleSystem::FLAG_ROTATE_POSITION, turn * start + parent.roPosition, velocity},
        {FastParticleSystem::FLAG_ROTATE_VELOCITY, start + parent.roPosition, turn * velocity},
        {FastParticleSystem::FLAG_ROTATE_POSITION | FastParticleSystem::FLAG_ROTATE_VELOCITY,
         turn * start + parent.roPosition, turn * velocity},
    };
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 4, 2.0f, 0.0f, velocity);
        system.position = Vector3(100.0f, 200.0f, 300.0f); // the parent's place wins
        system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(start));
        system.parent = &parent;
        system.SetFlag(c.flags, true);
        FastParticle* p = system.EmitParticles(1, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(NearVector(PositionOf(*p), c.position)) << c.flags;
        EXPECT_TRUE(NearVector(VelocityOf(*p), c.velocity)) << c.flags;
        // With a parent set, the system reports the parent's place as its own and not the position
        // given above.
        EXPECT_TRUE(NearVector(system.GetPosition(), parent.roPosition));
    }
}

TEST_F(FastParticleSystemTest, LinkedParticlesStartAtTheChosenSecondaryParentThroughItsTransform)
{
    const StillParent first(Vector3(50.0f, 60.0f, 70.0f), Quaternion(Vector3(1.0f, 0.0f, 0.0f), 0.5f));
    const StillParent second(Vector3(-5.0f, 6.0f, -7.0f),
                             Quaternion(Vector3(0.0f, 1.0f, 0.0f), Math::PI / 2.0f));
    const Quaternion rt(Vector3(0.0f, 0.0f, 1.0f), Math::PI / 2.0f);
    const Vector3 offset(0.25f, -0.5f, 2.0f);
    const Vector3 start(1.0f, 2.0f, 3.0f);
    const Vector3 velocity(0.5f, -1.5f, 4.0f);
    struct Case
    {
        unsigned flags;
        Vector3 position;
        Vector3 velocity;
    };
    const Quaternion rp = second.roRotation;
    // The link's offset lies in the parent's space, so it is turned by the parent's rotation and
    // then moved to the parent's place. This happens without any flag; the flags only decide
    // whether the start point and the velocity are turned.
    const Vector3 place = rp * offset + second.roPosition;
    // Where a flag asks for turning, the link's own rotation is applied first and the parent's
    // after it, hence rp * rt. Swapping the two would give another result, as the turns are about
    // different axes.
    const Case cases[] = {
        {0, start + place, velocity},
        {FastParticleSystem::FLAG_ROTATE_POSITION, (rp * rt) * start + place, velocity},
        {FastParticleSystem::FLAG_ROTATE_VELOCITY, start + place, (rp * rt) * velocity},
    };
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 4, 2.0f, 0.0f, velocity);
        system.angleEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(4.0f)); // not wrapped here
        system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(start));
        system.SetFlag(FastParticleSystem::FLAG_LINKED | c.flags, true);
        // A linked system without a secondary parent has no place to start from, so it emits
        // nothing and returns null.
        EXPECT_EQ(system.EmitParticles(1, nullptr), nullptr); // no secondary parent yet
        system.AddSecondaryParent(&first);
        system.AddSecondaryParent(&second);
        system.secondaryParents[1].transform = Matrix4(offset, rt);
        for (const StillParent* o : {&first, &second})
        {
            // Each secondary parent needs a clone in both emitters, with the parent's pointer as
            // identifier. The main emitter is index 0, so the clone of the first parent is index 1
            // and that of the second is index 2. The cast is there because identifiers are not
            // const.
            system.positionEmitter.CloneAndAddEmitter(const_cast<StillParent*>(o));
            system.velocityEmitter.CloneAndAddEmitter(const_cast<StillParent*>(o));
        }
        system.positionEmitter.GetInfo(1).enabled = false; // only the second may be chosen
        FastParticle* p = system.EmitParticles(1, nullptr);
        ASSERT_NE(p, nullptr) << c.flags;
        EXPECT_TRUE(NearVector(PositionOf(*p), c.position)) << c.flags;
        EXPECT_TRUE(NearVector(VelocityOf(*p), c.velocity)) << c.flags;
        EXPECT_EQ(p->angle, 4.0f);
        EXPECT_EQ(p->timer, 2.0f);
        EXPECT_EQ(system.GetActiveParticles(), 1u);
        // Removing a secondary parent takes its emitters with it.
        system.RemoveSecondaryParent(&first);
        ASSERT_EQ(system.secondaryParents.size(), 1u);
        EXPECT_EQ(system.secondaryParents[0].parent, &second);
        // What remains is the main emitter and the clone of the second parent, in both holders.
        EXPECT_EQ(system.positionEmitter.GetCount(), 2);
        EXPECT_EQ(system.velocityEmitter.GetCount(), 2);
    }
}

TEST_F(FastParticleSystemTest, WithoutWindAParticleMovesByItsVelocityBeforeGravityOnEveryAxis)
{
    FastParticleSystem system;
    Build(system, 4, 10.0f, 0.0f, Vector3(1.0f, 2.0f, -3.0f));
    system.gravity = Vector3(0.5f, -4.0f, 2.5f);
    system.angleEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(3.0f));
    system.deltaAngleEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(2.0f));
    system.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(1.5f));
    system.deltaSizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(-0.5f));
    system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(10.0f, 20.0f, 30.0f)));
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    system.Update(0.25f);
    // The position uses the velocity from before this step: 10 + 1 * 0.25, 20 + 2 * 0.25 and 30 -
    // 3 * 0.25. Gravity is added to the velocity afterwards: 1 + 0.5 * 0.25 = 1.125. With the
    // order reversed, X would be 10.28125.
    EXPECT_TRUE(NearVector(PositionOf(*p), Vector3(10.25f, 20.5f, 29.25f)));
    EXPECT_TRUE(NearVector(VelocityOf(*p), Vector3(1.125f, 1.0f, -2.375f)));
    EXPECT_NEAR(p->angle, 3.5f - Math::DOUBLE_PI, 1e-5f); // past pi: one turn back
    EXPECT_NEAR(p->size, 1.375f, 1e-6f);
    EXPECT_NEAR(p->timer, 9.75f, 1e-5f);
    EXPECT_EQ(system.GetActiveParticles(), 1u);
    // The owners' own step: the same motion, without the timer and the wrap.
    FastParticle q = *p;
    system.UpdateParticle(&q, 0.5f);
    // Continues from the first step: 10.25 + 1.125 * 0.5 = 10.8125 on X, and the velocity grows by
    // 0.5 * 0.5 to 1.375.
    EXPECT_TRUE(NearVector(PositionOf(q), Vector3(10.8125f, 21.0f, 28.0625f)));
    EXPECT_TRUE(NearVector(VelocityOf(q), Vector3(1.375f, -1.0f, -1.125f)));
    EXPECT_NEAR(q.angle, 4.5f - Math::DOUBLE_PI, 1e-5f);
    EXPECT_NEAR(q.size, 1.125f, 1e-6f);
    EXPECT_EQ(q.timer, p->timer);
}

TEST_F(FastParticleSystemTest, ADyingParticleGoesBackOnTheFreeList)
{
    FastParticleSystem system;
    Build(system, 3, 0.5f, 0.0f);
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    system.Update(0.25f);
    EXPECT_EQ(system.GetActiveParticles(), 1u);
    system.Update(0.25f); // exactly used up
    EXPECT_EQ(system.GetActiveParticles(), 0u);
    // The freed particle becomes the head of the free list, and the next emission takes the head,
    // so the same address comes back.
    EXPECT_EQ(system.freeList, p);
    EXPECT_EQ(system.EmitParticles(1, nullptr), p);
}

TEST_F(FastParticleSystemTest, ParticlesDyingInOneUpdateAreAllReusedWithoutTouchingTheLiving)
{
    FastParticleSystem system;
    Build(system, 3, 1.0f, 0.0f);
    // Set after Build, so the pool and the table come from the constant lifetime and the listed
    // values are used by emissions alone. The first three go to the first particles and the last
    // two to their replacements.
    auto* list = new ListEmitter();
    list->values = {5.0f, 1.0f, 1.0f, 2.0f, 2.0f};
    system.lifeTimeEmitter.Set(list);
    ASSERT_NE(system.EmitParticles(3, nullptr), nullptr);
    system.Update(1.0f); // the second and third die
    ASSERT_EQ(system.CountLiveParticles(), 1u);
    EXPECT_EQ(system.EmitParticles(2, nullptr) != nullptr, true);
    EXPECT_EQ(system.CountLiveParticles(), 3u);
    // The first particle began with 5 seconds and has spent one. If the free list had been linked
    // wrongly when two died together, a new particle could have overwritten it.
    EXPECT_EQ(system.GetParticles()[0].timer, 4.0f) << "the living one kept its life";
    EXPECT_EQ(system.GetParticles()[1].timer, 2.0f);
    EXPECT_EQ(system.GetParticles()[2].timer, 2.0f);
    // All three particles are in use, so the list has to end here.
    EXPECT_EQ(system.freeList, nullptr);
}

TEST_F(FastParticleSystemTest, DirectionOnlyWindCarriesTheSpeedAlongTheWindDirection)
{
    struct Case
    {
        bool barrier;
        float x, z; // per second at a speed of 5
    };
    // The particle's speed is the length of (3, 4, 0), which is 5. It is carried along the wind
    // direction, giving 3 and 4 per second, or along the barrier direction while the barrier is
    // active, giving -5 and 0.
    const Case cases[] = {{false, 0.6f * 5.0f, 0.8f * 5.0f}, {true, -1.0f * 5.0f, 0.0f}};
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 4, 10.0f, 0.0f, Vector3(3.0f, 4.0f, 0.0f));
        system.gravity = Vector3(0.5f, -2.0f, 1.5f);
        system.SetFlag(FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_DIRECTION_ONLY,
                       true);
        system.deltaAngleEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(2.0f));
        system.deltaSizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(0.5f));
        testWind.currentWindStrength = 0.5f;
        testWind.direction = Vector2(0.6f, 0.8f);
        testWind.windBarrierDirection = Vector2(-1.0f, 0.0f);
        testWind.windBarrierActive = c.barrier;
        // A wind speed that differs from both directions, so it would show in the position if this
        // mode used it.
        testWind.windSpeedVector = Vector2(7.0f, 9.0f);
        FastParticle* p = system.EmitParticles(1, nullptr);
        ASSERT_NE(p, nullptr);
        system.Update(0.1f);
        // Height is not driven by the wind: it moves by the particle's own vertical velocity, 4 *
        // 0.1 = 0.4.
        EXPECT_TRUE(NearVector(PositionOf(*p), Vector3(0.1f * c.x, 0.4f, 0.1f * c.z))) << c.barrier;
        // Full gravity, and on the vertical its share for a wind of 0.5.
        EXPECT_TRUE(NearVector(VelocityOf(*p), Vector3(3.05f, 4.0f - 0.2f - 0.2f * 0.75f, 0.15f)))
            << c.barrier;
        EXPECT_NEAR(p->angle, 0.2f, 1e-6f);
        EXPECT_NEAR(p->size, 0.05f, 1e-6f);
    }
}

TEST_F(FastParticleSystemTest, PlainWindDriftFollowsTheWindSpeedWithAVerticalJitterThatCountsDown)
{
    FastParticleSystem system;
    Build(system, 4, 10.0f, 0.0f);
    system.SetFlag(FastParticleSystem::FLAG_WIND_SPEED, true);
    system.windMaxYVariance = half::FromFloat(2.0f);
    testWind.currentWindStrength = 1.0f; // no gravity term
    testWind.windSpeedVector = Vector2(2.0f, -3.0f);
    testWind.direction = Vector2(0.0f, 1.0f);
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    system.Update(0.1f);
    EXPECT_NEAR(p->positionX, 0.2f, 1e-6f);
    EXPECT_NEAR(p->positionZ, -0.3f, 1e-6f);
    // The new jitter lies within the strength times the variance, the
    // countdown within half the remaining life.
    const float jitter = p->velocityY;
    EXPECT_GE(jitter, -2.0f);
    EXPECT_LE(jitter, 2.0f);
    EXPECT_NEAR(p->positionY, jitter * 0.1f, 1e-6f);
    const float countdown = p->velocityX;
    EXPECT_GT(countdown, 0.0f);
    // One step has passed, so 9.9 of the 10 seconds remain, and the countdown is at most half of
    // that, 4.95.
    EXPECT_LE(countdown, 0.5f * 9.9f + 1e-5f);
    system.Update(0.1f);
    // The countdown drops by the step and the jitter stays the same while it runs. This needs the
    // seeded countdown to be longer than 0.1 seconds; a shorter one would bring a new jitter in
    // this step.
    EXPECT_NEAR(p->velocityX, countdown - 0.1f, 1e-6f);
    EXPECT_EQ(p->velocityY, jitter);
    EXPECT_NEAR(p->positionX, 0.4f, 1e-6f);
    EXPECT_NEAR(p->positionY, jitter * 0.2f, 1e-6f);
}

TEST_F(FastParticleSystemTest, TheEmissionRateFollowsTheWindOrTheFaderByTheFlags)
{
    struct Case
    {
        unsigned flags;
        float base;
        unsigned expected; // in one second at 60 per second, wind 0.3, fader 0.25
    };
    const unsigned speed = FastParticleSystem::FLAG_WIND_SPEED;
    const unsigned direction = FastParticleSystem::FLAG_WIND_DIRECTION_ONLY;
    const unsigned fade = FastParticleSystem::FLAG_WIND_EMITTER_FADE;
    // At 60 per second the fader gives 60 * 0.25 = 15 and the wind 60 * 0.3 = 18. The speed flag
    // alone makes the rate follow the wind, adding direction-only hands it back to the fader, and
    // the emitter fade flag chooses the wind in both cases. The alpha flag has no effect on the
    // rate. The base value case gives 7.5, of which 7 whole particles are emitted.
    const Case cases[] = {
        {0, 0.0f, 15},
        {fade, 0.0f, 18},
        {speed, 0.0f, 18},
        {speed | direction, 0.0f, 15},
        {speed | direction | fade, 0.0f, 18},
        {fade, 0.2f, 7}, // (0.3 - 0.2) / 0.8 of 60
        {FastParticleSystem::FLAG_WIND_ALPHA, 0.0f, 15},
    };
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        // A pool of 100 and a life of 100 seconds, so neither a full pool nor a death changes the
        // count.
        Build(system, 100, 100.0f, 60.0f);
        system.SetFlag(c.flags, true);
        system.emitterFadeBaseValue = half::FromFloat(c.base);
        system.GetFader().SetFade(0.25f);
        testWind.currentWindStrength = 0.3f;
        system.Update(1.0f);
        EXPECT_EQ(system.CountLiveParticles(), c.expected) << c.flags << " " << c.base;
    }
}

TEST_F(FastParticleSystemTest, ContinuousEmissionNeedsAutoGenerateAndInLinkedModeASecondaryParent)
{
    const StillParent other(Vector3(1.0f, 2.0f, 3.0f), Quaternion::IDENTITY);
    struct Case
    {
        bool autoGenerate;
        bool linked;
        bool secondary;
        unsigned expected;
    };
    // A tenth of a second at 60 per second makes 6 particles where emission runs at all.
    const Case cases[] = {
        {true, false, false, 6}, {false, false, false, 0}, {true, true, false, 0}, {true, true, true, 6}};
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 10, 100.0f, 60.0f);
        system.SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, c.autoGenerate);
        system.SetFlag(FastParticleSystem::FLAG_LINKED, c.linked);
        if (c.secondary)
        {
            system.AddSecondaryParent(&other);
            // A linked system takes its start values from the clones that belong to the secondary
            // parent, so both emitters need one.
            system.positionEmitter.CloneAndAddEmitter(const_cast<StillParent*>(&other));
            system.velocityEmitter.CloneAndAddEmitter(const_cast<StillParent*>(&other));
        }
        system.Update(0.1f);
        EXPECT_EQ(system.CountLiveParticles(), c.expected) << c.autoGenerate << c.linked << c.secondary;
        if (c.expected == 0)
        {
            EXPECT_EQ(system.emitterTime, 0.0f); // nothing carried over either
        }
    }
}

TEST_F(FastParticleSystemTest, MovingTheSystemMovesItsSplineEmittersOnly)
{
    FastParticleSystem system;
    system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(1.0f, 2.0f, 3.0f)));
    system.positionEmitter.Add(VectorEmitterFactory::CreateSplineEmitter(Vector3::ZERO));
    system.positionEmitter.Add(VectorEmitterFactory::CreateBoxEmitter(Vector3(4.0f, 0.0f, 0.0f), Vector3::ZERO));
    system.positionEmitter.Add(VectorEmitterFactory::CreateSplineEmitter(Vector3(-1.0f, 0.0f, 0.0f)));
    system.SetPosition(Vector3(5.0f, 6.0f, 7.0f));
    // A spline emitter takes over the system's position itself and does not add it to its own: the
    // one at X -1 ends at 5, not 4. The point and the box keep their values because theirs are
    // offsets from the system.
    const Vector3 want[] = {Vector3(1.0f, 2.0f, 3.0f), Vector3(5.0f, 6.0f, 7.0f), Vector3(4.0f, 0.0f, 0.0f),
                            Vector3(5.0f, 6.0f, 7.0f)};
    ASSERT_EQ(system.positionEmitter.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 at = system.positionEmitter.Get(i)->GetPosition();
        EXPECT_EQ(at.x, want[i].x) << i;
        EXPECT_EQ(at.y, want[i].y) << i;
        EXPECT_EQ(at.z, want[i].z) << i;
    }
}

TEST_F(FastParticleSystemTest, AHundredPerSecondAtThirtyFramesEmitsThreeThreeFour)
{
    FastParticleSystem system;
    Build(system, 1000, 100.0f, 100.0f);
    std::vector<unsigned> counts;
    unsigned before = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        system.Update(1.0f / 30.0f);
        // The active count is a running total, and with a life of 100 seconds nothing dies in
        // between, so the difference to the frame before is what this frame emitted.
        counts.push_back(system.GetActiveParticles() - before);
        before = system.GetActiveParticles();
    }
    // Each frame is due 100 / 30 = 3.33 particles and only whole ones are emitted. The rest is
    // carried over: 3.33 gives 3, 3.67 gives 3, and 4.0 gives 4, after which the pattern starts
    // again.
    EXPECT_EQ(counts, (std::vector<unsigned>{3, 3, 4, 3, 3, 4}));
}

TEST_F(FastParticleSystemTest, AnEmptyFreeListStopsEmissionAndKeepsOnlyTheFraction)
{
    FastParticleSystem system;
    Build(system, 5, 100.0f, 100.0f);
    system.Update(1.0f / 30.0f);
    // The first frame used three of the five particles, so the second finds two left for its three
    // and stops there.
    system.Update(1.0f / 30.0f);
    EXPECT_EQ(system.CountLiveParticles(), 5u);
    EXPECT_EQ(system.freeList, nullptr);
    EXPECT_GT(system.emitterTime, 0.0f);
    EXPECT_LT(system.emitterTime, 1.0f);
    // The particles of a frame without room are dropped, not saved up.
    system.Update(1.0f / 30.0f);
    EXPECT_LT(system.emitterTime, 1.0f);
}

TEST_F(FastParticleSystemTest, ALifetimeSampleOfZeroOrLessSpendsAPass)
{
    FastParticleSystem system;
    Build(system, 10, 1.0f, 0.0f);
    auto* list = new ListEmitter();
    list->values = {0.0f, 2.0f, -1.0f, 3.0f};
    system.lifeTimeEmitter.Set(list);
    // The argument counts passes, not particles. The three passes draw 0, 2 and -1, and only the
    // second yields a particle, which is also the one returned. The value 3 stays in the list, as
    // a spent pass is not made up for.
    FastParticle* last = system.EmitParticles(3, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->timer, 2.0f);
    EXPECT_EQ(system.CountLiveParticles(), 1u);
    EXPECT_EQ(system.GetActiveParticles(), 1u);
}

TEST_F(FastParticleSystemTest, APresetIsNeverUpdated)
{
    FastParticleSystem system;
    Build(system, 10, 1.0f, 100.0f);
    system.SetFlag(FastParticleSystem::FLAG_PRESET, true);
    // At 100 per second this step would fill the pool of 10 if the preset were updated.
    system.Update(1.0f);
    EXPECT_EQ(system.CountLiveParticles(), 0u);
    EXPECT_EQ(system.emitterTime, 0.0f);
}

TEST_F(FastParticleSystemTest, StrengthOnlyWindMovesByVelocityTimesStrengthPerUpdateWhateverTheStep)
{
    FastParticleSystem system;
    Build(system, 4, 100.0f, 0.0f, Vector3(0.05f, 0.0f, 0.0f));
    system.SetFlag(FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_STRENGTH_ONLY, true);
    testWind.currentWindStrength = 1.0f;
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    float x = p->positionX;
    for (float dt : {1.0f / 30.0f, 0.5f, 1.0f / 60.0f})
    {
        system.Update(dt);
        // The shift is velocity times strength, 0.05 * 1, for each call to Update. The step length
        // does not enter, so here the distance covered in a second depends on the frame rate.
        EXPECT_NEAR(p->positionX - x, 0.05f, 1e-6f) << dt;
        x = p->positionX;
    }
}

TEST_F(FastParticleSystemTest, WindModesAddGravityScaledByOneMinusStrengthSquared)
{
    struct Case
    {
        unsigned flags;
        float strength;
        float expectedGravitySteps; // of gravity.y * dt
    };
    const unsigned strengthOnly = FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_STRENGTH_ONLY;
    // The extra gravity is scaled by 1 - s * s. Strength-only mode adds it on top of full gravity,
    // so s = 0.5 gives 1 + 0.75 = 1.75, while plain drift has nothing but this scaled part.
    const Case cases[] = {
        {strengthOnly, 1.0f, 1.0f},                          // full gravity, nothing extra at s = 1
        {strengthOnly, 0.5f, 1.75f},                         // plus 1 - 0.25
        {FastParticleSystem::FLAG_WIND_SPEED, 0.0f, 1.0f},   // plain drift: all of it at s = 0
        {FastParticleSystem::FLAG_WIND_SPEED, 1.0f, 0.0f},   // and none at s = 1
        {0, 0.3f, 1.0f},                                     // no wind: plain gravity
    };
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 4, 100.0f, 0.0f);
        system.gravity = Vector3(0.0f, -10.0f, 0.0f);
        system.SetFlag(c.flags, true);
        testWind.currentWindStrength = c.strength;
        FastParticle* p = system.EmitParticles(1, nullptr);
        ASSERT_NE(p, nullptr);
        system.Update(0.1f);
        // One gravity step is -10 * 0.1 = -1, so the expected factor is simply negated. In plain
        // drift velocityY also holds the jitter, which is zero here because no variance is set.
        EXPECT_NEAR(p->velocityY, -1.0f * c.expectedGravitySteps, 1e-5f) << c.flags << " " << c.strength;
    }
}

TEST_F(FastParticleSystemTest, TheEmitterFadeBaseValueStopsWindDrivenEmissionAtOrBelowIt)
{
    const float strengths[] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The rate scales with (strength - base) / (1 - base). With a base of 0.5, a strength of 0.75
    // gives 0.25 / 0.5 = half of 60, and 1.0 gives all of it. A strength below the base gives zero
    // and not a negative rate.
    const unsigned expected[] = {0, 0, 30, 60};
    for (int i = 0; i < 4; ++i)
    {
        FastParticleSystem system;
        Build(system, 100, 100.0f, 60.0f);
        system.SetFlag(FastParticleSystem::FLAG_WIND_EMITTER_FADE, true);
        system.emitterFadeBaseValue = half::FromFloat(0.5f);
        testWind.currentWindStrength = strengths[i];
        system.Update(1.0f);
        EXPECT_EQ(system.CountLiveParticles(), expected[i]) << strengths[i];
    }
}

TEST_F(FastParticleSystemTest, TheColourTableGrowsWithTheLongestLifetime)
{
    struct Case
    {
        float maxLife;
        unsigned entries;
    };
    // A negative maximum is no longer taken as a huge unsigned count.
    const Case cases[] = {{0.0f, 2}, {2.5f, 40}, {6.0f, 96}, {50.0f, 96}, {-3.0f, 2}, {0.05f, 2}};
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 4, c.maxLife, 0.0f);
        EXPECT_EQ(system.GetNumColorTabEntries(), c.entries) << c.maxLife;
    }
    // A system that was never set up gets no table from this call, so GetColorTab may return null
    // and its users have to allow for that.
    FastParticleSystem empty;
    Color colors[4];
    empty.CreateColorTable(colors, 0.1f, 0.1f);
    EXPECT_EQ(empty.GetColorTab(), nullptr);
}

// Channel by channel within 1: the table truncates 255 times the blend.
::testing::AssertionResult NearWord(uint32_t actual, uint32_t expected)
{
    // Goes through the word a byte at a time. The channels are held as signed ints, so the
    // difference can be taken either way round without wrapping.
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > 1 || e - a > 1)
            return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(FastParticleSystemTest, ANewbornShowsTheFirstColourAndADyingOneTheLast)
{
    FastParticleSystem system;
    Build(system, 4, 1.0f, 0.0f);
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    // Colours are packed with red in the highest byte, then green and blue, and alpha in the
    // lowest, so opaque red is FF 00 00 FF.
    EXPECT_TRUE(NearWord(system.GetParticleColor(*p), 0xFF0000FFu)); // "Color 1"
    // With 0.01 of a second left the lookup lands on entry 0. The index follows the time
    // remaining, so the table runs from death at the front to birth at the back.
    system.Update(0.99f);
    EXPECT_TRUE(NearWord(system.GetParticleColor(*p), 0xFFFFFF7Fu)); // "Color 4"
    // A timer set past the lifetime stays within the table.
    p->timer = 50.0f;
    EXPECT_TRUE(NearWord(system.GetParticleColor(*p), 0xFF0000FFu));
}

TEST_F(FastParticleSystemTest, TheColourTableBlendsThroughTheFourColoursAtTheFadeFactors)
{
    // 16 x 0.6875 = 11 entries, a tenth of the life apart, newest last.
    FastParticleSystem system;
    system.numParticles = 4;
    system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(0.6875f));
    Color colors[4] = {Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 0.5f),
                       Color(0.0f, 0.0f, 1.0f, 0.0f), Color(1.0f, 1.0f, 1.0f, 1.0f)};
    // The first blend covers the first 0.25 of the life, the last blend the final 0.35, and the
    // middle one the 0.4 between them. Entry i stands at age (10 - i) / 10, so entry 8 is at 0.2,
    // and 0.2 / 0.25 is the 0.8 named below.
    system.CreateColorTable(colors, 0.25f, 0.35f);
    ASSERT_EQ(system.GetNumColorTabEntries(), 11u);
    const uint32_t* table = system.GetColorTab();
    EXPECT_TRUE(NearWord(table[10], 0xFF0000FFu)); // birth: "Color 1"
    EXPECT_TRUE(NearWord(table[8], 0x33CC0099u));  // 0.8 of the way from 1 to 2
    EXPECT_TRUE(NearWord(table[5], 0x005F9F2Fu));  // (0.5 - 0.25) / 0.4 from 2 to 3
    EXPECT_TRUE(NearWord(table[2], 0x6D6DFF6Du));  // (0.8 - 0.65) / 0.35 from 3 to 4
    EXPECT_TRUE(NearWord(table[0], 0xFFFFFFFFu));  // death: "Color 4"

    // Without fades the table blends "Color 2" into "Color 3" over the
    // whole life, and "Color 3" shows at death.
    system.CreateColorTable(colors, 0.0f, 0.0f);
    table = system.GetColorTab();
    EXPECT_TRUE(NearWord(table[3], 0x004CB226u)); // 0.7 of the way
    EXPECT_TRUE(NearWord(table[0], 0x0000FF00u));
}

TEST_F(FastParticleSystemTest, ColourChannelsAreClampedInsteadOfSpillingIntoTheirNeighbours)
{
    // 2.0 is held at 1 and -1.0 at 0 before scaling. Without that, 2.0 * 255 = 510 would not fit
    // into a byte. The 0.5 becomes 127.5 and is cut to 7F.
    EXPECT_EQ(FastParticleSystem::PackColor(Color(2.0f, -1.0f, 0.5f, 1.0f)), 0xFF007FFFu);
    EXPECT_EQ(FastParticleSystem::PackColor(Color(1.5f, 1.5f, 1.5f, -0.5f)), 0xFFFFFF00u);
}

TEST_F(FastParticleSystemTest, BlendFileCodes)
{
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(4), RenderStates::BLEND_SOURCECOLOR);
    // Codes 2 and 4 both stand for the source colour, and writing uses 2. A file with a 4
    // therefore changes when it is saved, although the blend stays the same.
    EXPECT_EQ(FastParticleSystem::BlendToFileCode(FastParticleSystem::BlendFromFileCode(4)), 2);
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(5), RenderStates::BLEND_INVSOURCECOLOR);
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(11), RenderStates::BLEND_ONE);
    // Codes outside the known ones, negative ones included, fall back to BLEND_ONE instead of
    // failing.
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(-1), RenderStates::BLEND_ONE);
    // Code 4 is left out because it does not come back as itself; the codes listed here survive a
    // round trip.
    for (int code : {0, 1, 2, 3, 6, 7, 8, 9})
        EXPECT_EQ(FastParticleSystem::BlendToFileCode(FastParticleSystem::BlendFromFileCode(code)), code);
    // A blend state without a file code is written as -1.
    EXPECT_EQ(FastParticleSystem::BlendToFileCode(42), -1);
}

// Writes the system under the same key that ReadText asks for; the two have to agree. The inner
// block destroys the writer before the text is taken.
std::string WriteText(FastParticleSystem& system)
{
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        writer.Update("particle system", &system);
    }
    return file.text;
}

void ReadText(FastParticleSystem& system, const std::string& text)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    reader.Update("particle system", &system);
}

// Changes the first occurrence only, and fails the test when the text is missing, so that an edit
// that hits nothing is not mistaken for a passing case.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(FastParticleSystemTest, ReadingBuildsThePoolTableAndBlendsFromTheKeys)
{
    FastParticleSystem source;
    Build(source, 12, 2.5f, 40.0f);
    const std::string text = WriteText(source);
    FastParticleSystem read;
    const std::string red = "\"Color 1\" 1.000000 0.000000 0.000000 1.000000";
    // Build's red went into the colour table only, and the text still has the default white for
    // "Color 1". The red therefore has to be put into the text to show that colours are read.
    ReadText(read, Replace(Replace(text, "\"Blend Src\" 6", "\"Blend Src\" 4"),
                           "\"Color 1\" 1.000000 1.000000 1.000000 1.000000", red));
    EXPECT_TRUE(read.HasPool());
    EXPECT_EQ(read.GetNumParticles(), 12u);
    // The table is rebuilt by the read itself: 2.5 seconds * 16 = 40 entries.
    EXPECT_EQ(read.GetNumColorTabEntries(), 40u);
    EXPECT_EQ(read.emitterSpeed, 40.0f);
    EXPECT_EQ(read.blendSrc, RenderStates::BLEND_SOURCECOLOR);
    // The code 4 put into the text is written back as 2, the code preferred for the same blend.
    EXPECT_NE(WriteText(read).find("\"Blend Src\" 2"), std::string::npos);
    // The look written is the look read.
    ASSERT_NE(read.GetPresetInfo(), nullptr);
    EXPECT_EQ(read.GetPresetInfo()->colors[0], Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(WriteText(read).find(red), std::string::npos);
}

TEST_F(FastParticleSystemTest, TheKeysAreWrittenInTheirFileOrder)
{
    FastParticleSystem source;
    Build(source, 12, 1.0f, 40.0f);
    const std::string text = WriteText(source);
    const char* keys[] = {
        "\"autoGenerateParticles\"",
        "\"Use Wind for Alpha fade\"",
        "\"Use wind for Emitter fade\"",
        "\"Use Wind for Speed and Emitter fade\"",
        "\"Base value for emitter fade\"",
        "\"But use only Wind Strength\"",
        "\"But use only Wind direction\"",
        "\"Use Fog\"",
        "\"Wind max Y variance\"",
        "\"numParticles\"",
        "\"emitter\"",
        "\"PositionEmitter LifeTime\"",
        "\"Particle orientation\"",
        "\"position\"",
        "\"velocity\"",
        "\"angle\"",
        "\"deltaAngle\"",
        "\"size\"",
        "\"deltaSize\"",
        "\"lifeTime\"",
        "\"gravity\"",
        "\"fadeInTimeFactor\"",
        "\"fadeOutTimeFactor\"",
        "\"Color 1\"",
        "\"Color 2\"",
        "\"Color 3\"",
        "\"Color 4\"",
        "[Billboard]",
        "\"texture\"",
        "\"Blend Src\"",
        "\"Blend Dest\"",
        "\"Z Write\"",
        "\"Z Test\"",
    };
    size_t at = 0;
    for (const char* key : keys)
    {
        // Each search starts just past the previous hit, so a key that comes too early in the text
        // is not found and the test names it. The quotes are part of the key, which keeps "size"
        // from matching inside "deltaSize".
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " after offset " << at << "\n" << text;
        at = found + 1;
    }
}

TEST_F(FastParticleSystemTest, EachFlagKeyReadsIntoItsOwnFlag)
{
    FastParticleSystem source;
    Build(source, 12, 1.0f, 40.0f);
    const std::string text = WriteText(source);
    struct Case
    {
        const char* key;
        unsigned flag;
    };
    const Case cases[] = {
        {"autoGenerateParticles", FastParticleSystem::FLAG_AUTO_GENERATE},
        {"Use Wind for Alpha fade", FastParticleSystem::FLAG_WIND_ALPHA},
        {"Use wind for Emitter fade", FastParticleSystem::FLAG_WIND_EMITTER_FADE},
        {"Use Wind for Speed and Emitter fade", FastParticleSystem::FLAG_WIND_SPEED},
        {"But use only Wind Strength", FastParticleSystem::FLAG_WIND_STRENGTH_ONLY},
        {"But use only Wind direction", FastParticleSystem::FLAG_WIND_DIRECTION_ONLY},
        {"Use Fog", FastParticleSystem::FLAG_FOG},
        {"Z Write", FastParticleSystem::FLAG_Z_WRITE},
        {"Z Test", FastParticleSystem::FLAG_Z_TEST},
    };
    const unsigned defaults = FastParticleSystem::FLAG_Z_TEST | FastParticleSystem::FLAG_AUTO_GENERATE;
    // The cases flip each flag away from its default, so the defaults have to be known exactly
    // before the loop begins.
    ASSERT_EQ(source.boolFlags, defaults);
    for (const Case& c : cases)
    {
        const bool on = (defaults & c.flag) != 0;
        const std::string key = std::string("\"") + c.key + "\" ";
        FastParticleSystem read;
        // A flag that is on by default is written as 1 and turned to 0 here, and the other way
        // round. Only that one line of the text changes.
        ReadText(read, Replace(text, key + (on ? "1" : "0"), key + (on ? "0" : "1")));
        // The exclusive or expects this one bit to differ and the rest to stay, so a key wired to
        // a neighbouring flag fails twice over: its own bit is unchanged and another one is not.
        EXPECT_EQ(read.boolFlags, defaults ^ c.flag) << c.key;
        // Written back under the same key.
        EXPECT_NE(WriteText(read).find(key + (on ? "0" : "1")), std::string::npos) << c.key;
    }
}

TEST_F(FastParticleSystemTest, EachValueKeyReadsIntoItsOwnMember)
{
    FastParticleSystem source;
    Build(source, 12, 1.0f, 40.0f);
    std::string text = WriteText(source);
    // The values for the half-precision members, 0.375, 1.5 and 2.25, are sums of a few powers of
    // two. They survive the conversion exactly, so they can be compared without a tolerance.
    text = Replace(text, "\"Base value for emitter fade\" 0.000000", "\"Base value for emitter fade\" 0.375");
    text = Replace(text, "\"Wind max Y variance\" 0.000000", "\"Wind max Y variance\" 1.5");
    text = Replace(text, "\"PositionEmitter LifeTime\" 0.000000", "\"PositionEmitter LifeTime\" 2.25");
    text = Replace(text, "\"Particle orientation\" 0", "\"Particle orientation\" 11");
    text = Replace(text, "\"emitter\" 40.000000", "\"emitter\" 33.5");
    text = Replace(text, "\"gravity\" 0.000000 0.000000 0.000000", "\"gravity\" 1.5 -2.5 3.5");
    text = Replace(text, "\"Blend Dest\" 7", "\"Blend Dest\" 9");
    text = Replace(text, "\"fadeInTimeFactor\" 0.100000", "\"fadeInTimeFactor\" 0.125");
    text = Replace(text, "\"fadeOutTimeFactor\" 0.100000", "\"fadeOutTimeFactor\" 0.625");
    text = Replace(text, "\"Color 2\" 0.000000 0.000000 0.000000 1.000000", "\"Color 2\" 0.25 0.5 0.75 1");
    text =
        Replace(text, "\"Color 3\" 0.000000 0.000000 0.000000 1.000000", "\"Color 3\" 0.5 0.25 0.125 0.75");
    text =
        Replace(text, "\"Color 4\" 0.000000 0.000000 0.000000 1.000000", "\"Color 4\" 0.125 0.75 0.5 0.25");
    FastParticleSystem read;
    ReadText(read, text);
    EXPECT_EQ(read.emitterFadeBaseValue.ToFloat(), 0.375f);
    EXPECT_EQ(read.windMaxYVariance.ToFloat(), 1.5f);
    EXPECT_EQ(read.positionEmitterLifeTime.ToFloat(), 2.25f);
    // The file value 11 is 8 + 3, and only the lower part, 3, is kept. Larger numbers in a file do
    // not fail; they lose their upper bits.
    EXPECT_EQ(read.particleOrientation, 3u);
    EXPECT_EQ(read.emitterSpeed, 33.5f);
    EXPECT_EQ(read.gravity, Vector3(1.5f, -2.5f, 3.5f));
    EXPECT_EQ(read.blendSrc, RenderStates::BLEND_SOURCEALPHA);
    EXPECT_EQ(read.blendDest, RenderStates::BLEND_INVDESTINATIONALPHA);
    ASSERT_NE(read.GetPresetInfo(), nullptr);
    const FastParticleSystem::AdditionalPresetInfo& look = *read.GetPresetInfo();
    EXPECT_EQ(look.fadeInTimeFactor, 0.125f);
    EXPECT_EQ(look.fadeOutTimeFactor, 0.625f);
    EXPECT_EQ(look.colors[0], Color::WHITE);
    EXPECT_EQ(look.colors[1], Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(look.colors[2], Color(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(look.colors[3], Color(0.125f, 0.75f, 0.5f, 0.25f));
    // The table is built from the colours read: a newborn shows "Color 1",
    // one about to die "Color 4".
    ASSERT_EQ(read.GetNumColorTabEntries(), 16u);
    EXPECT_TRUE(NearWord(read.GetColorTab()[15], 0xFFFFFFFFu));
    EXPECT_TRUE(NearWord(read.GetColorTab()[0], 0x1FBF7F3Fu));
    // A fifth of the life gone: 0.3 of the way from "Color 2" to "Color 3".
    EXPECT_TRUE(NearWord(read.GetColorTab()[12], 0x526C8FEBu));
}

TEST_F(FastParticleSystemTest, ReadingTurnsTheQuadsToFaceAlongAVelocitySample)
{
    struct Case
    {
        Vector3 velocity;
        Vector3 right, up, look;
    };
    // The look vector is the velocity scaled to length 1: (3, 0, 4) / 5 = (0.6, 0, 0.8). The right
    // vector is look cross up, (-0.8, 0, 0.6). For a vertical velocity, up along Y would be
    // parallel to look and the cross product would vanish, so another reference is needed.
    const Case cases[] = {
        {Vector3(3.0f, 0.0f, 4.0f), Vector3(-0.8f, 0.0f, 0.6f), Vector3(0.0f, 1.0f, 0.0f),
         Vector3(0.6f, 0.0f, 0.8f)},
        // Almost straight up: the X axis is the reference instead.
        {Vector3(0.0f, 4.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), Vector3(1.0f, 0.0f, 0.0f),
         Vector3(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        FastParticleSystem source;
        // The velocity emitter is a point emitter, so the sample taken while reading is exactly
        // this vector.
        Build(source, 4, 1.0f, 10.0f, c.velocity);
        FastParticleSystem read;
        ReadText(read, WriteText(source));
        EXPECT_TRUE(NearVector(read.viewRotation.GetRightVector(), c.right)) << c.velocity.y;
        EXPECT_TRUE(NearVector(read.viewRotation.GetUpVector(), c.up)) << c.velocity.y;
        EXPECT_TRUE(NearVector(read.viewRotation.GetLookVector(), c.look)) << c.velocity.y;
    }
}

TEST_F(FastParticleSystemTest, RefreshCopiesTheSettingsButNotTheDrawTimeState)
{
    const StillParent parent(Vector3(1.0f, 2.0f, 3.0f), Quaternion::IDENTITY);
    FastParticleSystem source;
    Build(source, 6, 2.5f, 40.0f, Vector3(0.0f, 3.0f, 0.0f));
    source.position = Vector3(4.0f, 5.0f, 6.0f);
    source.gravity = Vector3(-1.0f, -2.0f, -3.0f);
    source.particleOrientation = 5;
    source.parent = &parent;
    source.emitterTime = 0.625f;
    source.positionEmitterLifeTime = half::FromFloat(1.75f);
    source.blendSrc = RenderStates::BLEND_ONE;
    source.blendDest = RenderStates::BLEND_DESTINATIONALPHA;
    source.boolFlags = FastParticleSystem::FLAG_FOG | FastParticleSystem::FLAG_Z_WRITE;
    source.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(0.875f));
    source.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(7.0f, 8.0f, 9.0f)));
    source.windMaxYVariance = half::FromFloat(3.0f);
    source.alphaMultiplier = half::FromFloat(0.5f);
    // Two particles are emitted in the source so that its active count is not zero when the target
    // is refreshed.
    source.EmitParticles(2, nullptr);

    FastParticleSystem target;
    Build(target, 6, 1.0f, 10.0f);
    // These members get values that differ from the source's, so the checks at the end can tell
    // whether the refresh left them alone.
    target.windMaxYVariance = half::FromFloat(0.25f);
    target.emitterFadeBaseValue = half::FromFloat(0.125f);
    target.alphaMultiplier = half::FromFloat(0.75f);
    target.GetFader().SetFade(0.375f);
    target.Refresh(&source);
    EXPECT_EQ(target.position, source.position);
    EXPECT_EQ(target.gravity, source.gravity);
    EXPECT_EQ(target.particleOrientation, 5u);
    EXPECT_EQ(target.parent, &parent);
    // The active count is copied as a number, but the particles are not: the target's own pool is
    // still empty, as the last check shows. Right after a refresh the two counts can therefore
    // differ.
    EXPECT_EQ(target.GetActiveParticles(), 2u);
    EXPECT_EQ(target.emitterTime, 0.625f);
    EXPECT_EQ(target.emitterSpeed, 40.0f);
    EXPECT_EQ(target.positionEmitterLifeTime.ToFloat(), 1.75f);
    EXPECT_EQ(target.blendSrc, RenderStates::BLEND_ONE);
    EXPECT_EQ(target.blendDest, RenderStates::BLEND_DESTINATIONALPHA);
    EXPECT_EQ(target.boolFlags, FastParticleSystem::FLAG_FOG | FastParticleSystem::FLAG_Z_WRITE);
    EXPECT_EQ(target.sizeEmitter->Create(), 0.875f);
    EXPECT_EQ(target.lifeTimeEmitter->Create(), 2.5f);
    EXPECT_TRUE(NearVector(target.positionEmitter.Create(0), Vector3(7.0f, 8.0f, 9.0f)));
    EXPECT_TRUE(NearVector(target.velocityEmitter.Create(0), Vector3(0.0f, 3.0f, 0.0f)));
    // Left alone.
    EXPECT_EQ(target.windMaxYVariance.ToFloat(), 0.25f);
    EXPECT_EQ(target.emitterFadeBaseValue.ToFloat(), 0.125f);
    EXPECT_EQ(target.alphaMultiplier.ToFloat(), 0.75f);
    EXPECT_EQ(target.GetFader().GetValue(), 0.375f);
    EXPECT_EQ(target.CountLiveParticles(), 0u);
}

TEST_F(FastParticleSystemTest, ResetRebuildsTheLookOfThePresetUsed)
{
    FastParticleSystem preset;
    preset.numParticles = 4;
    preset.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(0.6875f));
    // The preset is filled in by hand and never created, so its look exists only in presetInfo and
    // the table has to be built from there.
    preset.presetInfo = new FastParticleSystem::AdditionalPresetInfo();
    preset.presetInfo->colors[0] = Color(1.0f, 0.0f, 0.0f, 1.0f);
    preset.presetInfo->colors[1] = Color(0.0f, 1.0f, 0.0f, 0.5f);
    preset.presetInfo->colors[2] = Color(0.0f, 0.0f, 1.0f, 0.0f);
    preset.presetInfo->colors[3] = Color(1.0f, 1.0f, 1.0f, 1.0f);
    preset.presetInfo->fadeInTimeFactor = 0.25f;
    preset.presetInfo->fadeOutTimeFactor = 0.35f;
    std::unique_ptr<FastParticleSystem> user(preset.Clone());
    user->usedPreset = &preset;
    // The user gets a look of its own with default colours. Reset has to drop it and take the look
    // of usedPreset, or the table below would show the defaults.
    user->presetInfo = new FastParticleSystem::AdditionalPresetInfo();
    user->Reset();
    EXPECT_EQ(user->GetPresetInfo(), nullptr);
    EXPECT_TRUE(user->HasPool());
    // The same life, colours and fade factors as in the blend test, so 0.6875 * 16 = 11 entries
    // and the same four sample values are expected.
    ASSERT_EQ(user->GetNumColorTabEntries(), 11u);
    EXPECT_TRUE(NearWord(user->GetColorTab()[10], 0xFF0000FFu));
    EXPECT_TRUE(NearWord(user->GetColorTab()[8], 0x33CC0099u));
    EXPECT_TRUE(NearWord(user->GetColorTab()[5], 0x005F9F2Fu));
    EXPECT_TRUE(NearWord(user->GetColorTab()[2], 0x6D6DFF6Du));
}

TEST_F(FastParticleSystemTest, APoolAboveTheLimitIsRefusedNamingTheSystem)
{
    FastParticleSystem source;
    Build(source, 12, 1.0f, 40.0f);
    const std::string text = WriteText(source);
    ScopedReportCapture reports;
    FastParticleSystem read;
    // The name has to be set before the read, since the refusal is reported while reading and uses
    // it.
    read.SetName("Effects|Huge");
    ReadText(read, Replace(text, "\"numParticles\" 12", "\"numParticles\" 536870911"));
    EXPECT_FALSE(read.HasPool());
    // A refused size is put back to 0, so the count agrees with the missing pool, and the Update
    // below finds nothing to emit into.
    EXPECT_EQ(read.GetNumParticles(), 0u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Effects|Huge"));
    read.Update(1.0f);
    EXPECT_EQ(read.CountLiveParticles(), 0u);

    // The largest pool allowed is built.
    FastParticleSystem largest;
    ReadText(largest, Replace(text, "\"numParticles\" 12", "\"numParticles\" 65536"));
    EXPECT_TRUE(largest.HasPool());
    EXPECT_EQ(largest.GetNumParticles(), 65536u);
    FastParticleSystem beyond;
    // 65536 is the last size accepted, so one more is enough to be refused.
    ReadText(beyond, Replace(text, "\"numParticles\" 12", "\"numParticles\" 65537"));
    EXPECT_FALSE(beyond.HasPool());
}

TEST_F(FastParticleSystemTest, AClonesPoolIsFreeAndItsTableACopy)
{
    FastParticleSystem source;
    Build(source, 6, 2.5f, 40.0f);
    // Three particles are alive in the source, yet the clone starts with none: its pool has the
    // same size and all of it is free.
    source.EmitParticles(3, nullptr);
    std::unique_ptr<FastParticleSystem> clone(source.Clone());
    EXPECT_EQ(clone->GetNumParticles(), 6u);
    EXPECT_EQ(clone->CountLiveParticles(), 0u);
    ASSERT_EQ(clone->GetNumColorTabEntries(), 40u);
    // The tables have the same contents at different addresses, so each system can rebuild or free
    // its own without touching the other's.
    EXPECT_NE(clone->GetColorTab(), source.GetColorTab());
    EXPECT_EQ(std::vector<uint32_t>(clone->GetColorTab(), clone->GetColorTab() + 40),
              std::vector<uint32_t>(source.GetColorTab(), source.GetColorTab() + 40));
    // Ten passes meet six free particles. Emission stops when the list runs out and still returns
    // the last particle made, so a non-null result does not mean that the full number was emitted.
    EXPECT_EQ(clone->EmitParticles(10, nullptr) != nullptr, true);
    EXPECT_EQ(clone->CountLiveParticles(), 6u);
}

} // namespace
