/*
 * Checks how rectangles and points of an authored reference screen are mapped to the current one,
 * and how the alignments that steer this are stored. The conversion works from static values in
 * Align2d, which SetReferenceScreen derives from its arguments and from the sizes GraphicsManager
 * holds at that moment. The fixture therefore sets the sizes first and the reference screen
 * second, and tests that need other sizes repeat that order or go through Resize.
 * ReferenceScreenScope swaps the values for the length of a block. The last test takes a Specifier
 * through text and binary serializers and compares what comes back.
 */
#include "Library/Graphics/2d/Align2d.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// 1024 x 576 onto 640 x 480, frame buffer and window alike.
class Align2dTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is a singleton, so its window and target sizes are saved before they are
        // changed and would otherwise leak into later tests.
        GraphicsManager& graphics = GraphicsManager::Instance();
        savedWindow[0] = graphics.GetWindowWidth();
        savedWindow[1] = graphics.GetWindowHeight();
        savedTarget[0] = graphics.GetFramebufferRenderTarget()->GetWidth();
        savedTarget[1] = graphics.GetFramebufferRenderTarget()->GetHeight();
        graphics.GetFramebufferRenderTarget()->SetSize(640, 480);
        graphics.SetWindowSize(640, 480);
        // Has to follow the two size calls: it reads the frame buffer and window sizes when
        // called, and setting a size alone doesn't refresh Align2d.
        Align2d::SetReferenceScreen(1024.0f, 576.0f, 640.0f, 480.0f);
    }
    void TearDown() override
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.GetFramebufferRenderTarget()->SetSize(savedTarget[0], savedTarget[1]);
        // Resize, unlike SetWindowSize, also makes Align2d take up the sizes again. The target is
        // restored before it because the current size is read from the target.
        graphics.Resize(savedWindow[0], savedWindow[1]);
    }
    int savedWindow[2] = {};
    int savedTarget[2] = {};
};

void ExpectRect(const FRect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

TEST_F(Align2dTest, TheDefaultConversionScalesUniformlyFromTheTopLeft)
{
    // 640 / 1024 = 0.625 across and 480 / 576 = 0.8333 down. The uniform scale uses 0.625 on both
    // axes, which keeps proportions.
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScale.x, 0.625f);
    EXPECT_NEAR(Align2d::referenceToCurrentScale.y, 0.8333f, 1e-4f);
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScaleUniform.y, 0.625f);
    // The default alignments use the uniform scale for positions too: y is 100 x 0.625 = 62.5, not
    // 100 x 0.8333 = 83.3.
    ExpectRect(Align2d::ConvertRect(FRect(100.0f, 100.0f, 200.0f, 50.0f)), 62.5f, 62.5f, 125.0f, 31.25f);
}

