/*
 * Exercises the camera manager singleton: cameras are registered under an id, pushed onto a stack
 * ordered by importance and stepped with Update, which loads the resulting view into
 * GraphicsManager. A change of the top camera is either a cut or a blend through a separate
 * interpolation camera, and the tests read the stack, the active camera and the loaded matrices to
 * tell which one happened. Save data, the run account and wind sway are checked on the same
 * manager. Because the singleton outlives a test, the fixture resets it before and after, and a
 * camera must be registered before a push accepts it.
 */
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/InterpolationController.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using CameraTest::ExpectNear;
using CameraTest::StandInPlayer;
using CameraTest::StandInSurroundings;
using CameraTest::ViewCamera;
using SerializationTest::StringFile;

namespace
{

const Vector3 AHEAD(0, 0, 1);
// Turned 120 degrees about the vertical axis from AHEAD.
const Vector3 TURNED(0.8660254f, 0.0f, -0.5f);

// Holds three cameras that look the same way, so a switch among them involves no turn. B stands 5
// units off along Z, which makes the progress of a blend readable from z.
class CameraStackTest : public ::testing::Test
{
protected:
    void SetUp() override { manager.Reset(); }
    // The manager has been handed raw pointers to the fixture's cameras, so it must let go of them
    // here, before those members are destroyed. The wind flag and the run account are shared as
    // well and are put back for the next test.
    void TearDown() override
    {
        manager.Reset();
        manager.cameraAffectedByWind = false;
        RunAccount::Instance().Enable(false);
        RunAccount::Instance().Reset();
    }
    // The id is the camera's own name, which is why the save data further down can be checked
    // against the names given to the cameras.
    void Register(ViewCamera& view) { manager.AddCamera(&view.camera, String(view.camera.GetName())); }
    // Steps the manager with a fixed frame time. Frames(22, 0.05f) is 1.1 s, enough to carry a
    // blend of 1 s past its end in spite of rounding in the summed steps.
    void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            manager.Update(dt);
    }

    CameraManager& manager = CameraManager::Instance();
    ViewCamera a{"A", Vector3::ZERO, AHEAD};
    ViewCamera b{"B", Vector3(0, 0, 5), AHEAD};
    ViewCamera c{"C", Vector3::ZERO, AHEAD};
};

// Equal importance goes on top of what is there, lower importance goes underneath. Pushing A at 5,
// B at 5 and C at 3 gives the stack C, A, B from bottom to top.
TEST_F(CameraStackTest, ACameraGoesAboveLowerOrEqualImportanceAndBelowGreater)
{
    Register(a);
    Register(b);
    Register(c);
    EXPECT_TRUE(manager.PushCameraAndSetActive(&a.camera, false, 0.0f, 5, 360.0f));
    EXPECT_TRUE(manager.PushCameraAndSetActive(&b.camera, false, 0.0f, 5, 360.0f));
    EXPECT_EQ(manager.GetActiveCamera(false), &b.camera);
    // The push succeeds although C does not reach the top. The blend it asks for is not started,
    // because the active camera stays B.
    EXPECT_TRUE(manager.PushCameraAndSetActive(&c.camera, true, 1.0f, 3, 360.0f));
    EXPECT_EQ(manager.GetActiveCamera(false), &b.camera);
    EXPECT_FALSE(manager.IsAnimating());
    EXPECT_TRUE(c.controller.activatedAfter.empty()) << "a camera below the top waits";
    ASSERT_EQ(manager.GetCameraStack().size(), 3u);
    EXPECT_EQ(manager.GetCameraStack()[0].camera, &c.camera);
    EXPECT_EQ(manager.GetCameraStack()[1].camera, &a.camera);
    EXPECT_EQ(manager.GetActiveCameraImportance(), 5);
    EXPECT_EQ(manager.GetCameraBelowActiveCamera(), &a.camera);
    // One entry shows that the later push of C did not activate B a second time. The entry itself
    // is the camera that was active before, here A.
    ASSERT_EQ(b.controller.activatedAfter.size(), 1u);
    EXPECT_EQ(b.controller.activatedAfter[0], &a.camera);

    // An unregistered camera is refused.
    ViewCamera stranger{"Stranger", Vector3::ZERO, AHEAD};
    EXPECT_FALSE(manager.PushCameraAndSetActive(&stranger.camera, false, 0.0f, 9, 360.0f));
    EXPECT_FALSE(manager.PushCameraAndSetActive(String("Stranger"), false, 0.0f, 9, 360.0f));
    EXPECT_EQ(manager.GetCameraStack().size(), 3u);
}

