/*
 * Tests a level's camera element from its text form to the projection that reaches the graphics
 * pipe. An element reads its settings, creates a camera on its first update and registers it by
 * name with the camera manager. It moves that camera through a controller chosen by the mode, once
 * the camera is pushed. The manager is a singleton shared by the tests, so it is reset after those
 * that use the fixtures. Most movement tests follow one order: name and mode, first update, push,
 * settings, activation, then frames in which the element updates before the manager.
 */
#include "Library/GameElements/CameraElement.h"

#include "Library/CommonSettings.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/LookAtController.h"
#include "Library/Graphics/Camera/LookDirController.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Util/Parameters.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using CameraTest::ExpectNear;
using ElementTest::RecordingElement;
using SerializationTest::StringFile;

namespace
{

// The flag true makes the serializer write. ReadText passes false and the same block name, so the
// output of one can be fed to the other, as it is or edited to look like an older text.
std::string WriteText(CameraElement& element)
{
    StringFile file;
    AsciiSerializer writer(&file, true);
    element.Serialize(&writer, "Cam");
    return file.text;
}

void ReadText(CameraElement& element, const std::string& text)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    element.Serialize(&reader, "Cam");
}

// Removes the block "[type] ..." { ... } from a written text.
std::string WithoutBlock(std::string text, const std::string& type)
{
    const size_t start = text.find("[" + type + "]");
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // string. So the failure is recorded here, and the text goes back unchanged below.
    EXPECT_NE(start, std::string::npos) << type;
    if (start == std::string::npos)
        return text;
    // The block ends at the first closing brace that is followed by a newline, so this suits
    // blocks with no other block inside. The 2 takes that brace and its newline along.
    const size_t end = text.find("}\n", start);
    return text.erase(start, end + 2 - start);
}

// Puts a line just inside the element's own block.
std::string WithLine(std::string text, const std::string& line)
{
    // The first opening brace in the text belongs to the element itself. Inserting 2 characters
    // further on puts the line before all other keys of the block.
    const size_t open = text.find("{\n");
    return text.insert(open + 2, line + "\n");
}

// Reads the value a parameter starts from, while DynamicValue reads the one it currently has. The
// tests look at both because loading can set them separately. The local starts at 0, so a call
// that writes nothing shows up as 0.
float StartValue(Parameters* parameters, int index)
{
    float value = 0.0f;
    parameters->GetStartValue(index, &value, sizeof(value));
    return value;
}

float DynamicValue(Parameters* parameters, int index)
{
    float value = 0.0f;
    parameters->GetDynamicValue(index, &value, sizeof(value));
    return value;
}

// A serializer of the editor's property view that changes the mode.
class ModeChangingReader : public RecordingSerializer
{
public:
    explicit ModeChangingReader(int mode_) : mode(mode_) {}
    // Neither writing nor on disk: together these two answers make the element treat the pass as
    // an edit in the property view, where values may change under it.
    bool IsWriting() override { return false; }
    bool IsSerializingToDisk() const override { return false; }
    using RecordingSerializer::Update;
    // The base call records the key with its old value first, and then the mode alone is replaced.
    // The using declaration above keeps the other Update overloads visible, which this override
    // would otherwise hide.
    void Update(const char* name, int* value) override
    {
        RecordingSerializer::Update(name, value);
        if (std::string(name) == "cameraMode")
            *value = mode;
    }
    int mode;
};

class CameraElementTest : public ::testing::Test
{
protected:
    // The element of a test is destroyed before this runs, as it is local to the test body. The
    // reset then clears the manager, so no camera or active state reaches the next test.
    void TearDown() override { CameraManager::Instance().Reset(); }

    // A named element whose camera is created and pushed, so that it moves.
    std::unique_ptr<CameraElement> Pushed(const char* name, int mode)
    {
        auto element = std::make_unique<CameraElement>();
        // Name and mode have to be set before the first update, because that update creates the
        // camera, registers it under this name and picks the controller for this mode.
        element->SetName(name);
        element->cameraMode = mode;
        // A step of zero creates the camera without letting any time pass for the movement.
        element->Update(0.0f);
        CameraManager::Instance().PushCameraAndSetActive(element->GetCamera(), false, 0.0f, 0, 360.0f);
        return element;
    }
    void Frames(CameraElement& element, int count, float dt)
    {
        for (int i = 0; i < count; ++i)
        {
            // The element moves first and the manager follows, so the camera shows the new place
            // within the same frame. The fixed camera test relies on this, as it runs a single
            // frame.
            element.Update(dt);
            CameraManager::Instance().Update(dt);
        }
    }
};

