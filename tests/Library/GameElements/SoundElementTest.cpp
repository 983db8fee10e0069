/*
 * Checks the flat and the positioned sound element against the engine of the music fixture:
 * starting, fading, stopping, following the listener's area, loop counts, event parameters,
 * settings and save data. Made gives an element an event name and calls Reset, which creates the
 * sound event from the members set so far. Run then steps the engine and after it the element, by
 * 0.1 seconds a frame. Many expected volumes follow from that order, since they count the frames
 * the engine has run after a fade began.
 */
#include "Library/GameElements/SoundElement.h"

#include "Library/Main/GenericFactory.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Library/Sound/MusicFixture.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/SettingsBlock.h"

#include <algorithm>
#include <memory>
#include <set>

namespace SoundTest
{
namespace
{

// Tests depend on what these events contain: the waterfall has a parameter named flow, a
// logarithmic rolloff and distances from 2 to 30.
const char* const WATERFALL = "ZAV_01/ambience/outside/waterfall";
const char* const DRONE = "ZAV_01/ambience/outside/drone";

class SoundElementTest : public MusicEngineTest
{
protected:
    // Elements update after the engine, as in the game's frame.
    void Run(SoundElement& element, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            // A fade that starts in the element's update is first moved by the engine in the next
            // frame, so n frames after a FadeIn or FadeOut call advance it n - 1 times.
            Frame();
            element.Update(0.1f);
        }
    }
    template <class T> std::unique_ptr<T> Made(const char* eventName)
    {
        auto element = std::make_unique<T>();
        // The name goes in before Reset because Reset creates the event from it. A test that
        // changes other settings later has to call Reset again.
        element->eventName = eventName;
        element->Reset();
        return element;
    }
};

TEST_F(SoundElementTest, BothKindsAreMadeByTheFactoryUnderTheirNames)
{
    for (const char* name : {"SoundElement2D", "SoundElement3D"})
    {
        std::unique_ptr<GameElement> element(GenericFactory<GameElement>::Instance()->Create(name, true));
        ASSERT_NE(element, nullptr) << name;
        EXPECT_STREQ(element->GetClassName(), name);
        // Both classes have to be recognised as sound elements when seen through the general
        // element type.
        EXPECT_NE(SoundElement::FromElement(element.get()), nullptr);
    }
    // The common base is not registered, so neither a file nor a tool can ask the factory for it
    // by name.
    EXPECT_FALSE(GenericFactory<GameElement>::Instance()->IsRegistered("SoundElement"));
}

TEST_F(SoundElementTest, AnElementThatShouldPlayFadesInOnceAfterResetAndNotAgainAfterAFadeOut)
{
    auto element = Made<SoundElement2D>(DRONE);
    ASSERT_NE(element->GetSoundEvent(), nullptr);
    Run(*element, 1);
    // The element counts as playing from its first update, two frames before the sound can be
    // heard.
    EXPECT_TRUE(element->playing);
    EXPECT_TRUE(element->hasPlayed);
    Run(*element, 2); // the kit loads the instance, then it plays
    EXPECT_EQ(Sounding(DRONE), 1);
    element->FadeOut(0.5f);
    // The fade takes half a second, so ten frames leave room for it to end and for the event to
    // stop.
    Run(*element, 10);
    EXPECT_FALSE(element->playing);
    EXPECT_EQ(Sounding(DRONE), 0);
    // The element is still set to play on start, yet the event was started once: hasPlayed keeps
    // the updates after the fade out from starting it again.
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_EVENT_START), 1);
    // An explicit fade in is not held back by hasPlayed.
    element->FadeIn(0.0f);
    Run(*element, 3);
    EXPECT_TRUE(element->playing);
    EXPECT_EQ(Sounding(DRONE), 1);

    element->shouldPlayOnStart = false;
    // Reset clears the play state and takes shouldPlayOnStart afresh, so the element now stays
    // silent.
    element->Reset();
    Run(*element, 3);
    EXPECT_FALSE(element->playing);
    EXPECT_FALSE(element->hasPlayed);
}

