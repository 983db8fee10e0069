// UV animation: the matrix of each mode over time, the settings each mode
// reads and writes, and the stage the matrix is loaded into.
#include "Library/Graphics/UvAnimator.h"

#include "Library/Graphics/GraphicsManager.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Runs UvAnimator through its modes and compares the texture matrix, the serialized keys and the
// matrix handed to the graphics manager. A test sets a mode and its settings, Update adds the
// elapsed time and rebuilds the matrix, and this helper compares the elements that the modes
// change: the upper left 2 x 2 part and the offset in row 2. For serialization, a recording
// serializer notes each call, and two readers derived from it supply the mode and the values.
// Setting a mode resets time and matrix, so a test must call Update after it to see movement.
void ExpectMatrix(const Matrix4& m, float m00, float m01, float m10, float m11, float m20, float m21)
{
    EXPECT_NEAR(m[0][0], m00, 1e-5f);
    EXPECT_NEAR(m[0][1], m01, 1e-5f);
    EXPECT_NEAR(m[1][0], m10, 1e-5f);
    EXPECT_NEAR(m[1][1], m11, 1e-5f);
    EXPECT_NEAR(m[2][0], m20, 1e-5f);
    EXPECT_NEAR(m[2][1], m21, 1e-5f);
    EXPECT_EQ(m[2][2], 1.0f);
    EXPECT_EQ(m[3][3], 1.0f);
}

UvAnimator Frames(int columns, int rows, float duration)
{
    UvAnimator animator;
    animator.SetMode(UvAnimator::ANIMATE_FRAMES);
    animator.subDivisionX = columns;
    animator.subDivisionY = rows;
    animator.frameDuration = duration;
    return animator;
}

TEST(UvAnimatorTest, FramesRunLeftToRightThenDownAndWrap)
{
    UvAnimator animator = Frames(4, 2, 0.25f);
    animator.Update(1.3f); // frame 5: column 1, row 1
    ExpectMatrix(animator.GetTextureMatrix(), 0.25f, 0, 0, 0.5f, 0.25f, 0.5f);
    // Update takes the time since the last call, not the total: 1.3 / 0.25 = 5.2 gave frame 5
    // before, and 0.7 more makes 2.0 / 0.25 = 8.
    animator.Update(0.7f); // t = 2.0: frame 8 wraps to 0
    ExpectMatrix(animator.GetTextureMatrix(), 0.25f, 0, 0, 0.5f, 0, 0);
}

TEST(UvAnimatorTest, ADivisionByZeroGivesTheIdentity)
{
    // One zero each for duration, columns and rows, and a negative column count, which would not
    // divide by zero itself but is treated the same way.
    const UvAnimator cases[] = {Frames(4, 2, 0.0f), Frames(0, 2, 0.25f), Frames(4, 0, 0.25f), Frames(-1, 2, 0.25f)};
    // Taken by value, since Update changes the animator and the array is constant.
    for (UvAnimator animator : cases)
    {
        animator.Update(1.3f);
        ExpectMatrix(animator.GetTextureMatrix(), 1, 0, 0, 1, 0, 0);
    }
}

TEST(UvAnimatorTest, ScrollRotateAndScaleFollowTheTime)
{
    UvAnimator scroll;
    scroll.SetMode(UvAnimator::ANIMATE_SCROLL);
    scroll.scrollSpeed = Vector2(0.5f, -2.0f);
    scroll.Update(2.0f);
    // 0.5 x 2 = 1 and -2 x 2 = -4: the offset is not wrapped into the range 0 to 1.
    ExpectMatrix(scroll.GetTextureMatrix(), 1, 0, 0, 1, 1.0f, -4.0f);

    UvAnimator rotate;
    rotate.SetMode(UvAnimator::ANIMATE_ROTATE);
    rotate.SetRotationSpeed(45.0f); // degrees per second
    rotate.Update(2.0f);            // 90 degrees
    // With a cosine of 0 and a sine of 1 the first row is (0, 1) and the second (-1, 0). The zero
    // offset means that the turn is about the texture's origin, not its middle.
    ExpectMatrix(rotate.GetTextureMatrix(), 0, 1, -1, 0, 0, 0);

    UvAnimator scale;
    scale.SetMode(UvAnimator::ANIMATE_SCALE);
    scale.initialScale = Vector2(2.0f, 1.0f);
    scale.scaleSpeed = Vector2(-0.5f, 0.25f);
    scale.Update(2.0f);
    // The speed is added to the initial scale, not multiplied with it: 2 - 0.5 x 2 = 1 and 1 +
    // 0.25 x 2 = 1.5.
    ExpectMatrix(scale.GetTextureMatrix(), 1.0f, 0, 0, 1.5f, 0, 0);
}