TEST_F(CameraElementTest, IsMadeByItsFactoryName)
{
    std::unique_ptr<GameElement> created(GenericFactory<GameElement>::Instance()->Create("CameraElement", false));
    // The cast gives null both for an unknown factory name and for an element of another type, so
    // the assertion below covers both.
    auto* element = dynamic_cast<CameraElement*>(created.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetPriority(), 31);
    EXPECT_FLOAT_EQ(element->fov, Math::PI / 4.0f);
    EXPECT_EQ(element->GetCamera(), nullptr) << "the camera comes with the first update";
}

TEST_F(CameraElementTest, AnOldTextLevelsAnimSpeedSetsBothValues)
{
    CameraElement writer;
    writer.cameraMode = CameraElement::CAMMODE_LINEAR;
    // An old text is made out of a current one: the parameter block goes, and the single key that
    // stood for it is put in.
    const std::string text = WithLine(WithoutBlock(WriteText(writer), "Parameters"), "\"animSpeed\" 2.5");
    CameraElement element;
    ReadText(element, text);
    EXPECT_EQ(element.cameraMode, CameraElement::CAMMODE_LINEAR);
    EXPECT_FLOAT_EQ(StartValue(element.parameters, CameraElement::PARAM_ANIM_SPEED), 2.5f);
    // If the old key set the start value alone, the camera would keep the default speed until its
    // parameters are next reset.
    EXPECT_FLOAT_EQ(DynamicValue(element.parameters, CameraElement::PARAM_ANIM_SPEED), 2.5f);

    // Without the legacy key the parameter block is what counts.
    std::string current = WriteText(writer);
    const size_t at = current.find("\"Anim Speed\" 1.000000");
    ASSERT_NE(at, std::string::npos) << current;
    // 21 is the length of the replaced text: 12 for the quoted key, 1 for the space and 8 for the
    // number. The replacement is equally long.
    current.replace(at, 21, "\"Anim Speed\" 4.000000");
    CameraElement fromBlock;
    fromBlock.SetName("BlockCam");
    ReadText(fromBlock, current);
    EXPECT_FLOAT_EQ(StartValue(fromBlock.parameters, CameraElement::PARAM_ANIM_SPEED), 4.0f);
}

TEST_F(CameraElementTest, ATargetNameFromAnOldTextNamesTheTargetObject)
{
    RecordingElement box("CamTargetBox");
    box.SetPosition(Vector3(7, 0, 0));
    CameraElement writer;
    writer.cameraMode = CameraElement::CAMMODE_LOOKAT_OBJECT;
    // Without the pointer block, the old key is the one thing in the text that can name the
    // target.
    const std::string text = WithoutBlock(WriteText(writer), "GameElementPointer");
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {{"CamTargetBox", true}, {"", false}};
    for (const auto& c : cases)
    {
        CameraElement element;
        ReadText(element, WithLine(text, std::string("\"targetObjectName\" \"") + c.name + "\""));
        Vector3 lookPoint;
        // The call succeeds for the empty name too, and the look point is then the origin. A
        // caller cannot tell from the result that no object was found.
        ASSERT_TRUE(element.ComputeTargetPosition(lookPoint));
        EXPECT_EQ(lookPoint, c.found ? Vector3(7, 0, 0) : Vector3::ZERO) << c.name;
    }
}

TEST_F(CameraElementTest, TheWaverTiltIsDegreesInTheFile)
{
    CameraElement element;
    std::string text = WriteText(element);
    EXPECT_NE(text.find("\"waverMaxTilt\" 30.000000\n"), std::string::npos) << text;
    const size_t at = text.find("\"waverMaxTilt\"");
    // Replaces everything from the key to the end of its line, so the length of the old number
    // does not matter.
    text.replace(at, text.find('\n', at) - at, "\"waverMaxTilt\" 45");
    ReadText(element, text);
    // The element holds radians: 45 * pi / 180 = 0.785398. Writing it again must give 45, which
    // checks the conversion in both directions.
    EXPECT_NEAR(element.waverTiltMax, 0.785398f, 1e-6f);
    EXPECT_NE(WriteText(element).find("\"waverMaxTilt\" 45.000000\n"), std::string::npos);
}

