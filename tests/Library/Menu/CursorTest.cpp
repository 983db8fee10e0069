// The pointer cursor's fades: shown at once, hidden over its time.

#include "Library/Menu/Cursor.h"

#include <gtest/gtest.h>

namespace
{

class CursorTest : public ::testing::Test
{
protected:
    // The cursor is one instance shared by the tests, so a fade left half run would carry over
    // into the next one.
    void TearDown() override { cursor.HideCursor(0.0f); }
    Cursor& cursor = Cursor::Instance();
};

TEST_F(CursorTest, ShownWithoutTimeItIsOpaqueAtOnceAndHiddenOverTimeItFadesLinearly)
{
    cursor.ShowCursor(0.0f);
    EXPECT_TRUE(cursor.IsVisible());
    EXPECT_EQ(cursor.cursorState, Cursor::STATE_NORMAL);
    EXPECT_FLOAT_EQ(cursor.GetAlpha(), 1.0f);

    cursor.HideCursor(0.5f);
    EXPECT_EQ(cursor.cursorState, Cursor::STATE_FADE_OUT);
    for (const float expected : {0.8f, 0.6f, 0.4f, 0.2f})
    {
        cursor.Update(0.1f);
        EXPECT_NEAR(cursor.GetAlpha(), expected, 1e-5f);
        EXPECT_TRUE(cursor.IsVisible());
    }
    // The four updates used 0.4 of the 0.5 seconds. A step of 0.11 goes past the end, so rounding
    // in the summed steps cannot leave a trace of alpha.
    cursor.Update(0.11f);
    EXPECT_FALSE(cursor.IsVisible());
    EXPECT_EQ(cursor.GetAlpha(), 0.0f);
}

TEST_F(CursorTest, AFadeInRisesToFullAndHidingWithoutTimeIsImmediate)
{
    cursor.HideCursor(0.0f);
    EXPECT_FALSE(cursor.IsVisible());
    cursor.ShowCursor(0.4f);
    cursor.Update(0.1f);
    // 0.1 of 0.4 seconds gives 0.25; the 0.31 that follows again oversteps the end.
    EXPECT_NEAR(cursor.GetAlpha(), 0.25f, 1e-5f);
    cursor.Update(0.31f);
    EXPECT_EQ(cursor.cursorState, Cursor::STATE_NORMAL);
    cursor.HideCursor(0.0f);
    EXPECT_EQ(cursor.cursorState, Cursor::STATE_HIDDEN);
}

} // namespace