// The turn between the cameras is 120 degrees. A limit of 90 turns the requested blend into a cut,
// a limit of 360 lets it run.
TEST_F(CameraStackTest, AWideTurnIsACutUnlessTheMaximumAngleAllowsIt)
{
    ViewCamera turned{"Turned", Vector3::ZERO, TURNED};
    Register(a);
    Register(turned);
    EXPECT_NEAR(CameraManager::CalculateViewingAngle(&a.camera, &a.camera), 0.0f, 1e-3f);

    const struct
    {
        float maxAngle;
        bool blends;
    } cases[] = {{90.0f, false}, {360.0f, true}};
    for (const auto& c : cases)
    {
        // Empties the stack between the cases but keeps the registrations, so the pushes below
        // work without another Register.
        manager.ResetStack();
        manager.PushCameraAndSetActive(&a.camera, false, 0.0f, 0, 360.0f);
        manager.Update(0.0f);
        manager.PushCameraAndSetActive(&turned.camera, true, 1.0f, 0, c.maxAngle);
        EXPECT_NEAR(CameraManager::CalculateViewingAngle(&a.camera, &turned.camera), 120.0f, 1e-2f);
        EXPECT_EQ(manager.IsAnimating(), c.blends) << c.maxAngle;
        // One comparison serves both cases: the interpolation camera is the active one exactly
        // when the switch is expected to blend.
        EXPECT_EQ(manager.GetActiveCamera(false) == manager.GetInterpolationCamera(), c.blends);
        // With true the answer is the camera being switched to, even while the interpolation
        // camera stands in for it.
        EXPECT_EQ(manager.GetActiveCamera(true), &turned.camera);
        Frames(22, 0.05f);
        EXPECT_FALSE(manager.IsAnimating());
        EXPECT_EQ(manager.GetActiveCamera(false), &turned.camera);
    }
}

// A limit of zero rules out a blend even when there is no turn at all: an angle of 0 against a
// limit of 0 still cuts.
TEST_F(CameraStackTest, EqualViewsWithMaximumAngleZeroAreACut)
{
    ViewCamera same{"Same", Vector3::ZERO, AHEAD};
    Register(a);
    Register(same);
    manager.PushCameraAndSetActive(&a.camera, false, 0.0f, 0, 360.0f);
    manager.PushCameraAndSetActive(&same.camera, true, 1.0f, 0, 0.0f);
    EXPECT_FALSE(manager.IsAnimating());
    // For two equal unit vectors rounding can lift the dot product just above 1, where acos
    // returns NaN. A NaN would also make comparisons with the limit come out false, so the angle
    // has to stay a number.
    EXPECT_FALSE(std::isnan(CameraManager::CalculateViewingAngle(&a.camera, &same.camera)));
}

// With nothing on the stack there is no pose to blend from, so the requested 2 s are ignored and
// the controller is told of no previous camera.
TEST_F(CameraStackTest, APushOntoAnEmptyStackIsACut)
{
    Register(a);
    manager.PushCameraAndSetActive(&a.camera, true, 2.0f, 0, 360.0f);
    EXPECT_FALSE(manager.IsAnimating());
    EXPECT_EQ(manager.GetActiveCamera(false), &a.camera);
    ASSERT_EQ(a.controller.activatedAfter.size(), 1u);
    EXPECT_EQ(a.controller.activatedAfter[0], nullptr);
    EXPECT_EQ(a.controller.updates, 1) << "brought up to date on activation";
}