TEST_F(CameraElementTest, KeysFollowTheModeTable)
{
    // The lists are samples of the keys that tell the modes apart, not the full set. An empty
    // absent list means that nothing is checked for that mode.
    const struct
    {
        int mode;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {CameraElement::CAMMODE_FIXED, {"targetPosition", "targetOffset"},
         {"linearDestinationPosition", "targetObject", "animationFile", "Spline Point Count"}},
        {CameraElement::CAMMODE_LINEAR, {"linearDestinationPosition", "targetPosition", "easeInTime"},
         {"targetObject", "Spline Point Count"}},
        {CameraElement::CAMMODE_LOOKAT_OBJECT, {"targetObject"}, {"targetPosition", "linearDestinationPosition"}},
        {CameraElement::CAMMODE_ANIMATION, {"animationFile", "modelfile", "bone index"}, {"targetPosition"}},
        {CameraElement::CAMMODE_REFERENCE_SPLINE, {"Spline Point Count", "Speed relative to Spline-Point density"},
         {"referenceAxisStart", "targetPosition"}},
        {CameraElement::CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER, {"referenceAxisStart", "targetObject"}, {}},
        {CameraElement::CAMMODE_ORBIT_OBJECT, {"Orient Through GameElement", "Relative Cam Position"}, {}},
    };
    for (const auto& c : cases)
    {
        CameraElement element;
        element.cameraMode = c.mode;
        RecordingSerializer writer;
        element.Serialize(&writer, "Cam");
        const std::vector<std::string> keys = writer.Keys();
        // The keys are std::string, so the comparison goes by content and not by pointer.
        const auto has = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
        for (const char* key : c.present)
            EXPECT_TRUE(has(key)) << "mode " << c.mode << " " << key;
        for (const char* key : c.absent)
            EXPECT_FALSE(has(key)) << "mode " << c.mode << " " << key;
        EXPECT_FALSE(has("targetObjectName")) << "read only";
        EXPECT_FALSE(has("debugSetCamera")) << "never on disk";
        // The tilt is the last key in each of these modes, so a mode's own keys have to come
        // before it.
        EXPECT_EQ(keys.back(), "waverMaxTilt");
    }
}

TEST_F(CameraElementTest, ANeverPushedElementOnlyCreatesItsCamera)
{
    CameraElement element;
    element.SetName("IdleCam");
    element.targetPosition = Vector3(5, 0, 0);
    element.Update(0.1f);
    Camera* camera = element.GetCamera();
    ASSERT_NE(camera, nullptr);
    CameraManager& manager = CameraManager::Instance();
    EXPECT_STREQ(manager.GetCameraId(camera), "IdleCam");
    // The lookup also works backwards, from a camera to the element that owns it.
    EXPECT_EQ(CameraElement::GetCameraElement(camera), &element);
    ASSERT_NE(element.GetLookDirController(), nullptr);
    // Further updates must neither create a second camera nor move this one while it is not on the
    // stack.
    for (int i = 0; i < 5; ++i)
        element.Update(0.1f);
    EXPECT_EQ(element.GetCamera(), camera);
    EXPECT_EQ(element.GetLookDirController()->targetPosition, Vector3::ZERO) << "not moved while unused";

    // There is no element update between this call and the check, so pushing the camera must
    // itself make the element place it. Otherwise the first picture would show the old view.
    manager.PushCameraAndSetActive(camera, false, 0.0f, 0, 360.0f);
    EXPECT_EQ(element.GetLookDirController()->targetPosition, Vector3(5, 0, 0)) << "moved on activation";
    EXPECT_EQ(CameraElement::GetSectorIndicator(nullptr), Vector3::ZERO);
}