TEST_F(Align2dTest, AlignmentsTable)
{
    using A = Align2d;
    // One row of the table: an authored rectangle, a separate alignment for each of its four
    // values, and the rectangle expected on the 640 x 480 screen.
    struct Case
    {
        FRect rect;
        A::CoordAlign left;
        A::CoordAlign top;
        A::SizeAlign width;
        A::SizeAlign height;
        FRect expected;
    };
    // The vertical factor, about 0.8333, kept as a fraction so that the expected values are
    // computed at float precision.
    const float sy = 480.0f / 576.0f;
    // Border distances are measured on the reference screen: 1024 - 900 - 100 = 24, 576 - 400 -
    // 100 = 76 and 576 - 476 - 100 = 0. The size then subtracted from the current screen is the
    // converted one, so a bottom-right position depends on the size alignment of its axis: 640 -
    // 15 - 62.5 = 562.5 for a uniformly scaled width.
    const Case cases[] = {
        // The distance from the right border stays: 640 - 24 - 100.
        {FRect(900, 0, 100, 10), A::COORD_ALIGN_BOTTOMRIGHT_FIXED, A::COORD_ALIGN_TOPLEFT_FIXED,
         A::SIZE_FIXED, A::SIZE_FIXED, FRect(516, 0, 100, 10)},
        // Centred whatever the authored position.
        {FRect(3, 700, 100, 100), A::COORD_ALIGN_CENTER, A::COORD_ALIGN_CENTER, A::SIZE_SCALE_UNIFORM,
         A::SIZE_SCALE_UNIFORM, FRect(320 - 31.25f, 240 - 31.25f, 62.5f, 62.5f)},
        // The height follows the horizontal factor.
        {FRect(0, 0, 100, 100), A::COORD_ALIGN_TOPLEFT_FIXED, A::COORD_ALIGN_TOPLEFT_FIXED, A::SIZE_SCALE,
         A::SIZE_FIXED_WITH_RATIO, FRect(0, 0, 62.5f, 62.5f)},
        {FRect(0, 476, 100, 100), A::COORD_ALIGN_TOPLEFT_SCALE, A::COORD_ALIGN_BOTTOMRIGHT_SCALE,
         A::SIZE_SCALE, A::SIZE_SCALE, FRect(0, 480 - 100 * sy, 62.5f, 100 * sy)},
        // The distance from the border scales too: 640 - 24 x 0.625 - 62.5, 480 - 76 x sy - 100.
        {FRect(900, 400, 100, 100), A::COORD_ALIGN_BOTTOMRIGHT_SCALE, A::COORD_ALIGN_BOTTOMRIGHT_SCALE,
         A::SIZE_SCALE_UNIFORM, A::SIZE_FIXED, FRect(562.5f, 480 - 76 * sy - 100, 62.5f, 100)},
        // Full screen covers the frame buffer.
        {FRect(10, 10, 1, 1), A::COORD_ALIGN_FULLSCREEN, A::COORD_ALIGN_FULLSCREEN, A::SIZE_ALIGN_FULLSCREEN,
         A::SIZE_ALIGN_FULLSCREEN, FRect(0, 0, 640, 480)},
        // Unknown alignments leave the values.
        {FRect(7, 8, 9, 10), static_cast<A::CoordAlign>(9), static_cast<A::CoordAlign>(9),
         static_cast<A::SizeAlign>(9), static_cast<A::SizeAlign>(9), FRect(7, 8, 9, 10)},
    };
    for (const Case& c : cases)
    {
        // The authored position differs in each row, so it is enough to identify the one that
        // failed.
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y);
        const FRect r = Align2d::ConvertRect(c.rect, c.left, c.top, c.width, c.height);
        ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST_F(Align2dTest, ASameSizedScreenMapsRectanglesOntoThemselves)
{
    // Reference and current size are equal, so each factor is 1 and fixed and scaled alignments
    // must agree. From the right border: 640 - 30 - 50 = 560, and back 640 - 560 - 50 = 30. Centre
    // and full screen are left out because they ignore the authored position.
    const Align2d::ReferenceScreenScope same(640.0f, 480.0f, 640.0f, 480.0f);
    for (Align2d::CoordAlign align :
         {Align2d::COORD_ALIGN_TOPLEFT_FIXED, Align2d::COORD_ALIGN_BOTTOMRIGHT_FIXED,
          Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_BOTTOMRIGHT_SCALE})
    {
        for (Align2d::SizeAlign size : {Align2d::SIZE_FIXED, Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE,
                                        Align2d::SIZE_FIXED_WITH_RATIO})
            ExpectRect(Align2d::ConvertRect(FRect(30, 40, 50, 60), align, align, size, size), 30, 40, 50, 60);
    }
}

TEST_F(Align2dTest, AScopeRestoresThePreviousScreen)
{
    {
        // The inner block ends the scope's life before the checks below, since its destructor does
        // the restoring. Within it the factor is 640 / 1280 = 0.5.
        const Align2d::ReferenceScreenScope layout(1280.0f, 720.0f, 640.0f, 480.0f);
        EXPECT_FLOAT_EQ(Align2d::referenceSize.x, 1280.0f);
        EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScale.x, 0.5f);
    }
    EXPECT_FLOAT_EQ(Align2d::referenceSize.x, 1024.0f);
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScale.x, 0.625f);
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScale.y, 480.0f / 576.0f);
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScaleUniform.x, 0.625f);
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScaleUniform.y, 0.625f);
}