TEST_F(SoundElementTest, StopFadesOutAtOnceOrStopsImmediately)
{
    auto element = Made<SoundElement2D>(DRONE);
    Run(*element, 3);
    // A long fade time is set first, to show that Stop replaces it with zero.
    element->fadeTime = 2.0f;
    // Without the immediate flag, Stop just withdraws the wish to play; the next update carries
    // out the fade.
    element->Stop(false);
    EXPECT_FALSE(element->shouldPlay);
    EXPECT_FLOAT_EQ(element->fadeTime, 0.0f);
    Run(*element, 2);
    EXPECT_EQ(Sounding(DRONE), 0);

    element->FadeIn(0.0f);
    Run(*element, 3);
    ASSERT_EQ(Sounding(DRONE), 1);
    // With the flag the state changes inside the call, as the checks before the next frame show.
    // One engine frame is still run before the kit is asked what sounds.
    element->Stop(true);
    EXPECT_FALSE(element->shouldPlay);
    EXPECT_FALSE(element->playing);
    EXPECT_FALSE(element->GetSoundEvent()->IsPlaying());
    Frame();
    EXPECT_EQ(Sounding(DRONE), 0);
}

TEST_F(SoundElementTest, FadesRunOverTheirOwnTimeAndAStartPlaysOnceEvenIfTurnedOffBeforeTheFirstUpdate)
{
    auto element = Made<SoundElement2D>(DRONE);
    element->shouldPlay = false; // turned off before its first update: it still starts once
    Run(*element, 3);
    EXPECT_TRUE(element->hasPlayed);
    EXPECT_EQ(Sounding(DRONE), 0) << "and fades out again at once";
    EXPECT_FALSE(element->playing);

    element->FadeIn(1.0f);
    // The first of the six frames starts the fade and five move it: 5 x 0.1 s of 1 s gives 0.5.
    Run(*element, 6);
    SoundEvent* event = element->GetSoundEvent();
    ASSERT_NE(event, nullptr);
    // The fade starts at the element's update; the engine moves it in the next five frames.
    EXPECT_NEAR(event->GetVolume(), 0.5f, 1e-4f) << "half way through a 1 s fade in";
    Run(*element, 10);
    EXPECT_NEAR(event->GetVolume(), 1.0f, 1e-5f);
    element->FadeOut(2.0f);
    // Ten frames move the fade nine times, so the volume is 1 - 0.9 / 2 = 0.55 and the event still
    // sounds. The fifteen frames after that pass the end of the two seconds.
    Run(*element, 10);
    EXPECT_NEAR(event->GetVolume(), 1.0f - 0.9f / 2.0f, 1e-4f) << "0.9 s into a 2 s fade out";
    EXPECT_EQ(Sounding(DRONE), 1);
    Run(*element, 15);
    EXPECT_EQ(Sounding(DRONE), 0);
}

TEST_F(SoundElementTest, AnExteriorElementFollowsTheListenerIntoAndOutOfTheInterior)
{
    auto element = Made<SoundElement2D>(DRONE);
    element->type = AREA_EXTERIOR;
    element->volume = 0.8f;
    // Area type and volume were changed after Made had reset the element, so it is reset again to
    // take them up.
    element->Reset();
    Run(*element, 1);
    engine.SetArea(AREA_INTERIOR);
    Run(*element, 5);
    // SetArea starts this fade at once, so all five frames count, unlike after a FadeIn: 0.5 s of
    // 1.5 s leaves two thirds of 0.8, about 0.533.
    EXPECT_NEAR(element->GetSoundEvent()->volume, 0.8f * (1.0f - 0.5f / 1.5f), 1e-4f);
    // Eleven more frames make 1.6 s, just past the 1.5 s of the fade. The way back gets the same
    // 16 frames.
    Run(*element, 11);
    EXPECT_NEAR(element->GetSoundEvent()->volume, 0.0f, 1e-5f);
    engine.SetArea(AREA_EXTERIOR);
    Run(*element, 16);
    EXPECT_NEAR(element->GetSoundEvent()->volume, 0.8f, 1e-5f);

    // An element with the default area type is not touched by the listener's move, so no fade
    // begins.
    auto both = Made<SoundElement2D>(DRONE);
    engine.SetArea(AREA_INTERIOR);
    EXPECT_FALSE(both->typeVolumeFader.IsFading());
    engine.SetArea(AREA_BOTH);
}