TEST_F(CameraElementTest, AModeChangeRecreatesTheCameraUnderTheSameName)
{
    CameraElement element;
    element.SetName("ModeCam");
    element.Update(0.0f);
    CameraManager& manager = CameraManager::Instance();
    // Taken after the first camera exists. An equal count later shows that the old camera was
    // removed when the new one was registered.
    const size_t registered = manager.GetCameraCount();
    ModeChangingReader editor(CameraElement::CAMMODE_LOOKAT_PLAYER);
    element.Serialize(&editor, "ModeCam");
    const auto mode = std::find(editor.calls.begin(), editor.calls.end(), "key cameraMode");
    ASSERT_NE(mode, editor.calls.end());
    // The hint has to follow the mode key directly, before any key that depends on the new mode.
    EXPECT_EQ(*(mode + 1), "hint changed");
    EXPECT_EQ(manager.GetCameraCount(), registered);
    // A lookup by name must give the new camera and not the one it replaced.
    EXPECT_EQ(manager.GetCamera(String("ModeCam")), element.GetCamera());
    ASSERT_NE(element.GetCamera(), nullptr);
    EXPECT_EQ(element.GetCamera()->GetViewController(), element.GetLookAtController());

    // Reading the mode the element already has is no change, so there must be no hint.
    ModeChangingReader same(CameraElement::CAMMODE_LOOKAT_PLAYER);
    element.Serialize(&same, "ModeCam");
    EXPECT_EQ(std::count(same.calls.begin(), same.calls.end(), "hint changed"), 0);
}

TEST_F(CameraElementTest, SmoothingWithoutAPositiveLimitIsReported)
{
    CameraElement writer;
    writer.parameters->SetValue(CameraElement::PARAM_SMOOTHEN_MOVEMENT, true);
    // A limit of 0 would allow no movement at all. The text carries both settings, and the error
    // is raised while reading them.
    writer.maxMovementPerSecond = 0.0f;
    const std::string text = WriteText(writer);
    CameraElement element;
    // The name is set before reading, since the report starts with it.
    element.SetName("SmoothCam");
    ScopedReportCapture reports;
    ReadText(element, text);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "SmoothCam: Smooth Movement set, MaxDistancePerSecond has invalid value: 0.000000"));
    // The setting is reported but not corrected: smoothing stays on.
    EXPECT_TRUE(element.IsSmoothMovementOn());
}

TEST_F(CameraElementTest, TravelSpeedRampsUpAndDown)
{
    CameraElement element;
    // No ease time has been set yet, so a single step goes straight to the parameter. A negative
    // speed is held at 0, so the camera does not run backwards.
    const struct
    {
        float speed;
        float expected;
    } immediate[] = {{3.0f, 3.0f}, {-1.0f, 0.0f}};
    for (const auto& c : immediate)
    {
        element.parameters->SetValue(CameraElement::PARAM_ANIM_SPEED, c.speed);
        element.currentAnimationSpeed = 0.0f;
        element.UpdateCurrentAnimationSpeed(0.1f);
        EXPECT_EQ(element.currentAnimationSpeed, c.expected) << c.speed;
    }

    element.parameters->SetValue(CameraElement::PARAM_ANIM_SPEED, 2.0f);
    element.easeInTime = 0.5f;
    element.easeOutTime = 1.0f;
    element.SetActive(true);
    // Easing in climbs by 2.0 / 0.5 = 4 per second. Five steps of 0.05 make 0.25 seconds, so the
    // speed is 1.0.
    for (int i = 0; i < 5; ++i)
        element.UpdateCurrentAnimationSpeed(0.05f);
    EXPECT_NEAR(element.currentAnimationSpeed, 1.0f, 1e-5f);
    // Another 0.5 seconds would give 3.0, but the climb stops at exactly the parameter's 2.0.
    for (int i = 0; i < 10; ++i)
        element.UpdateCurrentAnimationSpeed(0.05f);
    EXPECT_EQ(element.currentAnimationSpeed, 2.0f);
    element.easeIn = false;
    // Easing out falls by 2.0 / 1.0 = 2 per second, so 0.25 seconds take off 0.5 and leave 1.5.
    element.UpdateCurrentAnimationSpeed(0.25f);
    EXPECT_NEAR(element.currentAnimationSpeed, 1.5f, 1e-5f);
    // These steps would take the speed far below zero. It stops at 0.01 instead, because a camera
    // at speed 0 would never cover the rest of its way.
    for (int i = 0; i < 10; ++i)
        element.UpdateCurrentAnimationSpeed(0.25f);
    EXPECT_FLOAT_EQ(element.currentAnimationSpeed, 0.01f) << "it creeps until it arrives";
    element.currentAnimationSpeed = 2.0f;
    // A time of zero cannot be divided by, so the speed drops to the creeping value in one step.
    element.easeOutTime = 0.0f;
    element.UpdateCurrentAnimationSpeed(0.25f);
    EXPECT_FLOAT_EQ(element.currentAnimationSpeed, 0.01f) << "no ease-out time: at once";
}

