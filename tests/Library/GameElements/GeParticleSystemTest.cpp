/*
 * Checks how a particle element loads, writes, clones, saves and updates itself together with the
 * FastParticleSystem it holds. Most tests build settings text in memory with Text, change single
 * keys with SetKey, load the result with Read and compare the element and its system with the
 * numbers that went in. Write turns an element back into text, for members that are checked
 * through their written key. The fixture sets the static hooks before a test and clears them
 * afterwards together with the preset cast, because both live outside the test object.
 */
#include "Library/GameElements/GeParticleSystem.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Library/GameElements/ParticleHooks.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using SerializationTest::StringFile;


class GeParticleSystemTest : public ::testing::Test
{
protected:
    // Install also empties the queue and zeroes the answers the hooks give, so nothing a former
    // test set carries over.
    void SetUp() override
    {
        ParticleHooks::Install();
    }
    void TearDown() override
    {
        // The hooks are static members and the cast belongs to the CastManager singleton, so both
        // would outlive the fixture. Destroying the cast here, and not in the test that creates
        // it, covers the case where an ASSERT leaves that test early. The call runs after the
        // other tests too, when there is no such cast.
        ParticleHooks::Remove();
        CastManager::Instance().DestroyCast(String("Particle Presets"));
    }

    // Settings text of an element whose system has the given pool and rate.
    static std::string Text(const char* usedPreset, unsigned pool, float rate, bool preset = false)
    {
        // A real element writes itself, so the text carries the keys the class itself produces and
        // follows when keys are added or renamed.
        GeParticleSystem source;
        source.isPreset = preset;
        source.usedPreset = usedPreset;
        FastParticleSystem* s = source.GetParticleSystem();
        s->numParticles = pool;
        s->emitterSpeed = rate;
        // The constant life time of 2.5 matters to two tests: it gives the 40 colour table entries
        // (16 x 2.5) of the preset test, and it keeps particles alive through the one second step
        // of the update test.
        s->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(2.5f));
        StringFile file;
        {
            // The inner scope ends the writer before the text is taken, so the copy is made from a
            // finished file.
            AsciiSerializer writer(&file, true);
            writer.Update("element", &source);
        }
        return file.text;
    }

    // Loads over whatever the element holds already, so a second call on the same element acts as
    // a reload. The section name has to be the one Text and Write use.
    static void Read(GeParticleSystem& element, const std::string& text)
    {
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        reader.Update("element", &element);
    }
};

// A preset name that nothing answers to must not cost the element its own data: the name is kept
// as read, and the system keeps its 7 particles and rate of 33 and still gets a pool.
TEST_F(GeParticleSystemTest, AnUnknownPresetKeepsTheElementsOwnSystemAndKeys)
{
    GeParticleSystem element;
    Read(element, Text("Nobody", 7, 33.0f));
    EXPECT_EQ(element.usedPreset, String("Nobody"));
    FastParticleSystem* s = element.GetParticleSystem();
    EXPECT_EQ(s->usedPreset, nullptr);
    EXPECT_TRUE(s->HasPool());
    EXPECT_EQ(s->GetNumParticles(), 7u);
    EXPECT_EQ(s->emitterSpeed, 33.0f);
    // The parent link is what lets the system take its position from the element.
    EXPECT_EQ(s->parent, &element);
    // "none" stands for no preset.
    GeParticleSystem plain;
    Read(plain, Text("", 3, 1.0f));
    EXPECT_TRUE(plain.usedPreset.IsEmpty());
}

TEST_F(GeParticleSystemTest, AKnownPresetIsClonedAndItsLookRebuilt)
{
    // The cast must carry the name that TearDown destroys. The using element finds the preset
    // through its member name, Spray.
    Cast* cast = CastManager::Instance().CreateCast(String("Particle Presets"), String("presets.txt"),
                                                    Cast::GROUP_PERSISTENT);
    ASSERT_NE(cast, nullptr);
    GeParticleSystem preset;
    // The preset's 9 particles and rate of 21 differ from the user's 2 and 5 below, so the checks
    // can tell whose settings won.
    Read(preset, Text("", 9, 21.0f, true));
    cast->AddMember(&preset, "Spray", false, false);
    ASSERT_TRUE(preset.GetParticleSystem()->HasFlag(FastParticleSystem::FLAG_PRESET));
    // A preset lends out its settings and has no particles of its own, so it gets no pool; the
    // element that uses it does.
    EXPECT_FALSE(preset.GetParticleSystem()->HasPool());

    GeParticleSystem user;
    Read(user, Text("Spray", 2, 5.0f));
    FastParticleSystem* s = user.GetParticleSystem();
    // The system refers to the preset's own system, not to a copy of it.
    EXPECT_EQ(s->usedPreset, preset.GetParticleSystem());
    // The flag must stay behind when the settings are cloned, or the user would count as a preset
    // itself.
    EXPECT_FALSE(s->HasFlag(FastParticleSystem::FLAG_PRESET));
    EXPECT_EQ(s->GetNumParticles(), 9u);
    EXPECT_EQ(s->emitterSpeed, 21.0f);
    EXPECT_TRUE(s->HasPool());
    // The look comes from the preset: 16 x 2.5 entries.
    EXPECT_EQ(s->GetNumColorTabEntries(), 40u);
    EXPECT_EQ(s->GetPresetInfo(), nullptr);
    // The preset is a local, while the cast lives on until TearDown, so it is taken out before it
    // goes away.
    cast->RemoveMember(&preset);
}