// Inside the scope every value differs from the one before, on both axes, so a value put back
// into the wrong slot shows.
TEST_F(Align2dTest, AScopeOnAnotherFrameBufferAndWindowPutsEveryValueBackInItsOwnSlot)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.GetFramebufferRenderTarget()->SetSize(800, 500);
    graphics.SetWindowSize(1000, 400);
    // Takes up 800 x 500 and 1000 x 400. These are the values that must be back after the scope.
    Align2d::SetReferenceScreen(1024.0f, 576.0f, 640.0f, 480.0f);
    // Changed in the manager only; Align2d keeps the earlier sizes until the scope below reads
    // these.
    graphics.GetFramebufferRenderTarget()->SetSize(720, 540);
    graphics.SetWindowSize(960, 300);
    {
        const Align2d::ReferenceScreenScope layout(1280.0f, 720.0f, 320.0f, 360.0f);
        EXPECT_FLOAT_EQ(Align2d::framebufferSize.x, 720.0f);
        EXPECT_FLOAT_EQ(Align2d::framebufferSize.y, 540.0f);
        EXPECT_FLOAT_EQ(Align2d::windowSize.x, 960.0f);
        EXPECT_FLOAT_EQ(Align2d::windowSize.y, 300.0f);
        // The ratio is frame buffer over window on each axis: 720 / 960 = 0.75 and 540 / 300 =
        // 1.8.
        EXPECT_FLOAT_EQ(Align2d::correctionRatio.x, 0.75f);
        EXPECT_FLOAT_EQ(Align2d::correctionRatio.y, 1.8f);
        EXPECT_FLOAT_EQ(Align2d::halfFramebuffer.x, 360.0f);
        EXPECT_FLOAT_EQ(Align2d::halfFramebuffer.y, 270.0f);
        // The full-screen rectangle follows the current size given to the scope, not the 720 x 540
        // frame buffer.
        ExpectRect(Align2d::fullscreenRect, 0.0f, 0.0f, 320.0f, 360.0f);
    }
    EXPECT_FLOAT_EQ(Align2d::referenceSize.x, 1024.0f);
    EXPECT_FLOAT_EQ(Align2d::referenceSize.y, 576.0f);
    EXPECT_FLOAT_EQ(Align2d::currentSize.x, 640.0f);
    EXPECT_FLOAT_EQ(Align2d::currentSize.y, 480.0f);
    // The manager still holds 720 x 540 and 960 x 300 here, so 800 x 500 and 1000 x 400 can only
    // come from saved copies. Restoring by calling SetReferenceScreen again would fail these
    // checks.
    EXPECT_FLOAT_EQ(Align2d::framebufferSize.x, 800.0f);
    EXPECT_FLOAT_EQ(Align2d::framebufferSize.y, 500.0f);
    EXPECT_FLOAT_EQ(Align2d::windowSize.x, 1000.0f);
    EXPECT_FLOAT_EQ(Align2d::windowSize.y, 400.0f);
    // Again frame buffer over window, now with the saved sizes: 800 / 1000 and 500 / 400.
    EXPECT_FLOAT_EQ(Align2d::correctionRatio.x, 0.8f);
    EXPECT_FLOAT_EQ(Align2d::correctionRatio.y, 1.25f);
    EXPECT_FLOAT_EQ(Align2d::halfFramebuffer.x, 400.0f);
    EXPECT_FLOAT_EQ(Align2d::halfFramebuffer.y, 250.0f);
    ExpectRect(Align2d::fullscreenRect, 0.0f, 0.0f, 640.0f, 480.0f);
}

TEST_F(Align2dTest, ANewCurrentSizeKeepsTheReferenceAndRescales)
{
    Align2d::SetCurrentSize(800.0f, 600.0f);
    EXPECT_FLOAT_EQ(Align2d::currentSize.x, 800.0f);
    EXPECT_FLOAT_EQ(Align2d::currentSize.y, 600.0f);
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScale.x, 800.0f / 1024.0f);
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScale.y, 600.0f / 576.0f);
    // The uniform factor is 800 / 1024 = 0.78125 on the vertical axis too, though that axis by
    // itself would scale by about 1.04.
    EXPECT_FLOAT_EQ(Align2d::referenceToCurrentScaleUniform.y, 800.0f / 1024.0f);
    EXPECT_FLOAT_EQ(Align2d::fullscreenRect.height, 600.0f);
}