TEST_F(CameraElementTest, AStraightLineCameraArrivesAndStays)
{
    const struct
    {
        Vector3 destination;
        // At 4 units per second, a frame of 0.1 covers 0.4, so 24 frames reach 9.6 and the 25th
        // arrives at 10. The two frames run afterwards leave room for rounding. In the second case
        // the way has no length and the camera is there from the start.
        int framesBefore;
    } cases[] = {{Vector3(10, 0, 0), 24}, {Vector3(0, 0, 0), 0}};
    for (const auto& c : cases)
    {
        auto element = Pushed("LineCam", CameraElement::CAMMODE_LINEAR);
        element->linearDestinationPosition = c.destination;
        // The look point lies off the line of travel, so there is a view direction at every place
        // the camera passes.
        element->targetPosition = Vector3(0, 0, 5);
        element->parameters->SetValue(CameraElement::PARAM_ANIM_SPEED, 4.0f);
        element->SetActive(true);
        LookAtController* lookAt = element->GetLookAtController();
        ASSERT_NE(lookAt, nullptr);
        Frames(*element, c.framesBefore, 0.1f);
        if (c.framesBefore > 0)
        {
            EXPECT_LT(lookAt->position.x, 10.0f);
        }
        Frames(*element, 2, 0.1f);
        // The comparison is exact: on arrival the camera is set on the destination and does not
        // stop near it or run past it.
        EXPECT_EQ(lookAt->position, c.destination);
        Frames(*element, 5, 0.1f);
        EXPECT_EQ(lookAt->position, c.destination);
        EXPECT_FALSE(element->easeIn) << "the ease-out distance is 0";
        ExpectNear(element->GetCamera()->position, c.destination);
        // Both cases use the same name, so the element goes first and the manager is emptied after
        // it, before the next one registers.
        element.reset();
        CameraManager::Instance().Reset();
    }
}

TEST_F(CameraElementTest, AFixedCameraWithATargetOffsetStandsAboveItself)
{
    auto element = Pushed("FixedCam", CameraElement::CAMMODE_FIXED);
    element->SetPosition(Vector3(0, 0, -10));
    element->targetPosition = Vector3(3, 0, 0);
    // The offset is added to the eye and to the look point alike. The eye goes from (0, 0, -10) to
    // (0, 2, -10) and the look point from (3, 0, 0) to (3, 2, 0), so the view stays level.
    element->targetOffset = Vector3(0, 2, 0);
    Frames(*element, 1, 0.1f);
    const Camera* camera = element->GetCamera();
    ExpectNear(camera->position, Vector3(0, 2, -10));
    Vector3 toLookPoint = Vector3(3, 2, 0) - Vector3(0, 2, -10);
    toLookPoint.Normalize();
    ExpectNear(camera->direction, toLookPoint);
}

TEST_F(CameraElementTest, ASplineOfNoLengthKeepsTheEyeOnTheElement)
{
    auto element = Pushed("SplineCam", CameraElement::CAMMODE_SPLINE);
    // No points are added, so there is no path to take a place or a direction from. The camera
    // then uses the element's own position and facing.
    element->SetPosition(Vector3(2, 1, 0));
    element->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI)); // facing +x
    element->SetActive(true);
    Frames(*element, 3, 0.1f);
    const Camera* camera = element->GetCamera();
    ExpectNear(camera->position, Vector3(2, 1, 0));
    ExpectNear(camera->direction, Vector3(1, 0, 0));
}

TEST_F(CameraElementTest, ASplineCameraTravelsAlongItsPath)
{
    auto element = Pushed("PathCam", CameraElement::CAMMODE_SPLINE);
    element->spline.AddPoints(3); // from the element along x, 6 units
    element->parameters->SetValue(CameraElement::PARAM_ANIM_SPEED, 2.0f);
    element->SetActive(true);
    // Ten frames of 0.1 at speed 2 cover 2 of the 6 units. The path is straight along x, so the
    // distance is also the x position, and the camera looks along the path.
    Frames(*element, 10, 0.1f);
    EXPECT_NEAR(element->coveredDistance, 2.0f, 1e-4f);
    ExpectNear(element->GetCamera()->position, Vector3(2, 0, 0), 1e-2f);
    ExpectNear(element->GetCamera()->direction, Vector3(1, 0, 0), 1e-2f);
}