TEST_F(SoundElementTest, LoopCountsComeFromTheRange)
{
    struct Case
    {
        int minimum, maximum;
        std::set<int> expected;
    };
    // A minimum of 0 gives -1 even with a maximum of 3. A proper range such as 2..4 yields its
    // whole span, both ends included, and a reversed one such as 3..1 falls back to the minimum.
    for (const Case& c : {Case{0, 3, {-1}}, Case{2, 4, {2, 3, 4}}, Case{3, 1, {3}}, Case{1, 1, {1}}})
    {
        std::set<int> seen;
        // The seeds are fixed, so the outcome repeats from run to run, and thirty draws are enough
        // for each value of 2..4 to turn up.
        for (int seed = 1; seed <= 30; ++seed)
        {
            Random::Seed(seed);
            // Built by hand and not through Made, because the loop limits must be set before the
            // Reset that picks the count.
            auto element = std::make_unique<SoundElement2D>();
            element->eventName = DRONE;
            element->minLoopCount = c.minimum;
            element->maxLoopCount = c.maximum;
            element->Reset();
            ASSERT_NE(element->GetSoundEvent(), nullptr);
            seen.insert(element->GetSoundEvent()->loopCount);
        }
        EXPECT_EQ(seen, c.expected) << c.minimum << ".." << c.maximum;
    }
}

TEST_F(SoundElementTest, UserParametersTheEventHasAreSetAndKeyOffKeysOffSustain)
{
    auto element = std::make_unique<SoundElement3D>();
    element->eventName = WATERFALL;
    // Of the three, the event knows only flow. The unknown name and the empty one are passed over,
    // which leaves one pair.
    element->parameters = {{"flow", 7.0f}, {"missing", 1.0f}, {"", 2.0f}};
    element->numParameters = 3;
    element->Reset();
    ASSERT_NE(element->GetSoundEvent(), nullptr);
    const auto& values = element->GetSoundEvent()->parameterValuePairs;
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FLOAT_EQ(values.begin()->second, 7.0f);
    Run(*element, 3);
    ASSERT_EQ(Sounding(WATERFALL), 1);
    EXPECT_TRUE(element->KeyOff()); // the looping event ends at the kit's next update
    Run(*element, 1);
    EXPECT_EQ(Sounding(WATERFALL), 0);

    ScopedReportCapture reports;
    // An event that cannot be found leaves the element without one, and KeyOff and Update have to
    // cope with that.
    SoundElement2D silent;
    silent.eventName = "ZAV_01/ambience/outside/nothing";
    silent.Reset();
    EXPECT_EQ(silent.GetSoundEvent(), nullptr);
    EXPECT_FALSE(silent.KeyOff());
    silent.Update(0.1f); // nothing to do, nothing harmed
}

TEST_F(SoundElementTest, TwoDKeysSitInTwoEventElementSectionsWithNumberedProperties)
{
    SoundElement2D element;
    element.numParameters = 1;
    element.parameters = {{"flow", 3.0f}};
    RecordingSerializer keys;
    element.Serialize(&keys, "Fall");
    std::vector<std::string> wanted = {"section EventElement Fall", "section EventElement Fall", "key type"};
    ASSERT_GT(keys.calls.size(), 4u);
    std::vector<std::string> head;
    // The recorder notes hints among the calls; they are left out so that the first three are
    // sections and keys.
    for (const std::string& call : keys.calls)
        if (call.rfind("hint", 0) != 0 && head.size() < 3)
            head.push_back(call);
    EXPECT_EQ(head, wanted);
    // Gives the index of a recorded call, or the number of calls if it was not recorded.
    auto at = [&](const std::string& call)
    { return std::find(keys.calls.begin(), keys.calls.end(), call) - keys.calls.begin(); };
    EXPECT_LT(at("key eventName"), at("key volume"));
    EXPECT_LT(at("key maxLoopCount"), at("key overRideTemplate"));
    EXPECT_LT(at("key numUserProperties"), at("key prop0name"));
    // A property's value has to follow its name directly.
    EXPECT_EQ(at("key prop0name") + 1, at("key prop0value"));
    // The two sections are nested, so both close at the very end, after the properties.
    EXPECT_EQ(keys.calls[keys.calls.size() - 1], "end");
    EXPECT_EQ(keys.calls[keys.calls.size() - 2], "end");

    SoundElement2D copy;
    ReadSettings(copy, "Fall", WriteSettings(element, "Fall"));
    ASSERT_EQ(copy.parameters.size(), 1u);
    EXPECT_EQ(copy.parameters[0].parameterName, "flow");
}

