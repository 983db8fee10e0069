#include "Library/Graphics/Camera/CameraPathController.h"

#include "Game/Assets/AssetManager.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/CameraPathLookAtController.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Math/Math.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

namespace {

// Compares entry by entry with an absolute tolerance, so a failure names the entry that differs.
void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.entry[i], expected.entry[i], 1e-5f) << "entry " << i;
}

// The writer's camera rig under a root bone at the origin: the kit keeps
// bone 0 still (root motion), so the camera is bone 1, where the controllers
// look by default. "camera" rests at (1, 2, 3); "path" (4 s) moves it to (5, 2, 3).
AnimationFile::Content CameraRigWithRoot()
{
    AnimationFile::Content content = AnimationFixtures::CameraRigModel();
    std::vector<AnimationFile::Bone>& bones = content.skeletons[0].bones;
    // Inserting in front moves the camera bone from index 0 to 1. Parent indices do not follow by
    // themselves, so the camera's is set to the new root below.
    bones.insert(bones.begin(), AnimationFile::Bone{"root", -1, {}});
    bones[1].parent = 0;
    return content;
}

// The disc is a member and therefore exists before the constructor body runs and until after the
// destructor body, so the files are there for as long as the managers are in use.
class CameraPathTest : public ::testing::Test
{
protected:
    CameraPathTest()
    {
        AssetManager::Instance().Init();
        // The controllers ask for these files with <CP> in place of Data/Common, so the two
        // spellings have to lead to the same entry.
        disc.Put("Data/Common/Cameras/rig.gr2", CameraRigWithRoot());
        disc.Put("Data/Common/Cameras/path.gr2", AnimationFixtures::CameraPath());
    }
    ~CameraPathTest() override
    {
        // Clears the users of the loaded files first and shuts down the asset manager last.
        CameraManager::Instance().Reset();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    AnimationDisc disc;
    Camera camera;
};

// Checks the bone lookup, the pose at rest and then the pose with both offsets halfway along the
// path.
TEST_F(CameraPathTest, ThePathTakesTheBonesWholeTransformation)
{
    CameraPathController path("<CP>/Cameras/rig.gr2", "<CP>/Cameras/path.gr2");
    ASSERT_NE(path.GetModel(), nullptr);
    path.SetCameraBoneName("root");
    EXPECT_EQ(path.boneIdx, 0);
    path.SetCameraBoneName("camera");
    EXPECT_EQ(path.boneIdx, 1);
    // No animation has been started, so the bone is at rest at (1, 2, 3). The controller stores
    // the negated position, as a view matrix needs it.
    path.Update(0.0f, &camera);
    CameraTest::ExpectNear(path.position, Vector3(-1.0f, -2.0f, -3.0f), 1e-5f);

    // T x S: T moves by the turned negated bone position, S = R^-1 x a half turn about Y.
    path.offsetRotation = Quaternion(Vector3::Y_AXIS, Math::PI * 0.5f);
    path.offsetPosition = Vector3(0.0f, 1.0f, 0.0f);
    path.StartAnimation("path", 0.0f);
    path.Update(2.0f, &camera); // the bone at (3, 2, 3)
    // Halfway through the 4 s the bone is at (3, 2, 3). Negated and less the offset (0, 1, 0) this
    // gives (-3, -3, -3).
    CameraTest::ExpectNear(path.position, Vector3(-3.0f, -3.0f, -3.0f), 1e-5f);
    Matrix4 translate;
    // The offset rotation turns the translation here. The stored position checked above is still
    // unturned.
    const Vector3 moved = path.offsetRotation.BuildMatrix() * Vector3(-3.0f, -3.0f, -3.0f);
    translate.SetTranslation(moved.x, moved.y, moved.z);
    Matrix4 turn;
    turn.SetRotation(path.rotation.Inverse() * Quaternion(Vector3::Y_AXIS, Math::PI).BuildMatrix());
    ExpectMatrixNear(camera.viewMatrix, translate * turn);
}

// With the bone at rest at (1, 2, 3) the eye is expected one unit further along Z, at (1, 2, 4).
// The bone supplies the place and the target alone decides the direction.
TEST_F(CameraPathTest, TheLookAtVariantRidesTheBoneAndLooksAtTheTarget)
{
    CameraPathLookAtController look("<CP>/Cameras/rig.gr2", "<CP>/Cameras/path.gr2");
    ASSERT_NE(look.GetModel(), nullptr);
    look.SetTargetPosition(Vector3(0.0f, 0.0f, 10.0f));
    camera.SetViewController(&look);
    camera.Update(0.0f);
    Matrix4 expected;
    expected.BuildLookAt(Vector3(1.0f, 2.0f, 4.0f), Vector3(0.0f, 0.0f, 10.0f), Vector3::Y_AXIS);
    ExpectMatrixNear(camera.viewMatrix, expected);
    CameraTest::ExpectNear(camera.position, Vector3(1.0f, 2.0f, 4.0f), 1e-5f);
    // The camera belongs to the fixture and outlives the local controller, so the pointer is taken
    // back before the controller goes out of scope.
    camera.SetViewController(nullptr);
}

// The two controllers differ when a name is unknown: the path controller falls back on its
// previous tracker, the look-at controller drops the one it had.
TEST_F(CameraPathTest, DurationSpeedAndUnknownNames)
{
    CameraPathController path("<CP>/Cameras/rig.gr2", "<CP>/Cameras/path.gr2");
    CameraPathLookAtController look("<CP>/Cameras/rig.gr2", "<CP>/Cameras/path.gr2");
    EXPECT_FLOAT_EQ(path.GetDurationLeft(), 0.0f);
    EXPECT_FLOAT_EQ(look.GetDurationLeft(), 0.0f);

    path.StartAnimation("path", 0.0f);
    AnimationTracker* tracker = path.GetTracker();
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->GetLoopCount(), 1);
    EXPECT_FLOAT_EQ(path.GetDurationLeft(), 4.0f);
    // Sets the tracker's speed behind the controller's back, so that a call which leaves the
    // tracker alone can be told from one that writes to it.
    tracker->SetSpeed(3.0f);
    path.SetSpeed(1.0f); // the current value: the tracker is left alone
    EXPECT_FLOAT_EQ(tracker->GetSpeed(), 3.0f);
    path.SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(tracker->GetSpeed(), 2.0f);