TEST_F(Align2dTest, ResizeAnnouncesTheReferenceScreenAgain)
{
    // Moves the current size away from the target's, so that its return to 640 shows Resize at
    // work.
    Align2d::SetCurrentSize(100.0f, 100.0f);
    GraphicsManager::Instance().Resize(0, -5);
    EXPECT_FLOAT_EQ(Align2d::currentSize.x, 640.0f) << "the target's size";
    // A window width of 0 is raised to 1, which keeps the ratio below finite: 640 / 1 = 640.
    EXPECT_FLOAT_EQ(Align2d::windowSize.x, 1.0f);
    EXPECT_FLOAT_EQ(Align2d::correctionRatio.x, 640.0f);
    const Vector2 p = Align2d::ScreenToFramebuffer(Vector2(512.0f, 288.0f));
    EXPECT_FLOAT_EQ(p.x, 320.0f) << "the centre stays the centre";
}

// The stand-in's PAL picture: a 640 x 456 frame buffer shown in a 726 x 542 window. The pointer,
// read on the reference screen, lands where the ratio-corrected drawing puts the frame's pixel
// under it: its centre on the frame's centre, its corners on the frame's corners, and a menu
// item under it wherever the item is drawn.
TEST_F(Align2dTest, ThePointerOnTheReferenceScreenLandsOnTheFramePixelUnderIt)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.GetFramebufferRenderTarget()->SetSize(640, 456);
    graphics.Resize(726, 542);
    struct Case
    {
        // The pointer is in reference coordinates, the pixel in frame buffer coordinates. The
        // pixel is plain scaling by 640 / 1024 and 456 / 576: (256, 432) gives (160, 342).
        Vector2 pointer;
        Vector2 pixel;
    };
    const Case cases[] = {
        {{512.0f, 288.0f}, {320.0f, 228.0f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        {{1024.0f, 576.0f}, {640.0f, 456.0f}},
        {{256.0f, 432.0f}, {160.0f, 342.0f}},
    };
    for (const Case& c : cases)
    {
        // ScreenToFramebuffer alone yields the position before ratio correction, the space in
        // which items are laid out. Correcting it as a drawn point would be must give the frame's
        // pixel, so the two functions have to stay inverse to each other up to that scaling.
        Vector2 drawn = Align2d::ScreenToFramebuffer(c.pointer);
        Align2d::CorrectRatio(&drawn, 1);
        EXPECT_NEAR(drawn.x, c.pixel.x, 1e-3f) << c.pointer.x << ", " << c.pointer.y;
        EXPECT_NEAR(drawn.y, c.pixel.y, 1e-3f) << c.pointer.x << ", " << c.pointer.y;
    }

    // A menu's root covers the frame; an item of the reference screen inside it is hit where
    // it is drawn.
    const FRect root = Align2d::ConvertRect(FRect(0.0f, 0.0f, 1024.0f, 576.0f), Align2d::COORD_ALIGN_FULLSCREEN,
                                            Align2d::COORD_ALIGN_FULLSCREEN, Align2d::SIZE_ALIGN_FULLSCREEN,
                                            Align2d::SIZE_ALIGN_FULLSCREEN);
    // The smaller of 640 / 1024 = 0.625 and 456 / 576 = 0.7917, so the item keeps its proportions
    // and fits the root.
    const float scale = std::min(root.width / 1024.0f, root.height / 576.0f);
    // Comes to x 257.5, y 193.75, width 125 and height 30, with its centre at (320, 208.75).
    const FRect item(root.x + 412.0f * scale, root.y + 310.0f * scale, 200.0f * scale, 48.0f * scale);
    const FRect onFrame = Align2d::CorrectRatio(item);
    const Vector2 centre(onFrame.x + 0.5f * onFrame.width, onFrame.y + 0.5f * onFrame.height);
    // Turns the drawn centre from a frame pixel back into the reference coordinates a pointer is
    // read in.
    const Vector2 hit =
        Align2d::ScreenToFramebuffer(Vector2(centre.x * 1024.0f / 640.0f, centre.y * 576.0f / 456.0f));
    // Compared with the uncorrected item, as hit testing uses the laid-out rectangle and only
    // drawing applies the ratio.
    EXPECT_NEAR(hit.x, item.x + 0.5f * item.width, 1e-3f);
    EXPECT_NEAR(hit.y, item.y + 0.5f * item.height, 1e-3f);
}

// A binary writer as far as the specifier can tell.
class BinaryRecorder : public RecordingSerializer
{
public:
    // Only this answer differs from the plain recorder, so any change in the keys written is due
    // to the specifier asking for it.
    bool IsBinary() const override { return true; }
};

TEST_F(Align2dTest, ASpecifierAtItsOwnersDefaultsWritesNoKeysToTextAndAllToBinary)
{
    Align2d::Specifier specifier(Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_TOPLEFT_SCALE,
                                 Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        specifier.Serialize(&writer, "Frame");
    }
    EXPECT_EQ(file.text.find("\"Left\""), std::string::npos) << file.text;
    // The section's header is still written when its keys are left out.
    EXPECT_NE(file.text.find("[Alignment] \"Frame\""), std::string::npos) << file.text;

    // Built with the same alignments as the one written. The text carries no values, so the reader
    // must leave these as they are.
    Align2d::Specifier read(Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_TOPLEFT_SCALE,
                            Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
    SerializationTest::StringFile input(file.text);
    {
        AsciiSerializer reader(&input, false);
        read.Serialize(&reader, "Frame");
    }
    EXPECT_EQ(read.leftAlign, specifier.leftAlign);
    EXPECT_EQ(read.widthAlign, specifier.widthAlign);

    BinaryRecorder binary;
    specifier.Serialize(&binary, "Frame");
    const std::vector<std::string> keys = {"Left", "Top", "Width", "Height"};
    // The order matters as well as the set, because the binary form stores the values without
    // names.
    EXPECT_EQ(binary.Keys(), keys);
    // The binary serializer itself: four big-endian integers, read back equal.
    Align2d::Specifier odd(Align2d::COORD_ALIGN_FULLSCREEN, Align2d::COORD_ALIGN_TOPLEFT_SCALE,
                           Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_FIXED_WITH_RATIO);
    BinarySerializer binaryWriter(nullptr, true);
    odd.Serialize(&binaryWriter, "Frame");
    // Four integers of 4 bytes make 16, so neither the keys nor the name "Frame" take up space.
    // Asserted because the bytes are read back next.
    ASSERT_EQ(binaryWriter.GetWrittenLength(), 16);
    const std::vector<unsigned char> bytes(binaryWriter.GetWrittenData(),
                                           binaryWriter.GetWrittenData() + binaryWriter.GetWrittenLength());
    Align2d::Specifier fromBinary;
    BinarySerializer binaryReader(bytes.data(), static_cast<int>(bytes.size()));
    fromBinary.Serialize(&binaryReader, "Frame");
    EXPECT_EQ(fromBinary.leftAlign, odd.leftAlign);
    EXPECT_EQ(fromBinary.topAlign, odd.topAlign);
    EXPECT_EQ(fromBinary.widthAlign, odd.widthAlign);
    EXPECT_EQ(fromBinary.heightAlign, odd.heightAlign);

    // Other values are written to text and read back.
    Align2d::Specifier moved(Align2d::COORD_ALIGN_CENTER, Align2d::COORD_ALIGN_BOTTOMRIGHT_FIXED,
                             Align2d::SIZE_FIXED, Align2d::SIZE_SCALE_UNIFORM);
    SerializationTest::StringFile second;
    {
        AsciiSerializer writer(&second, true);
        moved.Serialize(&writer, "Frame");
    }
    // Not given the expected values, unlike the reader of the first case, so they have to arrive
    // through the text.
    Align2d::Specifier back;
    SerializationTest::StringFile secondInput(second.text);
    {
        AsciiSerializer reader(&secondInput, false);
        back.Serialize(&reader, "Frame");
    }
    EXPECT_EQ(back.leftAlign, Align2d::COORD_ALIGN_CENTER);
    EXPECT_EQ(back.topAlign, Align2d::COORD_ALIGN_BOTTOMRIGHT_FIXED);
    EXPECT_EQ(back.widthAlign, Align2d::SIZE_FIXED);
    EXPECT_EQ(back.heightAlign, Align2d::SIZE_SCALE_UNIFORM);
}

} // namespace