// Follows one blend from A to B through its middle and past its end, with B moving on the way.
TEST_F(CameraStackTest, ABlendFollowsBothCamerasAndEndsOnTheNewOne)
{
    PerspectiveController perspective(1.0f, 1.0f, 0.1f, 100.0f);
    b.camera.SetProjectionController(&perspective);
    Register(a);
    Register(b);
    manager.PushCameraAndSetActive(&a.camera, false, 0.0f, 0, 360.0f);
    manager.PushCameraAndSetActive(&b.camera, true, 1.0f, 0, 360.0f);
    Camera* blend = manager.GetInterpolationCamera();
    ASSERT_EQ(manager.GetActiveCamera(false), blend);
    // Only B was given a projection controller, so finding it here shows that the blend camera
    // takes the projection of the camera it is heading for.
    EXPECT_EQ(blend->GetProjectionController(), &perspective);
    EXPECT_NE(manager.GetAnimationController(), nullptr);
    // Ten frames are 0.5 s of a 1 s blend. The factor is then one half, which puts the eye at z =
    // 2.5 between 0 and 5.
    Frames(10, 0.05f);
    ExpectNear(blend->position, Vector3(0, 0, 2.5f), 1e-3f);
    // The loaded view is the blend's.
    ExpectNear(GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW), blend->viewMatrix);
    // The target moves on during the blend and the blend follows it.
    b.controller.eye = Vector3(0, 0, 9);
    // Together with the first ten frames this makes 1.1 s, so the switch has ended and its
    // controller is gone.
    Frames(12, 0.05f);
    EXPECT_FALSE(manager.IsAnimating());
    EXPECT_EQ(manager.GetAnimationController(), nullptr);
    EXPECT_EQ(manager.GetActiveCamera(false), &b.camera);
    // This frame runs with B itself active, so B's own matrices are expected on the graphics
    // stacks in place of the blend's.
    manager.Update(0.05f);
    ExpectNear(GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW), b.camera.viewMatrix);
    ExpectNear(GraphicsManager::Instance().GetMatrix(MATRIXSTACK_PROJECTION), b.camera.projectionMatrix);
    ExpectNear(b.camera.position, Vector3(0, 0, 9));
}

// Taking away the target halfway must not make the view jump. The new blend to A starts where the
// running one has got to, about z = 2.5, and not at B's z = 5.
TEST_F(CameraStackTest, PoppingTheTopMidSwitchBlendsOnFromTheCurrentPose)
{
    Register(a);
    Register(b);
    manager.PushCameraAndSetActive(&a.camera, false, 0.0f, 0, 360.0f);
    manager.PushCameraAndSetActive(&b.camera, true, 1.0f, 0, 360.0f);
    Frames(10, 0.05f);
    Camera* blend = manager.GetInterpolationCamera();
    // A copy is needed because the blend camera is a live object whose position changes with the
    // pop and the frames that follow.
    const Vector3 before = blend->position;
    // Makes sure the eye has clearly left A. Otherwise the check after the pop could not tell a
    // continued pose from a jump to A.
    ASSERT_GT(before.z, 0.5f);
    manager.PopCamera(&b.camera, true, 1.0f, 360.0f);
    EXPECT_TRUE(manager.IsAnimating());
    EXPECT_EQ(manager.GetActiveCamera(false), blend);
    ExpectNear(blend->position, before, 1e-4f);
    // The new blend starts from a stored pose, so B is no longer needed as its source.
    EXPECT_FALSE(manager.IsCameraCurrentlyUsed(&b.camera));
    Frames(22, 0.05f);
    EXPECT_EQ(manager.GetActiveCamera(false), &a.camera);
}

