// The wind element: private clones of its wind-blow effect emitting from its
// box, turned with it, switched by the enabled flag; none for "Wind Effect"
// 4 or when always on (a re-read drops or makes them), and an always-on
// element never updates clones. The point-cloud sampler is a box.
#include "Game/GameElements/PointCloudSampler.h"
#include "Game/GameElements/WindElement.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GenericFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using WindFx = MultiParticleSystemEffects;

// The wind element is tested through its settings: a helper writes them out as level text, changes
// the effect number in that text and reads it into the element, which then makes or drops its
// clones. The tests look at the clones' emitter boxes, flags and active state. The clones are
// copied from the shared effects that the fixture sets up, so a test that wants known box sizes
// has to change those effects before it reads the settings.
class WindElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cast may already exist from elsewhere in the same process. Only one made here is
        // destroyed in TearDown, which is what ownCast remembers.
        if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
        {
            CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
            ownCast = true;
        }
        WindFx::Instance().Init();
        // The big gust emits from a box.
        FastParticleSystem* big = WindFx::Instance().GetParticleSystem(WindFx::EFFECT_WINDBLOW_BIG, 0)->GetParticleSystem();
        // The height 0.7 differs from the other two sizes, so a test can tell a height that was
        // kept from one that was replaced.
        big->positionEmitter.Set(new BoxEmitter(Vector3::ZERO, Vector3(0.5f, 0.7f, 0.5f)));
    }
    void TearDown() override
    {
        // The effects go before the cast, the reverse of the order in which SetUp made them.
        WindFx::Instance().Exit();
        if (ownCast)
            CastManager::Instance().DestroyCast(String("Effects"));
    }

    // Reads the element's settings back after changing them (a re-read).
    static void Reread(WindElement& element, int effect, bool alwaysOn, const Vector3& width)
    {
        // A second element serves as the source, so the one under test gets its values only by
        // reading, never by a direct write.
        WindElement source;
        source.isWindAlwaysOn = alwaysOn;
        source.windEmitterSize = width;
        source.SetPosition(Vector3(1, 2, 3));
        SerializationTest::StringFile file;
        {
            // The writer has its own block and is gone before the text is changed.
            AsciiSerializer writer(&file, true);
            source.Serialize(&writer, "Wind");
        }
        // Any number as the effect, also one beyond the table.
        const std::string key = "\"Wind Effect\" ";
        const size_t at = file.text.find(key);
        // Only the value is replaced, from behind the key to the end of its line. With 9 as the
        // effect the line becomes "Wind Effect" 9, a number the element's own enum has no name
        // for.
        const size_t end = file.text.find('\n', at);
        file.text.replace(at + key.size(), end - at - key.size(), std::to_string(effect));
        // A new file over the changed text lets the reader start at its beginning.
        SerializationTest::StringFile readFrom(file.text);
        AsciiSerializer reader(&readFrom, false);
        element.Serialize(&reader, "Wind");
    }

    bool ownCast = false;
};

TEST_F(WindElementTest, ClonesEmitFromTheElementsBoxTurnedWithItAndStartSwitchedOff)
{
    WindElement wind;
    // The clone's box takes half the width: 6 gives 3 for x and for z. The element's own z of 2
    // would give 1, and its y of 1 would give 0.5, so each wrong source shows.
    Reread(wind, WindElement::WIND_BIG, false, Vector3(6, 1, 2));
    ASSERT_EQ(wind.GetClones().size(), 1u);
    GeParticleSystem* clone = wind.GetClones()[0];
    FastParticleSystem* system = clone->GetParticleSystem();
    EXPECT_EQ(system->parent, &wind);
    EXPECT_TRUE(system->HasFlag(FastParticleSystem::FLAG_ROTATE_POSITION));
    EXPECT_TRUE(system->HasFlag(FastParticleSystem::FLAG_ROTATE_VELOCITY));
    // Visible and active are two things: the clone is visible from the start but stays inactive
    // until the effects are enabled.
    EXPECT_TRUE(clone->IsVisible());
    const auto* box = dynamic_cast<const BoxEmitter*>(system->positionEmitter.Get(0));
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->size.x, 3.0f);
    EXPECT_FLOAT_EQ(box->size.y, 0.7f) << "y is kept";
    EXPECT_FLOAT_EQ(box->size.z, 3.0f) << "z follows the width too";
    // The position comes from the text that was read, which shows that the whole element was read
    // and not just the effect.
    EXPECT_FLOAT_EQ(wind.GetPosition().x, 1.0f);

    wind.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    EXPECT_FALSE(clone->IsActive());
    wind.EnableWindEffects(true);
    EXPECT_TRUE(clone->IsActive());
    // Reset switches the clones off and clears the flag too, so a later update has no reason to
    // start them again.
    wind.Reset();
    EXPECT_FALSE(clone->IsActive());
    EXPECT_FALSE(wind.areWindblowEffectsEnabled);
}