// The counterpart of Read, under the same section name. The bounding box is checked through this
// text, by its AABB keys.
std::string Write(GeParticleSystem& element)
{
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        writer.Update("element", &element);
    }
    return file.text;
}

// The value of the last line of that key, replaced.
std::string SetKey(std::string text, const std::string& key, const std::string& value)
{
    // The leading newline and the quotes make this match a whole key at the start of a line, so
    // "Position" does not hit "Bounding sphere position".
    const std::string start = "\n\"" + key + "\" ";
    const size_t at = text.rfind(start);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // the text goes back unchanged.
    EXPECT_NE(at, std::string::npos) << key << "\n" << text;
    if (at == std::string::npos)
        return text;
    // The match begins at the newline before the key, so the search for the line's end starts one
    // character later. For a newline followed by "Render Mode" 0, the match is 15 characters long
    // and the end lies at 16, which leaves exactly the one character 0 to replace.
    const size_t end = text.find('\n', at + 1);
    return text.replace(at + start.size(), end - at - start.size(), value);
}

// The components of a vector and the two box corners differ from one another, so a swapped
// component or corner shows up.
TEST_F(GeParticleSystemTest, EachElementKeyReadsIntoItsMemberAndTheSystemFollows)
{
    std::string text = Text("", 5, 12.0f);
    text = SetKey(text, "rotate with gameelement", "1");
    text = SetKey(text, "Position", "4 -5 6");
    // A unit quaternion, 0.36 + 0.64 = 1. It survives loading because "rotate with gameelement" is
    // set as well; without that the element reports the identity.
    text = SetKey(text, "Rotation", "0 0.6 0 0.8");
    text = SetKey(text, "Render Mode", "2");
    text = SetKey(text, "Use Sense Mode Alpha", "1");
    text = SetKey(text, "Bounding sphere radius", "3.5");
    text = SetKey(text, "Bounding sphere position", "1 2 3");
    text = SetKey(text, "AABB Min", "-1 -2 -3");
    text = SetKey(text, "AABB Max", "7 8 9");
    GeParticleSystem element;
    Read(element, text);
    EXPECT_TRUE(element.rotateWithGameElement);
    EXPECT_EQ(element.GetPosition(), Vector3(4.0f, -5.0f, 6.0f));
    EXPECT_EQ(element.GetRotation(), Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
    EXPECT_EQ(element.renderMode, GeParticleSystem::RENDER_AFTER_ENEMIES);
    EXPECT_TRUE(element.useSenseModeAlpha);
    const std::string written = Write(element);
    EXPECT_NE(written.find("\"AABB Min\" -1.000000 -2.000000 -3.000000"), std::string::npos) << written;
    EXPECT_NE(written.find("\"AABB Max\" 7.000000 8.000000 9.000000"), std::string::npos) << written;
    const FastParticleSystem* s = element.GetParticleSystem();
    // The one switch of the element turns on two flags of the system, for the position and for the
    // velocity.
    EXPECT_TRUE(s->HasFlag(FastParticleSystem::FLAG_ROTATE_POSITION));
    EXPECT_TRUE(s->HasFlag(FastParticleSystem::FLAG_ROTATE_VELOCITY));
    EXPECT_EQ(s->boundingSphere.radius, 3.5f);
    EXPECT_EQ(s->boundingSphere.position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(s->GetPosition(), Vector3(4.0f, -5.0f, 6.0f)) << "the element is its parent";
    EXPECT_EQ(s->position, Vector3(4.0f, -5.0f, 6.0f));

    // A render mode outside the three is the normal one.
    GeParticleSystem odd;
    // Modes 1 and 2 are the two later passes, so 3 is the first number past the range.
    Read(odd, SetKey(Text("", 5, 12.0f), "Render Mode", "3"));
    EXPECT_EQ(odd.renderMode, GeParticleSystem::RENDER_NORMAL);
    // Loading a valid mode into the same element shows that the fallback does not stick.
    Read(odd, SetKey(Text("", 5, 12.0f), "Render Mode", "1"));
    EXPECT_EQ(odd.renderMode, GeParticleSystem::RENDER_AFTER_DESATURATION);
}

TEST_F(GeParticleSystemTest, ANewElementIsTransparentAndCulledAndReadsTheElementKeysAndTheBinaryForm)
{
    const unsigned drawnAndCulled = GameElement::STATUS_TRANSPARENT | GameElement::STATUS_FLAG_100 |
                                    GameElement::STATUS_UPDATE_FRUSTUM_TEST;
    // The flags are tested one at a time so that a failure names the missing one.
    for (unsigned flag : {unsigned(GameElement::STATUS_TRANSPARENT), unsigned(GameElement::STATUS_FLAG_100),
                          unsigned(GameElement::STATUS_UPDATE_FRUSTUM_TEST)})
    {
        GeParticleSystem fresh;
        EXPECT_TRUE(fresh.HasStatus(flag)) << flag;
        EXPECT_TRUE(fresh.HasStartStatus(flag)) << flag;
        // The constructor that takes a ready-made system has to set the same flags as the default
        // one.
        GeParticleSystem wrapping(new FastParticleSystem());
        EXPECT_TRUE(wrapping.HasStatus(flag)) << flag;
    }
    // Pins the combined bits, 0x80000 + 0x100 + 0x10, so that a renumbered flag is noticed.
    EXPECT_EQ(drawnAndCulled, 0x80110u);

    GeParticleSystem element;
    // Both keys act on the start status. Enabled is checked as well, to show that clearing two
    // bits leaves a third alone.
    Read(element, SetKey(SetKey(Text("", 5, 12.0f), "Active", "0"), "Visible", "0"));
    EXPECT_FALSE(element.HasStartStatus(GameElement::STATUS_ACTIVE));
    EXPECT_FALSE(element.HasStartStatus(GameElement::STATUS_VISIBLE));
    EXPECT_TRUE(element.HasStartStatus(GameElement::STATUS_ENABLED));

    // The binary form carries the system behind its availability flag.
    GeParticleSystem source;
    Read(source, Text("", 6, 17.0f));
    // Without a buffer to read from, the writer gathers its own output. The bytes are then copied
    // out by pointer and length, so reading does not depend on the writer's memory.
    BinarySerializer writer(nullptr, true);
    writer.Update("element", &source);
    const std::vector<unsigned char> data(writer.GetWrittenData(),
                                          writer.GetWrittenData() + writer.GetWrittenLength());
    GeParticleSystem read;
    BinarySerializer reader(data.data(), static_cast<int>(data.size()));
    reader.Update("element", &read);
    EXPECT_EQ(read.GetParticleSystem()->GetNumParticles(), 6u);
    EXPECT_EQ(read.GetParticleSystem()->emitterSpeed, 17.0f);
    EXPECT_TRUE(read.GetParticleSystem()->HasPool());
}

TEST_F(GeParticleSystemTest, RemovingOneCloneFromTheListKeepsTheOthers)
{
    GeParticleSystem element;
    Read(element, Text("", 4, 10.0f));
    // Clone enters the new element in its source's list as a plain pointer, while the test owns
    // the clone itself.
    std::unique_ptr<GeParticleSystem> first(element.Clone());
    std::unique_ptr<GeParticleSystem> second(element.Clone());
    std::unique_ptr<GeParticleSystem> third(element.Clone());
    element.RemoveFromList(second.get());
    // The list keeps the order of cloning when one is taken from the middle.
    EXPECT_EQ(element.GetClones(), (std::vector<GeParticleSystem*>{first.get(), third.get()}));
    element.RemoveFromList(second.get()); // no longer there: nothing happens
    element.RemoveFromList(third.get());
    EXPECT_EQ(element.GetClones(), std::vector<GeParticleSystem*>{first.get()});
}

TEST_F(GeParticleSystemTest, AClonesElementTakesItsSourcesDrawingSettingsAndPlace)
{
    std::string text = Text("", 5, 12.0f);
    text = SetKey(text, "Render Mode", "1");
    text = SetKey(text, "Use Sense Mode Alpha", "1");
    text = SetKey(text, "Bounding sphere radius", "2.25");
    text = SetKey(text, "Bounding sphere position", "-4 5 -6");
    text = SetKey(text, "AABB Max", "7 8 9");
    GeParticleSystem element;
    Read(element, text);
    // Hidden after loading, so the clone can be hidden only if it copies the current status and
    // not the one from the text.
    element.SetVisible(false);
    std::unique_ptr<GeParticleSystem> clone(element.Clone());
    EXPECT_EQ(clone->renderMode, GeParticleSystem::RENDER_AFTER_DESATURATION);
    EXPECT_TRUE(clone->useSenseModeAlpha);
    EXPECT_FALSE(clone->IsVisible());
    EXPECT_EQ(clone->GetStatusFlags(), element.GetStatusFlags());
    EXPECT_NE(Write(*clone).find("\"AABB Max\" 7.000000 8.000000 9.000000"), std::string::npos);
    EXPECT_EQ(clone->GetParticleSystem()->boundingSphere.radius, 2.25f);
    EXPECT_EQ(clone->GetParticleSystem()->boundingSphere.position, Vector3(-4.0f, 5.0f, -6.0f));
    EXPECT_EQ(clone->GetParticleSystem()->emitterSpeed, 12.0f);
    element.RemoveFromList(clone.get());
}

TEST_F(GeParticleSystemTest, WithoutRotateWithGameElementTheRotationIsTheIdentity)
{
    GeParticleSystem element;
    const Quaternion turned(Vector3::Y_AXIS, 1.0f);
    // With the switch off, a rotation set by call is turned down just like one that comes from the
    // text.
    element.SetRotation(turned);
    EXPECT_EQ(element.GetRotation(), Quaternion::IDENTITY);
    std::string text = Text("", 2, 1.0f);
    Read(element, text);
    EXPECT_EQ(element.GetRotation(), Quaternion::IDENTITY);
    EXPECT_FALSE(element.GetParticleSystem()->HasFlag(FastParticleSystem::FLAG_ROTATE_POSITION));
    element.rotateWithGameElement = true;
    // Set anew after the switch goes on: the test makes no promise about a rotation given while it
    // was off.
    element.SetRotation(turned);
    EXPECT_EQ(element.GetRotation(), turned);
}

TEST_F(GeParticleSystemTest, AClonedElementTakesTheSettingsOfItsSourceReadAgain)
{
    GeParticleSystem element;
    Read(element, Text("", 4, 10.0f));
    std::unique_ptr<GeParticleSystem> clone(element.Clone());
    ASSERT_EQ(element.GetClones().size(), 1u);
    EXPECT_EQ(clone->GetParticleSystem()->emitterSpeed, 10.0f);
    // Loading the source again has to reach its clones: the clone's rate goes from 10 to 50
    // although nothing touches the clone directly.
    Read(element, Text("", 4, 50.0f));
    EXPECT_EQ(clone->GetParticleSystem()->emitterSpeed, 50.0f);
    element.RemoveFromList(clone.get());
    EXPECT_TRUE(element.GetClones().empty());
}

TEST_F(GeParticleSystemTest, SaveDataRoundTripsTheStatusAndEmissionAndClearsTheParticles)
{
    GeParticleSystem element;
    Read(element, Text("", 4, 1.0f));
    element.SetActive(true);
    element.SetVisible(false);
    BinarySerializer writer(nullptr, true);
    element.SerializeSaveData(&writer, "element");
    const std::vector<unsigned char> data(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength());

    GeParticleSystem other;
    Read(other, Text("", 4, 1.0f));
    // Live particles and a cleared generate flag make this element differ from the saved one in
    // what loading has to restore or clear.
    other.GetParticleSystem()->EmitParticles(2, nullptr);
    ASSERT_EQ(other.GetParticleSystem()->CountLiveParticles(), 2u);
    other.GetParticleSystem()->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    BinarySerializer reader(data.data(), static_cast<int>(data.size()));
    other.SerializeSaveData(&reader, "element");
    EXPECT_EQ(other.GetStatusFlags(), element.GetStatusFlags());
    EXPECT_TRUE(other.GetParticleSystem()->HasFlag(FastParticleSystem::FLAG_AUTO_GENERATE));
    EXPECT_EQ(other.GetParticleSystem()->CountLiveParticles(), 0u);
}

TEST_F(GeParticleSystemTest, TheUpdateFollowsTheActiveStatus)
{
    GeParticleSystem element;
    Read(element, Text("", 50, 10.0f));
    element.SetActive(false);
    element.Update(1.0f);
    EXPECT_EQ(element.GetParticleSystem()->CountLiveParticles(), 0u);
    element.SetActive(true);
    // A rate of 10 over one second gives 10 particles. The pool of 50 does not limit them, and
    // with a life of 2.5 seconds none dies within the step.
    element.Update(1.0f);
    EXPECT_EQ(element.GetParticleSystem()->CountLiveParticles(), 10u);
    // The element stays where its system emits.
    element.GetParticleSystem()->parent = nullptr;
    // Without a parent the system uses its own position, so the direction turns round: the element
    // takes the system's place at the next update.
    element.GetParticleSystem()->position = Vector3(3.0f, -4.0f, 5.0f);
    element.Update(0.01f);
    EXPECT_EQ(element.GetPosition(), Vector3(3.0f, -4.0f, 5.0f));
}

} // namespace