TEST_F(CameraElementTest, ASegmentOfNoLengthGivesTheDensitySpeedZero)
{
    auto element = Pushed("DenseCam", CameraElement::CAMMODE_SPLINE);
    element->spline.AddPoints(2);
    // The distance between the points is 0, so a speed derived from their spacing must be caught
    // before it turns infinite or undefined.
    element->spline.SetPoint(1, element->spline.GetPoint(0)); // both points on the element
    element->cameraSpeedRelativeToSplinePointDensity = true;
    // Called directly, so that the starting speed can be checked before any frame has changed it.
    element->InitializeMovement();
    EXPECT_EQ(element->currentSplineSpeedWithPointDensity.GetValue(), 0.0f);
    element->SetActive(true);
    Frames(*element, 3, 0.1f);
    // The distance is summed up over the frames, so a single value that is not finite would spoil
    // it for good.
    EXPECT_TRUE(std::isfinite(element->coveredDistance));
    EXPECT_EQ(element->currentSplineSpeedWithPointDensity.GetValue(), 0.0f);
    ExpectNear(element->GetCamera()->position, element->GetPosition());
}

TEST_F(CameraElementTest, AnAnimatedCameraWithoutAnAnimationEasesOutAtOnce)
{
    auto element = Pushed("PathCam6", CameraElement::CAMMODE_ANIMATION);
    element->easeInTime = 1.0f;
    element->easeOutTime = 1.0f;
    element->SetActive(true);
    // Activation starts the ease-in. With no animation there is no length to travel, so one frame
    // is enough to switch to easing out, although the ease-in time is a full second.
    EXPECT_TRUE(element->easeIn);
    Frames(*element, 1, 0.1f);
    EXPECT_FALSE(element->easeIn);
}

TEST_F(CameraElementTest, ARollOfNinetyDegreesLaysTheUpVectorFlat)
{
    RecordingElement target("RollTarget");
    target.SetPosition(Vector3(0, 0, 10));
    auto element = Pushed("RollCam", CameraElement::CAMMODE_LOOKAT_OBJECT);
    element->targetObject = String("RollTarget");
    // The angle is given in degrees and the time in seconds. Six frames of 0.1 make 0.6, which is
    // past the 0.5 of the fade, so the roll is complete.
    element->FadeUpAngle(90.0f, 0.5f);
    Frames(*element, 6, 0.1f);
    const Vector3 up = element->GetLookAtController()->up;
    // The view runs along z, so a quarter turn moves the up vector from y to the x axis. Its y and
    // z must then be 0 and its length still 1.
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
    EXPECT_NEAR(up.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(up.z, 0.0f, 1e-5f) << "across the view";
    EXPECT_NEAR(element->GetCamera()->up.y, 0.0f, 1e-4f);
}

TEST_F(CameraElementTest, AnEasedFovFadeIsHalfWayAtHalfTime)
{
    auto element = Pushed("FovCam", CameraElement::CAMMODE_FIXED);
    element->FadeFovWithEase(Math::HALF_PI, 1.0f);
    Frames(*element, 5, 0.1f);
    // The easing is symmetric, so half the time gives the plain mean of both angles: (pi/4 + pi/2)
    // / 2 = 3 pi/8, about 1.178.
    const float halfWay = (Math::PI / 4.0f + Math::HALF_PI) * 0.5f;
    EXPECT_NEAR(element->GetPerspectiveController()->fov, halfWay, 1e-4f);
    // This brings the time to 1.1 seconds, past the end of the fade. The value must stop at the
    // target, and the flag must be cleared.
    Frames(*element, 6, 0.1f);
    EXPECT_FLOAT_EQ(element->GetPerspectiveController()->fov, Math::HALF_PI);
    EXPECT_FALSE(element->easeFovStarted);
    // Reset takes back the faded value and restores the field of view the element had before.
    element->Reset();
    EXPECT_FLOAT_EQ(element->fov, Math::PI / 4.0f);
}

TEST_F(CameraElementTest, SaveDataKeepsTheDistanceAndTheActiveFlag)
{
    auto element = Pushed("SavedCam", CameraElement::CAMMODE_SPLINE);
    element->coveredDistance = 4.5f;
    element->active = true;
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        element->SerializeSaveData(&writer, "SavedCam");
    }
    // Both values are wiped, so what is found after reading can only come from the text.
    element->coveredDistance = 0.0f;
    element->active = false;
    // Writer and reader share this file, and the position has to go back to the start before
    // anything can be read.
    file.pos = 0;
    {
        AsciiSerializer reader(&file, false);
        element->SerializeSaveData(&reader, "SavedCam");
    }
    // 4.5 has an exact binary form and fits the written decimals, so it must survive unchanged.
    EXPECT_EQ(element->coveredDistance, 4.5f);
    EXPECT_TRUE(element->active);
}

