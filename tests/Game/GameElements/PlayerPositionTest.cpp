// Player positions, camera profiles, markers and spline elements: the snap of
// the player and its camera, profile look-ups by name, the marker's count of
// successes, and the spline element's sub-objects.
#include "Editor/EditableSpline.h"
#include "Game/Camera/MovingReferenceController.h"
#include "Game/GameElements/EditableSplineElement.h"
#include "Game/GameElements/Marker.h"
#include "Game/GameElements/PlayerCameraProfile.h"
#include "Game/GameElements/PlayerPosition.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{

// Serializes the element into a string in memory, so tests can search the level text or change it
// before reading it back. The name given becomes the title of the section.
template <class T> std::string WriteLevelText(T& element, const char* name)
{
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    element.Serialize(&writer, name);
    return file.text;
}

// The reverse of WriteLevelText. Callers pass the name the section was written under and may
// prepare the element first, to see which values the reading replaces.
template <class T> void ReadLevelText(T& element, const std::string& text, const char* name)
{
    SerializationTest::StringFile input(text);
    AsciiSerializer reader(&input, false);
    element.Serialize(&reader, name);
}

// Level text without the line of one key (its last one: the element's own
// keys follow the base's).
std::string WithoutKey(std::string text, const std::string& key)
{
    const size_t at = text.rfind("\"" + key + "\"");
    // A key that does not occur leaves the text as it was.
    if (at == std::string::npos)
        return text;
    // The cut starts at the line break before the key and stops short of the one after it. One
    // break therefore remains and the neighbouring lines do not run together.
    const size_t begin = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    text.erase(begin, end - begin);
    return text;
}

// A chase-like controller that keeps what it was told.
class RecordingChase : public MovingReferenceController
{
public:
    // Does nothing, so the target and direction change through SetTarget alone and a test reads
    // exactly what the snap passed in.
    void Update(float, Camera*) override {}
    const Vector3& GetStearingDirection() override { return direction; }
    const Vector3& GetCurrentLookAtPoint() override { return target; }
    // Counts the calls, so a test can tell one reset from none or from several.
    void ForceCameraReset() override { ++resets; }
    void SetTarget(const Vector3& position, const Vector3& direction_) override
    {
        target = position;
        direction = direction_;
    }
    Vector3 target = Vector3::ZERO;
    Vector3 direction = Vector3::ZERO;
    int resets = 0;
};

// A controller that is not a MovingReferenceController. It stands for the cameras that a snap has
// to leave alone.
class OtherController : public CameraController
{
public:
    void Update(float, Camera*) override {}
};

class PlayerPositionTest : public PlayerTest
{
protected:
    ~PlayerPositionTest() override
    {
        // Both statics may point to a camera or a position that was local to the test body and is
        // gone by now, so they are cleared before another test can follow them.
        PlayerBaseState::playerControls.movementData.referenceCamera = nullptr;
        PlayerPosition::recentlySwitchedToPlayerPosition = nullptr;
    }
};