// Each effect number clones its own wind-blow effect: the clone's box keeps
// the height of its source's.
TEST_F(WindElementTest, EachEffectNumberClonesItsOwnEffect)
{
    const WindFx::Effects effects[] = {WindFx::EFFECT_WINDBLOW_BIG, WindFx::EFFECT_WINDBLOW_V1,
                                       WindFx::EFFECT_WINDBLOW_V2, WindFx::EFFECT_WINDBLOW_V3};
    // The four sources get the heights 0.1 to 0.4 before any clone is made, so the height of a
    // clone names the effect it came from.
    for (int i = 0; i < 4; ++i)
        WindFx::Instance().GetParticleSystem(effects[i], 0)->GetParticleSystem()->positionEmitter.Set(
            new BoxEmitter(Vector3::ZERO, Vector3(0.5f, 0.1f * static_cast<float>(i + 1), 0.5f)));
    for (int i = 0; i < 4; ++i)
    {
        WindElement wind;
        Reread(wind, i, false, Vector3(2, 2, 2));
        ASSERT_FALSE(wind.GetClones().empty()) << i;
        const auto* box =
            dynamic_cast<const BoxEmitter*>(wind.GetClones()[0]->GetParticleSystem()->positionEmitter.Get(0));
        ASSERT_NE(box, nullptr) << i;
        EXPECT_FLOAT_EQ(box->size.y, 0.1f * static_cast<float>(i + 1)) << i;
    }
}

TEST_F(WindElementTest, NoEffectAndValuesBeyondTheTableMakeNoClones)
{
    // The count is the first number past the table, and -2 lies below it: both ends have to be
    // checked before the number is used as an index.
    for (int effect : {int(WindElement::NO_EFFECT), int(WindElement::EFFECT_TYPE_COUNT), 9, -2})
    {
        WindElement wind;
        Reread(wind, effect, false, Vector3(2, 2, 2));
        EXPECT_TRUE(wind.GetClones().empty()) << effect;
        // Always on is set directly, without a re-read, so drawing and updating run on an empty
        // list of clones.
        wind.isWindAlwaysOn = true;
        wind.Render(); // nothing to draw
        wind.Update(0.1f);
    }
}

TEST_F(WindElementTest, AlwaysOnSetByAReReadDropsTheClonesAndClearedMakesThem)
{
    WindElement wind;
    Reread(wind, WindElement::WIND_V2, false, Vector3(2, 2, 2));
    EXPECT_EQ(wind.GetClones().size(), 2u);
    // Only the flag differs from the read before, so the flag alone drops both clones.
    Reread(wind, WindElement::WIND_V2, true, Vector3(2, 2, 2));
    EXPECT_TRUE(wind.GetClones().empty());
    Reread(wind, WindElement::WIND_V3, false, Vector3(2, 2, 2));
    EXPECT_EQ(wind.GetClones().size(), 2u);
    // There is no always-on read in between: clones that were added instead of replaced would make
    // three.
    Reread(wind, WindElement::WIND_V1, false, Vector3(2, 2, 2));
    EXPECT_EQ(wind.GetClones().size(), 1u) << "a new effect replaces the old clones";
}

TEST_F(WindElementTest, AnAlwaysOnElementNeverUpdatesClones)
{
    WindElement wind;
    Reread(wind, WindElement::WIND_BIG, false, Vector3(2, 2, 2));
    wind.EnableWindEffects(true);
    FastParticleSystem* system = wind.GetClones()[0]->GetParticleSystem();
    // The flag is cleared by hand as a marker. An update that reaches the active clone sets it
    // again, so it tells whether the clone was updated.
    system->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    // Set on the field and not by a re-read, so the clone still exists and could be updated by
    // mistake.
    wind.isWindAlwaysOn = true;
    wind.Update(0.1f);
    EXPECT_FALSE(system->HasFlag(FastParticleSystem::FLAG_AUTO_GENERATE));
    wind.isWindAlwaysOn = false;
    wind.Update(0.1f);
    EXPECT_TRUE(system->HasFlag(FastParticleSystem::FLAG_AUTO_GENERATE)) << "an active clone emits";
}

TEST_F(WindElementTest, TheScaleIsTheEmitterBoxAndBothClassesAreMadeByName)
{
    WindElement wind;
    wind.SetScale(Vector3(4, 5, 6));
    EXPECT_FLOAT_EQ(wind.GetScale().y, 5.0f);
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("WindElement", true));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), "WindElement");
    std::unique_ptr<GameElement> sampler(GenericFactory<GameElement>::Instance()->Create("PointCloudSampler", true));
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(static_cast<PointCloudSampler*>(sampler.get())->GetAllowedTypes(), 1) << "a box only";
}

} // namespace