// Being on the stack and being in use are different things: a popped camera is still the source of
// the blend away from it, and its owner has to keep it until that blend is over.
TEST_F(CameraStackTest, ACameraPoppedWithABlendIsUsedUntilTheBlendEnds)
{
    Register(a);
    Register(b);
    manager.PushCameraAndSetActive(&a.camera, false, 0.0f, 0, 360.0f);
    manager.PushCameraAndSetActive(&b.camera, false, 0.0f, 1, 360.0f);
    manager.PopCamera(&b.camera, true, 1.0f, 360.0f);
    EXPECT_FALSE(manager.IsCameraOnStack(&b.camera));
    EXPECT_TRUE(manager.IsCameraCurrentlyUsed(&b.camera));
    // Twenty frames add up to about the whole second and B is still held. Two more carry the clock
    // clearly past the end and release it.
    Frames(20, 0.05f);
    EXPECT_TRUE(manager.IsCameraCurrentlyUsed(&b.camera));
    Frames(2, 0.05f);
    EXPECT_FALSE(manager.IsCameraCurrentlyUsed(&b.camera));
    // A pop of a camera that is not stacked changes nothing.
    manager.PopCamera(&b.camera, false, 0.0f, 0.0f);
    EXPECT_EQ(manager.GetCameraStack().size(), 1u);
}

// A camera may be removed while a switch depends on it, either as target or as source. In both
// cases the manager ends the switch at once and falls back to A.
TEST_F(CameraStackTest, RemovingACameraOfARunningSwitchEndsTheSwitch)
{
    PerspectiveController perspective(1.0f, 1.0f, 0.1f, 100.0f);
    b.camera.SetProjectionController(&perspective);
    Register(a);
    Register(b);
    // As the target of the switch.
    manager.PushCameraAndSetActive(&a.camera, false, 0.0f, 0, 360.0f);
    manager.PushCameraAndSetActive(&b.camera, true, 1.0f, 0, 360.0f);
    EXPECT_TRUE(manager.RemoveCamera(&b.camera));
    EXPECT_FALSE(manager.IsAnimating());
    EXPECT_EQ(manager.GetActiveCamera(false), &a.camera);
    // The blend camera had borrowed B's projection controller and has to give it up together with
    // B.
    EXPECT_EQ(manager.GetInterpolationCamera()->GetProjectionController(), nullptr);
    // A second removal fails because the first one also took B out of the registry. That is why B
    // is registered again before the next half.
    EXPECT_FALSE(manager.RemoveCamera(&b.camera));

    // As the source of the switch (popped with a blend).
    Register(b);
    manager.PushCameraAndSetActive(&b.camera, false, 0.0f, 1, 360.0f);
    manager.PopCamera(&b.camera, true, 1.0f, 360.0f);
    ASSERT_TRUE(manager.IsCameraCurrentlyUsed(&b.camera));
    EXPECT_TRUE(manager.RemoveCamera(&b.camera));
    EXPECT_FALSE(manager.IsCameraCurrentlyUsed(&b.camera));
    EXPECT_EQ(manager.GetActiveCamera(false), &a.camera);
    // These frames carry no expectation of their own. They run the manager on after the removal,
    // where a leftover use of B would come to light.
    Frames(3, 0.05f);
}