// The snap finds the camera through the player's movement data. With a chase controller it passes
// on the new position and heading and forces one reset; with another kind of controller just the
// player is moved.
TEST_F(PlayerPositionTest, ASnapPlacesAndTurnsThePlayerAndResetsAChaseCameraOnly)
{
    PlayerPosition spot;
    spot.SetPosition(Vector3(4, 1, -2));
    spot.SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    Camera camera;
    RecordingChase chase;
    camera.SetViewController(&chase);
    PlayerBaseState::playerControls.movementData.referenceCamera = &camera;

    spot.SnapPlayerToPosition();
    EXPECT_EQ(player->GetPosition(), Vector3(4, 1, -2));
    EXPECT_NEAR(Math::GetAngleY(player->GetRotation()), spot.GetRotationY(), 1e-5f);
    EXPECT_EQ(chase.target, Vector3(4, 1, -2));
    // The chase camera gets the heading as a direction vector, so the spot's angle is converted
    // before the two are compared.
    EXPECT_NEAR((chase.direction - Math::GetDirectionFromAngleY(spot.GetRotationY())).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(chase.resets, 1);
    EXPECT_EQ(PlayerPosition::recentlySwitchedToPlayerPosition, &spot);

    OtherController other;
    // The same camera now has another controller. The old one must not hear of the second snap, so
    // its count of resets stays at 1.
    camera.SetViewController(&other);
    PlayerPosition second;
    second.SetPosition(Vector3(0, 0, 9));
    second.SnapPlayerToPosition();
    EXPECT_EQ(player->GetPosition(), Vector3(0, 0, 9)) << "the player moves whatever the camera";
    EXPECT_EQ(chase.resets, 1);
}

// The heading is stored under its own key, and text without that key means heading 0. The position
// must still be read as written.
TEST_F(PlayerPositionTest, WithoutRotationYItFacesHeadingZero)
{
    PlayerPosition source;
    source.SetPosition(Vector3(1, 2, 3));
    source.SetRotation(Quaternion(Vector3::Y_AXIS, 1.0f));
    const std::string text = WriteLevelText(source, "Spot");
    PlayerPosition read;
    // Turned to 2.0 beforehand, so a reading that merely left the old heading alone would fail.
    read.SetRotation(Quaternion(Vector3::Y_AXIS, 2.0f));
    ReadLevelText(read, WithoutKey(text, "Rotation Y"), "Spot");
    // Heading 0 may read as 2 pi.
    EXPECT_NEAR(std::remainder(read.GetRotationY(), 2.0f * Math::PI), 0.0f, 1e-5f);
    EXPECT_EQ(read.GetPosition(), Vector3(1, 2, 3));
    // The cross-check: the same text with the key in place gives back the 1.0 it was written with,
    // so the zero above is due to the missing key.
    PlayerPosition whole;
    ReadLevelText(whole, text, "Spot");
    EXPECT_NEAR(whole.GetRotationY(), source.GetRotationY(), 1e-4f);
}

// The part before the bar does not belong to the look-up name, so "Level|Close" and "Close"
// collide. The profile made first answers while it lives, and the list still contains both.
TEST(PlayerCameraProfileTest, OfTwoProfilesNamedAlikeTheFirstAnswersThenTheOther)
{
    auto first = std::make_unique<PlayerCameraProfile>();
    first->SetName("Level|Close");
    PlayerCameraProfile second;
    second.SetName("Close");
    EXPECT_EQ(PlayerCameraProfile::GetProfile("Close"), first.get());
    EXPECT_EQ(PlayerCameraProfile::GetProfile("close"), nullptr) << "case-sensitive";
    std::vector<String> names;
    PlayerCameraProfile::GetProfileNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "Close");
    // Destroying a profile must take it out of the look-up. Otherwise the search would still find
    // the first one, now freed, instead of moving on to the second.
    first.reset();
    EXPECT_EQ(PlayerCameraProfile::GetProfile("Close"), &second);
}

TEST(PlayerCameraProfileTest, ItsLevelDataIsTheProfileAlone)
{
    PlayerCameraProfile profile;
    profile.profile.offset = Vector3(0.5f, 1.5f, 4.0f);
    // Set to something conspicuous although it must not be saved: neither the position nor the
    // enabled state may appear in the text.
    profile.SetPosition(Vector3(9, 9, 9));
    const std::string text = WriteLevelText(profile, "Close");
    EXPECT_NE(text.find("\"Offset\""), std::string::npos);
    EXPECT_EQ(text.find("Position"), std::string::npos);
    EXPECT_EQ(text.find("Enabled"), std::string::npos);
    PlayerCameraProfile read;
    ReadLevelText(read, text, "Close");
    EXPECT_EQ(read.profile.offset, Vector3(0.5f, 1.5f, 4.0f));
}