TEST_F(SoundElementTest, ReadingAnElementCreatesItsEventWithTheNewSettings)
{
    SoundElement2D source;
    source.eventName = DRONE;
    source.volume = 0.4f;
    source.shouldPlayOnStart = false;
    source.type = AREA_INTERIOR;
    SoundElement2D element;
    // The element had no event name before; reading alone has to create the event, with no Reset
    // from the test.
    ReadSettings(element, "Drone", WriteSettings(source, "Drone"));
    ASSERT_NE(element.GetSoundEvent(), nullptr);
    EXPECT_FALSE(element.shouldPlay);
    EXPECT_EQ(element.type, AREA_INTERIOR);
    // The fader takes the configured volume straight from the file, not by way of a fade.
    EXPECT_FLOAT_EQ(element.volumeFader.GetValue(), 0.4f);

    ScopedReportCapture reports;
    SoundElement2D damaged;
    // A negative count is reported and becomes 0, so it never serves as a length.
    ReadSettings(damaged, "Bad",
                 "[EventElement] \"Bad\"\n{\n[EventElement] \"Bad\"\n{\n[User Properties] \"Unknown\"\n{\n"
                 "\"numUserProperties\" -2\n}\n}\n}\n");
    EXPECT_EQ(damaged.numParameters, 0);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "numUserProperties"));
}

// The template switch and the event's properties are plain groups of the
// element's section, [heading] "Unknown"; laid out so they are read whole.
TEST_F(SoundElementTest, TheTemplateAndPropertyGroupsAreReadWhole)
{
    SoundElement2D element;
    // The helper returns the lines nobody read, so an empty list means both groups were entered
    // and used up.
    const std::vector<std::string> unread = ReadSettingsBlock(
        element, "Drone", "SoundElement2D",
        std::string("[EventElement] \"Drone\"\n{\n[EventElement] \"Drone\"\n{\n\"eventName\" \"") + DRONE +
            "\"\n[Override template] \"Unknown\"\n{\n\"overRideTemplate\" 1\n}\n"
            "[User Properties] \"Unknown\"\n{\n\"numUserProperties\" 1\n\"prop0name\" \"flow\"\n"
            "\"prop0value\" 4.5\n}\n}\n}\n");
    // The message is evaluated only when the check fails, so front is not called on an empty list.
    EXPECT_TRUE(unread.empty()) << unread.front();
    EXPECT_TRUE(element.overRideTemplateSettings);
    ASSERT_EQ(element.numParameters, 1);
    ASSERT_EQ(element.parameters.size(), 1u);
    EXPECT_STREQ(element.parameters[0].parameterName.c_str(), "flow");
    EXPECT_FLOAT_EQ(element.parameters[0].parameterValue, 4.5f);
}