TEST_F(CameraElementTest, EditorHandlesFollowTheMode)
{
    CameraElement element;
    element.targetPosition = Vector3(0, 0, 5);
    element.linearDestinationPosition = Vector3(9, 0, 0);
    element.referenceAxisStart = Vector3(1, 1, 1);
    element.referenceAxisEnd = Vector3(2, 2, 2);

    element.cameraMode = CameraElement::CAMMODE_LINEAR;
    EXPECT_EQ(element.GetNumPositionableSubObjects(), 3u);
    EXPECT_EQ(element.GetSubPosition(1), Vector3(0, 0, 5));
    // The count is 3, yet index 5 still gives the destination. This mode does not refuse an index
    // beyond its handles, unlike the spline modes below.
    EXPECT_EQ(element.GetSubPosition(5), Vector3(9, 0, 0));

    // An anchored spline without nodes is the element itself, then the target position.
    element.cameraMode = CameraElement::CAMMODE_SPLINE_LOOKAT_POINT;
    element.SetPosition(Vector3(0, 0, -5));
    EXPECT_EQ(element.GetNumPositionableSubObjects(), 2u);
    EXPECT_EQ(element.GetSubPosition(0), Vector3(0, 0, -5));
    // Index 1 is the target position because the spline has no nodes. Moving it also turns the
    // element: from (0, 0, -5) toward (0, 0, 8) is the +z direction.
    element.SetSubPosition(Vector3(0, 0, 8), 1);
    EXPECT_EQ(element.targetPosition, Vector3(0, 0, 8));
    // Turned toward the look point.
    ExpectNear(Math::GetDirectionFromAngleY(Math::GetAngleY(element.GetRotation())), Vector3(0, 0, 1));

    element.cameraMode = CameraElement::CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER;
    element.spline.AddPoints(3);
    // The three spline points take 0 to 2, and the ends of the reference axis follow at 3 and 4.
    // The axis handles thus shift with the number of points.
    EXPECT_EQ(element.GetNumPositionableSubObjects(), 5u);
    EXPECT_EQ(element.GetSubPosition(3), Vector3(1, 1, 1));
    EXPECT_EQ(element.GetSubPosition(4), Vector3(2, 2, 2));
    EXPECT_EQ(element.GetSubPosition(6), Vector3::ZERO);
    element.SetSubPosition(Vector3(4, 4, 4), 4);
    EXPECT_EQ(element.referenceAxisEnd, Vector3(4, 4, 4));

    element.cameraMode = CameraElement::CAMMODE_SPLINE;
    // An index past the points must not make the spline grow, and reading it gives zero.
    element.SetSubPosition(Vector3(7, 7, 7), 9); // beyond the points: nothing
    EXPECT_EQ(element.spline.GetNodeCount(), 3u);
    EXPECT_EQ(element.GetSubPosition(9), Vector3::ZERO);
    element.SetSubPosition(Vector3(0, 3, 0), 1);
    EXPECT_EQ(element.spline.GetPoint(1), Vector3(0, 3, 0));
}

} // namespace