// The first camera keeps a disputed id. The second is reported and stays unregistered, so a push
// by pointer refuses it while a push by id still finds the first.
TEST_F(CameraStackTest, AnIdIsRegisteredOnce)
{
    ScopedReportCapture reports;
    manager.AddCamera(&a.camera, String("Dup"));
    manager.AddCamera(&b.camera, String("Dup"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Camera with id 'Dup' already exists"));
    EXPECT_EQ(manager.GetCameraCount(), 1u);
    EXPECT_FALSE(manager.PushCameraAndSetActive(&b.camera, false, 0.0f, 0, 360.0f));
    EXPECT_TRUE(manager.PushCameraAndSetActive(String("Dup"), false, 0.0f, 0, 360.0f));
    EXPECT_EQ(manager.GetActiveCamera(false), &a.camera);
}

// CombatCamera is left out of the save data and the numbering closes up over the gap: a stack of
// Player 0, Combat 10 and Level 20 is written as Cam0 and Cam1 with importances 0 and 20.
TEST_F(CameraStackTest, SaveDataKeepsTheSavableStackAndLoadsItBackAsCuts)
{
    ViewCamera player{"PlayerCamera", Vector3::ZERO, AHEAD};
    ViewCamera combat{"CombatCamera", Vector3::ZERO, TURNED};
    ViewCamera level{"LevelCam", Vector3(3, 0, 0), AHEAD};
    Register(player);
    Register(combat);
    Register(level);
    manager.PushCameraAndSetActive(&player.camera, false, 0.0f, 0, 360.0f);
    manager.PushCameraAndSetActive(&combat.camera, false, 0.0f, 10, 360.0f);
    manager.PushCameraAndSetActive(&level.camera, false, 0.0f, 20, 360.0f);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        manager.SerializeSaveData(&writer, "Camera Manager");
    }
    for (const char* line : {"\"Num Cameras\" 2\n", "\"Cam0\" \"PlayerCamera\"\n", "\"CamImportance0\" 0\n",
                             "\"Cam1\" \"LevelCam\"\n", "\"CamImportance1\" 20\n"})
        EXPECT_NE(file.text.find(line), std::string::npos) << line << " in\n" << file.text;

    // Changes the live stack before loading, with Combat on top at 30. Loading must therefore
    // replace the stack and not add to it, or the size and importance below would not match.
    manager.PushCameraAndSetActive(&combat.camera, false, 0.0f, 30, 360.0f);
    // The reader uses the same file object the writer filled, so the position has to go back to
    // the start.
    file.pos = 0;
    {
        AsciiSerializer reader(&file, false);
        manager.SerializeSaveData(&reader, "Camera Manager");
    }
    ASSERT_EQ(manager.GetCameraStack().size(), 2u);
    EXPECT_EQ(manager.GetCameraStack()[0].camera, &player.camera);
    EXPECT_EQ(manager.GetCameraStack()[1].camera, &level.camera);
    EXPECT_EQ(manager.GetActiveCameraImportance(), 20);
    EXPECT_FALSE(manager.IsAnimating());
}

// The account records what happened and not what was requested. Both pushes ask for a blend, but
// the first meets an empty stack and is listed as a cut.
TEST_F(CameraStackTest, TheRunAccountListsActivations)
{
    RunAccount::Instance().Reset();
    RunAccount::Instance().Enable(true);
    Register(a);
    ViewCamera turned{"Turned", Vector3::ZERO, TURNED};
    Register(turned);
    manager.PushCameraAndSetActive(&a.camera, true, 1.0f, 0, 360.0f);
    manager.PushCameraAndSetActive(&turned.camera, true, 1.0f, 0, 360.0f);
    std::vector<std::string> seen;
    for (const RunAccount::Event& event : RunAccount::Instance().GetEvents())
        seen.push_back(event.what);
    EXPECT_EQ(seen, (std::vector<std::string>{"camera A cut", "camera Turned blend"}));
}

// Adds a wind along X and one active camera at z = -6 that looks along Z. The sway is then
// sideways to the view and shows up in a single matrix entry.
class WindSwayTest : public CameraStackTest
{
protected:
    void SetUp() override
    {
        // The base setup resets the manager, so it has to run before the camera is registered and
        // pushed.
        CameraStackTest::SetUp();
        surroundings.player = &player;
        surroundings.wind.currentWindStrength = 0.8f;
        surroundings.wind.windInfluenceStrength = 0.5f;
        surroundings.wind.windDirection = Vector3::X_AXIS;
        Register(sixAway);
        manager.PushCameraAndSetActive(&sixAway.camera, false, 0.0f, 0, 360.0f);
        manager.cameraAffectedByWind = true;
        // A fixed seed makes the random part of the sway repeat from run to run, which the loops
        // and bounds below rely on.
        Random::Seed(1234);
    }

    // The loaded view is the camera's, moved against the sway along the wind.
    void ExpectSwayedView()
    {
        const Matrix4& loaded = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW);
        const Matrix4& own = sixAway.camera.viewMatrix;
        // Entry 12 is the x translation of the view matrix. Moving the camera along +X lowers it,
        // hence the minus sign. The y translation and the rotation must match exactly, as the sway
        // does not touch them.
        EXPECT_NEAR(loaded.entry[12], own.entry[12] - manager.GetWindSway(), 1e-4f);
        EXPECT_EQ(loaded.entry[13], own.entry[13]);
        EXPECT_EQ(loaded.entry[0], own.entry[0]);
    }

    StandInSurroundings surroundings;
    StandInPlayer player;
    ViewCamera sixAway{"SixAway", Vector3(0, 0, -6), AHEAD};
};