    path.Update(1.0f, &camera);
    // One second at speed 2 uses up 2 of the 4 s. The time left is counted in animation time and
    // is not divided by the speed.
    EXPECT_FLOAT_EQ(path.GetDurationLeft(), 2.0f);
    path.StartAnimation("nothing", 0.0f); // keeps and restarts the previous tracker
    EXPECT_EQ(path.GetTracker(), tracker);
    EXPECT_FLOAT_EQ(path.GetDurationLeft(), 4.0f);
    path.StopAnimation();
    // Stopping deactivates the tracker, which can still be queried through the pointer taken
    // earlier.
    EXPECT_FALSE(tracker->IsActive());

    look.StartAnimation("path", 0.0f);
    EXPECT_NE(look.GetTracker(), nullptr);
    look.StartAnimation("nothing", 0.0f); // ends up without one
    EXPECT_EQ(look.GetTracker(), nullptr);
    EXPECT_FLOAT_EQ(look.GetDurationLeft(), 0.0f);
}

// A controller without a model must remain usable: starting and updating do nothing to the camera,
// and the time left is 0.
TEST_F(CameraPathTest, AModelThatDoesNotLoadIsReportedAndTheCameraKeepsItsView)
{
    // The report comes from the controller's constructor, so the capture has to be in place before
    // it.
    ScopedReportCapture reports;
    CameraPathController path("<CP>/Cameras/none.gr2", "<CP>/Cameras/path.gr2");
    EXPECT_EQ(path.GetModel(), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Camera file <CP>/Cameras/none.gr2 not found\n"));
    // A view that is easy to recognise, so that a write by the controller would be noticed.
    camera.viewMatrix.SetTranslation(7.0f, 8.0f, 9.0f);
    const Matrix4 before = camera.viewMatrix;
    path.StartAnimation("path", 0.0f);
    path.Update(0.5f, &camera);
    ExpectMatrixNear(camera.viewMatrix, before);
    EXPECT_FLOAT_EQ(path.GetDurationLeft(), 0.0f);
}

// Drives the path through a camera element and the manager together, the element deciding from the
// time left when to ease out.
TEST_F(CameraPathTest, AnAnimatedCameraElementFollowsTheRigAndEasesOutNearTheEnd)
{
    CameraElement element;
    element.SetName("PathCam");
    element.cameraMode = CameraElement::CAMMODE_ANIMATION;
    element.modelfile = "<CP>/Cameras/rig.gr2";
    element.animationfile = "<CP>/Cameras/path.gr2";
    element.easeOutTime = 1.0f; // with speed 1: easing out 0.5 s before the end
    element.Update(0.0f);
    CameraManager::Instance().PushCameraAndSetActive(element.GetCamera(), false, 0.0f, 0, 360.0f);
    element.SetActive(true);
    // The cast is unchecked. It relies on the animation mode giving the element's camera a
    // CameraPathController.
    auto* path = static_cast<CameraPathController*>(element.GetCamera()->GetViewController());
    ASSERT_NE(path, nullptr);
    ASSERT_NE(path->GetTracker(), nullptr);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            // The element runs before the manager advances the path, so the time left that it sees
            // is one frame old.
            element.Update(0.25f);
            CameraManager::Instance().Update(0.25f);
        }
    };
    frames(8); // 2 s: the bone at (3, 2, 3)
    CameraTest::ExpectNear(path->position, Vector3(-3.0f, -2.0f, -3.0f), 1e-5f);
    frames(7); // 3.75 s played; the element saw 0.5 s left
    // After 15 frames 3.75 s are played, but the element last looked at 3.5 s. Exactly 0.5 s left
    // does not yet start the ease-out; it takes less than that.
    EXPECT_TRUE(element.easeIn);
    frames(1); // it now sees 0.25 s left
    EXPECT_FALSE(element.easeIn);
}

} // namespace