namespace
{

// The element's camera as the game uses it: active on the stack, its
// matrices loaded by the camera manager and sent down the pipe.
class CameraElementPipeTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first on the way up and last on the way down, so the graphics
        // manager is initialised and put back while the fixture is in place.
        GraphicsFixture::SetUp();
        GraphicsManager::Instance().Init(nullptr);
    }
    void TearDown() override
    {
        CameraManager::Instance().Reset();
        GraphicsManager& graphics = GraphicsManager::Instance();
        // Window size, view matrix and letterbox settings live in singletons that outlast the
        // test, so the values changed here are put back for whatever runs next.
        graphics.SetWindowSize(1024, 576);
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_VIEW);
        CommonSettings& settings = CommonSettings::Instance();
        settings.letterBox = true;
        settings.letterBoxAspect = 16.0f / 9.0f;
        GraphicsFixture::TearDown();
    }
};

TEST_F(CameraElementPipeTest, TheActiveElementsFieldOfViewFromItsFileReachesThePipeWithTheNearClipOfTheElement)
{
    // The projection is the element's perspective controller's: its field of
    // view widened by the letterbox on a window narrower than the picture,
    // the window's aspect, its near clip 0.1 (not a key of the file, and not
    // the level's near plane) and the fixed far plane 20000. The pipe's depth
    // row is -n / (f - n), -n f / (f - n): within 1e-7, the last bit of the
    // engine's f / (f - n) next to 1.
    const struct
    {
        bool letterBox;
        int width, height;
        // The factor for the angle is the picture's aspect divided by the window's. For 640 by 480
        // it is 1.7778 / 1.3333 = 1.3333, which makes 0.8 out of the file's 0.6.
        float scale;
    } cases[] = {
        {false, 640, 480, 1.0f},
        {true, 640, 480, (16.0f / 9.0f) / (640.0f / 480.0f)},
        {true, 726, 542, (16.0f / 9.0f) / (726.0f / 542.0f)},
        {true, 1024, 576, 1.0f}, // as wide as the picture: nothing to widen
    };
    CameraElement configured;
    configured.fov = 0.6f;
    // Written once and read by each case, so the angle has to pass through the text and cannot
    // come from a default.
    const std::string text = WriteText(configured);
    for (const auto& c : cases)
    {
        CommonSettings::Instance().letterBox = c.letterBox;
        GraphicsManager& graphics = GraphicsManager::Instance();
        // Window and letterbox are set before the element updates, because the widened angle
        // depends on both.
        graphics.SetWindowSize(c.width, c.height);
        CameraElement element;
        ReadText(element, text);
        // The name must be there before the update that creates and registers the camera.
        element.SetName("PipeCam");
        element.Update(0.0f);
        CameraManager& manager = CameraManager::Instance();
        ASSERT_TRUE(manager.PushCameraAndSetActive(element.GetCamera(), false, 0.0f, 0, 360.0f));
        // The manager's update loads the active camera's matrices, and ApplyMatrices then sends
        // them on. The state read below is out of date if either step is left out.
        manager.Update(0.0f);
        graphics.ApplyMatrices();

        const GXState& s = GXHostGetState();
        const double aspect = static_cast<double>(c.width) / c.height;
        // The factor widens the angle itself and not its tangent. With 1.3333 the half angle is
        // 0.4 and the cotangent about 2.365; without letterbox it is 0.3 and about 3.233.
        const double cot = 1.0 / std::tan(0.6 * c.scale / 2.0);
        const double n = 0.1, f = 20000.0;
        EXPECT_EQ(s.projectionType, GX_PERSPECTIVE);
        EXPECT_NEAR(s.projection[1][1], cot, 1e-5) << c.width << "x" << c.height << " letterbox " << c.letterBox;
        // The horizontal scale is the vertical one divided by the window's aspect, not the
        // picture's: 2.365 / 1.3333 gives about 1.774.
        EXPECT_NEAR(s.projection[0][0], cot / aspect, 1e-5) << c.width << "x" << c.height;
        // The expected value is about -0.000005, so the tolerance has to be this small to mean
        // anything.
        EXPECT_NEAR(s.projection[2][2], -n / (f - n), 1e-7);
        EXPECT_NEAR(s.projection[2][3], -n * f / (f - n), 1e-7);
        EXPECT_EQ(s.projection[3][2], -1.0f);
        EXPECT_EQ(s.projection[3][3], 0.0f);
        // Takes the camera off the stack while its element still exists, and frees the name for
        // the next case.
        manager.Reset();
    }
}

} // namespace