TEST_F(SoundElementTest, ThreeDElementsTakeTheEventsDistancesUnlessOverriddenAndRectanglesTheirOwnSizes)
{
    SoundElement3D source;
    source.eventName = WATERFALL;
    source.rolloff = SoundEvent::ROLOFF_LINEAR;
    source.minDistance = 7.0f;
    source.maxDistance = 9.0f;
    SoundElement3D element;
    // The file says linear, 7 and 9. Without the override the event's own rolloff and distances
    // replace them.
    ReadSettings(element, "Fall", WriteSettings(source, "Fall"));
    EXPECT_EQ(element.rolloff, SoundEvent::ROLOFF_LOGARITHMIC); // the event's, not the file's
    EXPECT_FLOAT_EQ(element.minDistance, 2.0f);
    EXPECT_FLOAT_EQ(element.maxDistance, 30.0f);
    // The activation distance follows the maximum in use: 1.3 x 30 = 39.
    EXPECT_FLOAT_EQ(element.activateDistance, 1.3f * 30.0f);
    EXPECT_FLOAT_EQ(element.GetSoundEvent()->activateDistance, 1.3f * 30.0f);

    source.overRideTemplateSettings = true;
    SoundElement3D overridden;
    ReadSettings(overridden, "Fall", WriteSettings(source, "Fall"));
    // With the override set the file's 9 stands, and it is passed on to the event.
    EXPECT_FLOAT_EQ(overridden.maxDistance, 9.0f);
    EXPECT_FLOAT_EQ(overridden.GetSoundEvent()->maxDistance, 9.0f);

    // Switched off on purpose: reading a rectangular shape has to turn it on by itself, or the
    // event's distances would replace the width and inner width held in the same members.
    source.overRideTemplateSettings = false;
    source.shape = SoundEvent::SHAPE_RECTANGULAR;
    source.maxDistance = 6.0f;      // "Width"
    source.rectangleDepth = 3.0f;   // "Depth"
    source.cylinderHeight = 4.0f;   // "Height"
    source.minDistance = 0.5f;      // "fullPercentageWidth"
    source.fullPercentageDepth = 0.25f;
    const std::string text = WriteSettings(source, "Box");
    // The keys are matched up to the significant digits, so the number of trailing zeros does not
    // matter.
    for (const char* key : {"\"Width\" 6.", "\"Depth\" 3.", "\"Height\" 4.", "\"fullPercentageWidth\" 0.5",
                            "\"fullPercentageDepth\" 0.25"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    SoundElement3D box;
    ReadSettings(box, "Box", text);
    EXPECT_TRUE(box.overRideTemplateSettings);
    EXPECT_FLOAT_EQ(box.maxDistance, 6.0f);
    float w = 0, d = 0, h = 0, fw = 0, fd = 0;
    // The sizes come back through the reference arguments; the result tells whether there is a
    // rectangle to describe.
    ASSERT_TRUE(box.GetSoundEvent()->GetRectangleRolloff(w, d, h, fw, fd));
    EXPECT_FLOAT_EQ(w, 6.0f);
    EXPECT_FLOAT_EQ(d, 3.0f);
    EXPECT_FLOAT_EQ(h, 4.0f);
    EXPECT_FLOAT_EQ(fw, 0.5f);
    EXPECT_FLOAT_EQ(fd, 0.25f);
    EXPECT_EQ(box.GetSoundEvent()->shape, SoundEvent::SHAPE_RECTANGULAR);
}

TEST_F(SoundElementTest, AThreeDElementWithATargetFollowsItEveryFrame)
{
    ElementTest::RecordingElement target("Bird");
    target.SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    auto element = Made<SoundElement3D>(WATERFALL);
    element->SetPosition(Vector3(50.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(element->GetSoundEvent()->position.x, 50.0f);
    // The target is given by name and takes over at the next update; until then the event sits at
    // the element's own position.
    element->targetSoundPosition = String("Bird");
    Run(*element, 1);
    EXPECT_FLOAT_EQ(element->GetSoundEvent()->position.z, 3.0f);
    target.SetPosition(Vector3(4.0f, 5.0f, 6.0f));
    Run(*element, 1);
    EXPECT_FLOAT_EQ(element->GetSoundEvent()->position.x, 4.0f);
    // The event alone moves with the target. The element keeps its place.
    EXPECT_FLOAT_EQ(element->GetPosition().x, 50.0f);
}

TEST_F(SoundElementTest, SaveDataKeepsThePlayStateAndRecreatesTheEvent)
{
    auto element = Made<SoundElement3D>(WATERFALL);
    RecordingSerializer keys;
    element->SerializeSaveData(&keys, "Fall");
    // The derived class wraps the section of its base, and the play state lies in the inner one.
    // No position is among the keys.
    const std::vector<std::string> wanted = {
        "section SoundElement3D Fall", "section SoundElement Fall", "key Should play", "key hasPlayed",
        "key volume requested", "key type volume requested", "key pitch requested", "end", "end"};
    EXPECT_EQ(keys.calls, wanted);

    Run(*element, 1);
    // An instant fade out after the first update gives a state worth saving: already played, but
    // no longer meant to play.
    element->FadeOut(0.0f);
    element->SetVolume(0.3f, 0.0f);
    element->typeVolumeFader.SetFade(0.5f);
    element->SetPitch(2.0f, 0.0f);
    const std::string saved = WriteSaveData(*element, "Fall");
    SoundEvent* before = element->GetSoundEvent();
    (void)before;
    auto loaded = Made<SoundElement3D>(WATERFALL);
    // Save data holds no position, so the event made during loading has to take it from the
    // element.
    loaded->SetPosition(Vector3(8.0f, 0.0f, 0.0f));
    ReadSaveData(*loaded, "Fall", saved);
    EXPECT_FALSE(loaded->shouldPlay);
    EXPECT_TRUE(loaded->hasPlayed);
    EXPECT_FALSE(loaded->playing);
    // The area volume comes back as saved, unlike the element's own volume checked next, where the
    // saved request of 0.3 does not win.
    EXPECT_FLOAT_EQ(loaded->typeVolumeFader.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(loaded->volumeFader.GetValue(), 1.0f); // the configured volume again
    ASSERT_NE(loaded->GetSoundEvent(), nullptr);
    EXPECT_FLOAT_EQ(loaded->GetSoundEvent()->position.x, 8.0f);

    SoundElement2D flat;
    RecordingSerializer flatKeys;
    flat.SerializeSaveData(&flatKeys, "Flat");
    // The flat kind saves under its own class name, so the outer section differs between the two
    // kinds.
    EXPECT_EQ(flatKeys.calls.front(), "section SoundElement2D Flat");
}

} // namespace
} // namespace SoundTest