class MarkerTest : public ::testing::Test
{
protected:
    // Reads the emission from the particle system's own flag, so the tests see the effect itself
    // and not just the marker's started field.
    bool Emitting() const { return marker.particles->HasFlag(FastParticleSystem::FLAG_AUTO_GENERATE); }
    // Sets a switch that the marker looks at in its next update; nothing is counted at the moment
    // of the call.
    void Success() { marker.parameters.SetValue(Marker::PARAM_FLAG_SUCCESFUL, true); }
    void Discard(bool on) { marker.parameters.SetValue(Marker::PARAM_DISCARD, on); }

    Marker marker;

    // Created before each test body runs, as the particles that Emitting reads must exist by then.
    MarkerTest() { marker.Create(); }
};

// With none required, the count of 0 is already enough, yet the marker waits for an update before
// it starts.
TEST_F(MarkerTest, NoSuccessesNeededStartsAtTheFirstUpdate)
{
    marker.numFlagsNecessary = 0;
    EXPECT_FALSE(marker.started);
    marker.Update(0.1f);
    EXPECT_TRUE(marker.started);
    EXPECT_TRUE(Emitting());
}

// A success is a switch and not a number, so setting it twice before an update is the same as
// setting it once. The update adds 1 and clears the switch; the next success brings the count to 2
// and starts the marker.
TEST_F(MarkerTest, TwoSuccessesInOneFrameCountOne)
{
    marker.numFlagsNecessary = 2;
    Success();
    Success();
    marker.Update(0.1f);
    EXPECT_EQ(marker.numFlagsSet, 1);
    EXPECT_FALSE(marker.parameters.GetBool(Marker::PARAM_FLAG_SUCCESFUL)) << "cleared by the marker";
    EXPECT_FALSE(marker.started);
    Success();
    marker.Update(0.1f);
    EXPECT_TRUE(marker.started);
}

// Discard blocks the start but not the counting. Three successes are counted meanwhile, so lifting
// it starts the marker at the next update without a further success. Setting it again stops the
// marker and its particles.
TEST_F(MarkerTest, DiscardKeepsItOutWhileTheCountGrowsAndPutsOutAStartedOne)
{
    Discard(true);
    for (int i = 0; i < 3; ++i)
    {
        Success();
        marker.Update(0.1f);
    }
    EXPECT_EQ(marker.numFlagsSet, 3);
    EXPECT_FALSE(marker.started);
    Discard(false);
    marker.Update(0.1f);
    EXPECT_TRUE(marker.started);
    Discard(true);
    marker.Update(0.1f);
    EXPECT_FALSE(marker.started);
    EXPECT_FALSE(Emitting());
    EXPECT_TRUE(marker.parameters.GetBool(Marker::PARAM_DISCARD)) << "the marker never clears it";
}

// The count and the started state belong to the running game and not to the level. The written
// marker had started and the reading one had counted 5, yet after reading it has 0 and is not
// started, although 0 successes are needed: that takes an update.
TEST_F(MarkerTest, ReadingResetsTheCountAndPlacesEffectAndSound)
{
    marker.numFlagsNecessary = 0;
    marker.Update(0.1f);
    marker.SetPosition(Vector3(3, 0, 1));
    const std::string text = WriteLevelText(marker, "Goal");
    Marker read;
    read.numFlagsSet = 5;
    ReadLevelText(read, text, "Goal");
    EXPECT_EQ(read.numFlagsSet, 0);
    EXPECT_FALSE(read.started);
    EXPECT_EQ(read.numFlagsNecessary, 0);
    EXPECT_EQ(read.GetPosition(), Vector3(3, 0, 1));
    EXPECT_EQ(read.sound->GetPosition(), Vector3(3, 0, 1));
}