TEST(UvAnimatorTest, SetModeKeepsTheIdentityUntilTheNextUpdate)
{
    UvAnimator animator;
    animator.scrollSpeed = Vector2(1.0f, 1.0f);
    animator.SetMode(UvAnimator::ANIMATE_SCROLL);
    animator.Update(1.0f);
    // Setting the mode already in use also starts over: the offset of (1, 1) from the update
    // before is gone, while scrollSpeed keeps its value.
    animator.SetMode(UvAnimator::ANIMATE_SCROLL);
    ExpectMatrix(animator.GetTextureMatrix(), 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(animator.animTimePassed, 0.0f);
    animator.Update(0.5f);
    // Only the 0.5 since SetMode counts; without the reset of the time the offset would be 1.5.
    ExpectMatrix(animator.GetTextureMatrix(), 1, 0, 0, 1, 0.5f, 0.5f);
}

TEST(UvAnimatorTest, AnUnknownModeKeepsTheMatrix)
{
    UvAnimator animator;
    animator.SetMode(UvAnimator::ANIMATE_SCROLL);
    animator.scrollSpeed = Vector2(1.0f, 0.0f);
    animator.Update(0.5f);
    // Written straight into the field, because SetMode would put the identity in place of the
    // matrix that must survive.
    animator.animationMode = static_cast<UvAnimator::AnimationMode>(9);
    animator.Update(0.5f);
    // The offset of 0.5 is left from the first update; had the second one scrolled too, it would
    // be 1.
    ExpectMatrix(animator.GetTextureMatrix(), 1, 0, 0, 1, 0.5f, 0);
}

// Reads "Animation Mode" as the given value and records every call.
class ModeReader : public RecordingSerializer
{
public:
    explicit ModeReader(int mode_) : mode(mode_) {}
    // Makes the animator take values from the serializer, so it may find a mode other than its
    // own.
    bool IsWriting() override { return false; }
    // Records the call first and then replaces the value if the key is the mode; other integers
    // stay as the animator passed them. Overriding one overload hides the others of that name, so
    // the using declaration below brings them back.
    void Update(const char* name, int* value) override
    {
        RecordingSerializer::Update(name, value);
        if (std::string(name) == "Animation Mode")
            *value = mode;
    }
    using RecordingSerializer::Update;
    int mode;
};

TEST(UvAnimatorTest, SerializingWritesOnlyTheKeysOfTheMode)
{
    struct Case
    {
        UvAnimator::AnimationMode mode;
        std::vector<std::string> keys;
    };
    // The keys are compared letter for letter and in order, "Subdivisons" included; ValueReader
    // below answers to the same spelling.
    const Case cases[] = {
        {UvAnimator::ANIMATE_NONE, {"Animation Mode"}},
        {UvAnimator::ANIMATE_SCROLL, {"Animation Mode", "Scroll Speed"}},
        {UvAnimator::ANIMATE_ROTATE, {"Animation Mode", "Rotate Speed"}},
        {UvAnimator::ANIMATE_SCALE, {"Animation Mode", "Initial Scale Factor", "Scale Speed"}},
        {UvAnimator::ANIMATE_FRAMES,
         {"Animation Mode", "Frame Duration", "Horizontal Frame Subdivisons", "Vertical Frame Subdivisons",
          "Loop Animation"}},
    };
    for (const Case& c : cases)
    {
        UvAnimator animator;
        animator.SetMode(c.mode);
        RecordingSerializer writer;
        animator.Serialize(&writer, "Water");
        EXPECT_EQ(writer.Keys(), c.keys) << c.mode;
        EXPECT_EQ(writer.calls.front(), "section UvAnimator Water");
        EXPECT_EQ(writer.calls[1], "hint combobox [none][scroll][rotate][scale][frames]");
        EXPECT_EQ(writer.calls.back(), "end");
    }
}

TEST(UvAnimatorTest, ReadingAChangedModeHintsAndReadsTheNewModesKeys)
{
    UvAnimator animator;
    animator.SetMode(UvAnimator::ANIMATE_SCROLL);
    // The animator scrolls while the reader answers rotate, so the "changed" hint must come right
    // after the mode, and the keys that follow must be those of the new mode.
    ModeReader reader(UvAnimator::ANIMATE_ROTATE);
    animator.Serialize(&reader, "Water");
    const std::vector<std::string> expected = {"section UvAnimator Water",
                                               "hint combobox [none][scroll][rotate][scale][frames]",
                                               "key Animation Mode",
                                               "hint changed",
                                               "key Rotate Speed",
                                               "end"};
    EXPECT_EQ(reader.calls, expected);
    EXPECT_EQ(animator.animationMode, UvAnimator::ANIMATE_ROTATE);

    // The animator already rotates by now, so reading the same mode again must give no hint.
    ModeReader same(UvAnimator::ANIMATE_ROTATE);
    animator.Serialize(&same, "Water");
    EXPECT_EQ(std::count(same.calls.begin(), same.calls.end(), "hint changed"), 0);
}

// Reads every key of a mode from a table of values, each its own.
class ValueReader : public ModeReader
{
public:
    using ModeReader::ModeReader;
    // ModeReader records the call and supplies the mode; this adds the other integers. They all
    // differ, so two settings read into each other's place would show.
    void Update(const char* name, int* value) override
    {
        ModeReader::Update(name, value);
        const std::string key(name);
        if (key == "Horizontal Frame Subdivisons")
            *value = 5;
        else if (key == "Vertical Frame Subdivisons")
            *value = 3;
        else if (key == "Loop Animation")
            *value = 7;
    }
    // A key not listed gets -1, which no test expects, so a misspelt name fails. The vector
    // overload does the same with (-9, -9).
    void Update(const char* name, float* value) override
    {
        RecordingSerializer::Update(name, value);
        const std::string key(name);
        *value = key == "Rotate Speed" ? 45.0f : key == "Frame Duration" ? 0.125f : -1.0f;
    }
    void Update(const char* name, Vector2* value) override
    {
        RecordingSerializer::Update(name, value);
        const std::string key(name);
        *value = key == "Scroll Speed"           ? Vector2(0.5f, -0.25f)
                 : key == "Initial Scale Factor" ? Vector2(2.0f, 3.0f)
                 : key == "Scale Speed"          ? Vector2(0.75f, -0.5f)
                                                 : Vector2(-9.0f, -9.0f);
    }
    using ModeReader::Update;
};

TEST(UvAnimatorTest, EachKeyReadLandsInItsOwnSetting)
{
    // No mode is set on these; each takes its mode from its reader.
    UvAnimator scroll, rotate, scale, frames;
    ValueReader scrollReader(UvAnimator::ANIMATE_SCROLL), rotateReader(UvAnimator::ANIMATE_ROTATE),
        scaleReader(UvAnimator::ANIMATE_SCALE), framesReader(UvAnimator::ANIMATE_FRAMES);
    scroll.Serialize(&scrollReader, "a");
    rotate.Serialize(&rotateReader, "b");
    scale.Serialize(&scaleReader, "c");
    frames.Serialize(&framesReader, "d");
    EXPECT_EQ(scroll.scrollSpeed, Vector2(0.5f, -0.25f));
    EXPECT_FLOAT_EQ(rotate.rotationSpeed, 45.0f);
    EXPECT_EQ(scale.initialScale, Vector2(2.0f, 3.0f));
    EXPECT_EQ(scale.scaleSpeed, Vector2(0.75f, -0.5f));
    EXPECT_FLOAT_EQ(frames.frameDuration, 0.125f);
    EXPECT_EQ(frames.subDivisionX, 5);
    EXPECT_EQ(frames.subDivisionY, 3);
    EXPECT_EQ(frames.frameAnimationLoopCount, 7);
    // Read, the matrix starts where the settings put it: the first of 5 x 3 frames.
    ExpectMatrix(frames.GetTextureMatrix(), 0.2f, 0, 0, 1.0f / 3.0f, 0, 0);
}

// Apply writes to the graphics manager, which is why these tests run on the graphics fixture while
// those above need none.
class UvAnimatorApplyTest : public GraphicsFixture
{
};

TEST_F(UvAnimatorApplyTest, ApplyLoadsTheMatrixIntoTheGivenStage)
{
    UvAnimator animator;
    animator.SetMode(UvAnimator::ANIMATE_SCROLL);
    animator.scrollSpeed = Vector2(0.25f, 0.5f);
    animator.Update(1.0f);
    GraphicsManager& graphics = GraphicsManager::Instance();
    animator.Apply(2);
    ExpectMatrix(graphics.textureMatrix[2], 1, 0, 0, 1, 0.25f, 0.5f);
    // The graphics manager is shared by the whole process, so the stage gets its identity back for
    // later tests.
    graphics.SetTextureMatrix(Matrix4::IDENTITY, 2);
}

} // namespace