TEST_F(WindSwayTest, StrongWindSwaysTheLoadedViewUntilItSettles)
{
    // Returns the matrix by value after a frame of no length, so that later frames cannot change
    // the reference.
    const Matrix4 ownView = [&] {
        manager.Update(0.0f);
        return sixAway.camera.viewMatrix;
    }();
    float highest = 0.0f;
    // Starts above the sway's peak of 1.6, so that the first sample after the rise replaces it.
    float lowestAfterRise = 10.0f;
    bool risen = false;
    int frame = 0;
    // The length of the sway is random, so the loop waits for the flag. The cap of 20000 frames,
    // 1000 s of game time, makes a sway that does not end fail instead of hang.
    for (; frame < 20000 && !manager.HasBeenBlownAway(); ++frame)
    {
        manager.Update(0.05f);
        ExpectSwayedView();
        const float sway = manager.GetWindSway();
        highest = std::max(highest, sway);
        // Latches once the peak is reached. The climb from 0 passes through small values that must
        // not count towards the lowest sway.
        risen = risen || sway >= 1.6f - 1e-3f;
        if (risen)
            lowestAfterRise = std::min(lowestAfterRise, sway);
    }
    ASSERT_TRUE(manager.HasBeenBlownAway());
    EXPECT_NEAR(highest, 1.6f, 1e-3f);
    EXPECT_GE(lowestAfterRise, 1.125f - 1e-3f);
    // A tolerance of zero: the sway goes into the loaded view and must leave the camera's own
    // matrix as it was.
    ExpectNear(sixAway.camera.viewMatrix, ownView, 0.0f);

    // Two seconds let the sway run back to exactly 0, and two more show that it does not start
    // again by itself.
    Frames(40, 0.05f);
    EXPECT_EQ(manager.GetWindSway(), 0.0f);
    Frames(40, 0.05f);
    EXPECT_EQ(manager.GetWindSway(), 0.0f) << "it rests while the wind stays strong";

    surroundings.wind.currentWindStrength = 0.4f; // below the threshold once
    // A single frame of weaker wind clears the flag, after which strong wind can start a new sway.
    manager.Update(0.05f);
    EXPECT_FALSE(manager.HasBeenBlownAway());
    surroundings.wind.currentWindStrength = 0.8f;
    Frames(5, 0.05f);
    EXPECT_GT(manager.GetWindSway(), 0.0f);
}

// Eight frames of strong wind build up some sway. After the wind drops, it is still there at 0.5 s
// and exactly 0 by 1.1 s.
TEST_F(WindSwayTest, BelowTheThresholdTheSwayFadesOutInASecond)
{
    Frames(8, 0.05f);
    ASSERT_GT(manager.GetWindSway(), 0.0f);
    surroundings.wind.currentWindStrength = 0.3f;
    Frames(10, 0.05f);
    EXPECT_GT(manager.GetWindSway(), 0.0f);
    Frames(12, 0.05f);
    EXPECT_EQ(manager.GetWindSway(), 0.0f);
    ExpectSwayedView();
}

// Samples 5 s and keeps the maximum, since one frame could happen to fall on a low point. The same
// setup reaches 1.6 at strength 0.8.
TEST_F(WindSwayTest, AtStrengthPointSixThereIsNoAmplitude)
{
    surroundings.wind.currentWindStrength = 0.6f;
    float highest = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        manager.Update(0.05f);
        highest = std::max(highest, manager.GetWindSway());
    }
    // Only the small lift the sway always adds to what it reached.
    EXPECT_LE(highest, 0.1f + 1e-4f);
}

} // namespace