// Reading turns the marker and its sound; the two switches keep their
// places, "flagSuccesful" first.
TEST_F(MarkerTest, ReadingTurnsTheMarkerAndItsSoundAndTheSwitchesKeepTheirPlaces)
{
    const Quaternion turn(Vector3::Y_AXIS, 0.7f);
    marker.SetRotation(turn);
    marker.numFlagsNecessary = 3;
    const std::string text = WriteLevelText(marker, "Goal");
    Marker read;
    ReadLevelText(read, text, "Goal");
    EXPECT_NEAR(std::fabs(read.GetRotation().DotProduct(turn)), 1.0f, 1e-6f);
    // The sound is an object with a transform of its own, so reading has to pass the turn on to it
    // as well.
    EXPECT_NEAR(std::fabs(read.sound->GetRotation().DotProduct(turn)), 1.0f, 1e-6f);
    EXPECT_EQ(read.numFlagsNecessary, 3);
    EXPECT_EQ(read.parameters.FindParameterByName("flagSuccesful"), Marker::PARAM_FLAG_SUCCESFUL);
    EXPECT_EQ(read.parameters.FindParameterByName("discard"), Marker::PARAM_DISCARD);
    // The look-ups above would still pass if the names and the constants were swapped together.
    // Fixing the numbers as well keeps the two places from moving.
    EXPECT_EQ(Marker::PARAM_FLAG_SUCCESFUL, 0);
    EXPECT_EQ(Marker::PARAM_DISCARD, 1);
}

// Building the element must leave the caller's heap hint on top and not forced; a hint left behind
// would steer later allocations to the wrong heap.
TEST(EditableSplineElementTest, MakingOneLeavesTheHeapHintAsItWas)
{
    PushHint(HEAPHINT_MEM2);
    {
        EditableSplineElement element;
        EXPECT_EQ(GetCurrentHint(), HEAPHINT_MEM2);
        EXPECT_FALSE(IsCurrentHintForced());
    }
    PopHint();
}

// Sub-object 0 is the element itself together with the first spline point, so moving it moves
// both. Sub-object 1 is a point alone, and moving it leaves the element where it is.
TEST(EditableSplineElementTest, SubPositionZeroMovesElementAndFirstPointAndOtherRotationsAreIgnored)
{
    EditableSplineElement element;
    element.spline->AddPoints(2);
    ASSERT_GE(element.GetNumPositionableSubObjects(), 2u);
    element.SetSubPosition(Vector3(5, 0, 5), 0);
    EXPECT_EQ(element.GetPosition(), Vector3(5, 0, 5));
    EXPECT_EQ(element.GetSubPosition(0), Vector3(5, 0, 5));
    element.SetSubPosition(Vector3(8, 0, 5), 1);
    EXPECT_EQ(element.GetSubPosition(1), Vector3(8, 0, 5));
    EXPECT_EQ(element.GetPosition(), Vector3(5, 0, 5));

    const Quaternion turned(Vector3::Y_AXIS, 1.0f);
    // Points have no turn of their own. Turning index 1 changes nothing; turning index 0 turns the
    // element, and index 1 then reports that same turn.
    element.SetSubRotation(turned, 1);
    EXPECT_EQ(element.GetRotation(), Quaternion::IDENTITY);
    element.SetSubRotation(turned, 0);
    EXPECT_EQ(element.GetSubRotation(1), turned);
    EXPECT_EQ(element.GetSubScale(1), Vector3::ONE);
}

TEST(EditableSplineElementTest, ItsSectionHoldsEveryPointAndReadsBackIntoAFreshElement)
{
    EditableSplineElement written;
    written.spline->AddPoints(3);
    const Vector3 points[3] = {Vector3(2, 1, -4), Vector3(7, 3, -2), Vector3(9, -5, 6)};
    // Index 0 goes first, and it also moves the element. The later points are set after that, so
    // their final positions do not depend on how that move affects them.
    for (unsigned i = 0; i < 3; ++i)
        written.SetSubPosition(points[i], i);
    const std::string text = WriteLevelText(written, "Path");
    EXPECT_NE(text.find("[EditableSplineElement] \"Path\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Spline Point Count\" 3"), std::string::npos) << text;
    // Every section it opens is closed again: the next element's section starts on its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(text.begin(), text.end(), '}')) << text;

    EditableSplineElement read;
    ReadLevelText(read, text, "Path");
    // Checked with an assert because the loop below uses these indexes; with fewer points it would
    // ask for some that do not exist.
    ASSERT_EQ(read.GetNumPositionableSubObjects(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(read.GetSubPosition(i), points[i]) << i;
}

} // namespace
