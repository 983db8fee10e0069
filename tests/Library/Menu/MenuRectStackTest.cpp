// The rect stack, the traversal state's colours and the menu effects.
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/Menu/Effects/MenuEffects.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Menu/MenuTraversalState.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

void ExpectNear(const Vector2& actual, float x, float y, const char* what)
{
    // The tolerance takes up the rounding of turns and inverses.
    EXPECT_NEAR(actual.x, x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, y, 1e-3f) << what;
}

TEST(MenuRectStackTest, ARectMapsItsLocalSpaceAndTurnsAboutItsCentre)
{
    MenuRectStack stack;
    ExpectNear(stack.Transform(Vector2(3.0f, 4.0f)), 3.0f, 4.0f, "an empty stack changes nothing");
    // A pushed rect makes its top left corner the origin: (0, 0) lands on (10, 20), and (100, 50)
    // on (110, 70).
    stack.Push(MenuRect(FRect(10.0f, 20.0f, 100.0f, 50.0f), 0.0f));
    ExpectNear(stack.Transform(Vector2(0.0f, 0.0f)), 10.0f, 20.0f, "origin");
    ExpectNear(stack.Transform(Vector2(100.0f, 50.0f)), 110.0f, 70.0f, "far corner");
    stack.Pop();

    stack.Push(MenuRect(FRect(10.0f, 20.0f, 100.0f, 50.0f), Math::HALF_PI));
    ExpectNear(stack.Transform(Vector2(50.0f, 25.0f)), 60.0f, 45.0f, "the centre stays");
    // Seen from the centre (60, 45) the corner lies at (-50, -25). A quarter turn brings it to
    // (85, -5) or (35, 95) depending on the direction, which the test leaves open; either is far
    // beyond the limit of 1.
    const Vector2 turned = stack.Transform(Vector2(0.0f, 0.0f));
    EXPECT_GT(std::fabs(turned.x - 10.0f) + std::fabs(turned.y - 20.0f), 1.0f) << "the corner moves";
    // The point lies outside the rect on purpose: the mapping and its inverse are not limited to
    // the rect's area.
    ExpectNear(stack.TransformInv(stack.Transform(Vector2(7.0f, -3.0f))), 7.0f, -3.0f, "inverse");

    // A child rect is placed inside its parent.
    stack.Push(MenuRect(FRect(5.0f, 0.0f, 10.0f, 10.0f), 0.0f));
    const Vector2 child = stack.Transform(Vector2(0.0f, 0.0f));
    stack.Pop();
    // The child's origin is (5, 0) in the parent's space. Taking the expected point from the
    // parent itself keeps the check independent of the parent's turn.
    const Vector2 parentPoint = stack.Transform(Vector2(5.0f, 0.0f));
    ExpectNear(child, parentPoint.x, parentPoint.y, "nested");
}

TEST(MenuRectStackTest, ARectsCornersComeOutInOrderThroughTheStackAndLeaveItAsItWas)
{
    MenuRectStack stack;
    stack.Push(MenuRect(FRect(3.0f, 7.0f, 400.0f, 300.0f), 0.0f));
    Vector2 corners[4];
    // This form pushes the rect, maps its four corners and pops it. The parent's (3, 7) is added
    // to each: 10 + 3 = 13 and 20 + 7 = 27 for the top left, 113 and 77 for the bottom right.
    stack.Transform(MenuRect(FRect(10.0f, 20.0f, 100.0f, 50.0f), 0.0f), corners);
    ExpectNear(corners[0], 13.0f, 27.0f, "top left");
    ExpectNear(corners[1], 113.0f, 27.0f, "top right");
    ExpectNear(corners[2], 113.0f, 77.0f, "bottom right");
    ExpectNear(corners[3], 13.0f, 77.0f, "bottom left");
    EXPECT_EQ(stack.GetSize(), 1) << "the rect is popped again";
    ExpectNear(stack.Transform(Vector2(0.0f, 0.0f)), 3.0f, 7.0f, "the parent is on top again");

    // A turned rect: each corner is its local corner through the rect.
    const MenuRect turned(FRect(10.0f, 20.0f, 100.0f, 50.0f), 0.3f);
    // The corners are taken before the rect is pushed by hand, because the call pushes it itself;
    // the other order would apply the turn twice.
    stack.Transform(turned, corners);
    stack.Push(turned);
    const Vector2 local[4] = {Vector2(0.0f, 0.0f), Vector2(100.0f, 0.0f), Vector2(100.0f, 50.0f),
                              Vector2(0.0f, 50.0f)};
    for (int i = 0; i < 4; ++i)
    {
        const Vector2 expected = stack.Transform(local[i]);
        ExpectNear(corners[i], expected.x, expected.y, "turned corner");
    }
    // Leaves only the parent on the stack, so that the plain rectangle below is moved by (3, 7)
    // alone: -5 + 3 = -2 and 2 + 7 = 9.
    stack.Pop();

    // A plain rectangle has no angle.
    stack.Transform(FRect(-5.0f, 2.0f, 30.0f, 60.0f), corners);
    ExpectNear(corners[0], -2.0f, 9.0f, "plain top left");
    ExpectNear(corners[2], 28.0f, 69.0f, "plain bottom right");
    ExpectNear(corners[3], -2.0f, 69.0f, "plain bottom left");
}

TEST(MenuRectStackTest, APopOnAnEmptyStackLeavesItEmpty)
{
    MenuRectStack stack;
    // The size must stay at 0 and not go below it, or the push that follows would not become the
    // first entry. That push gives 4 + 1 = 5 and 6 + 2 = 8.
    stack.Pop();
    EXPECT_EQ(stack.GetSize(), 0);
    EXPECT_EQ(stack.GetTop(), nullptr);
    stack.Push(MenuRect(FRect(4.0f, 6.0f, 10.0f, 10.0f), 0.0f));
    EXPECT_EQ(stack.GetSize(), 1);
    ExpectNear(stack.Transform(Vector2(1.0f, 2.0f)), 5.0f, 8.0f, "the push after is the first entry");
}

TEST(MenuRectStackTest, PushesBeyondThirtyTwoAreCountedAndTheirPopsBalanceThem)
{
    ScopedReportCapture reports;
    MenuRectStack stack;
    // Each rect shifts by 1 in x, so the x of the mapped origin reads out how many entries are in
    // effect.
    for (int i = 0; i < MenuRectStack::MAX_SIZE; ++i)
        stack.Push(MenuRect(FRect(1.0f, 0.0f, 0.0f, 0.0f), 0.0f));
    ExpectNear(stack.Transform(Vector2(0.0f, 0.0f)), 32.0f, 0.0f, "32 stored");
    // Entries 33 to 35 raise the size but are not stored, so the mapping stays at 32. The three of
    // them cause one report between them.
    for (int i = 0; i < 3; ++i)
        stack.Push(MenuRect(FRect(1.0f, 0.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(stack.GetSize(), 35);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1) << "reported once";
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "deeper than 32 levels are placed as if at level 32\n"));
    // These pops only bring the count from 35 back to 32. Without the counting they would take
    // away stored rects that still belong to outer levels.
    for (int i = 0; i < 3; ++i)
        stack.Pop();
    ExpectNear(stack.Transform(Vector2(0.0f, 0.0f)), 32.0f, 0.0f, "the extra pops removed nothing stored");
    stack.Pop();
    ExpectNear(stack.Transform(Vector2(0.0f, 0.0f)), 31.0f, 0.0f, "then the stored entries go");
}

TEST(MenuTraversalStateTest, TintMultipliesAddsOrReplaces)
{
    MenuTraversalState state(0.0f, false);
    EXPECT_EQ(state.Tint(Color(0.3f, 0.4f, 0.5f, 1.0f)), Color(0.3f, 0.4f, 0.5f, 1.0f)) << "empty stack";
    state.PushColor(Color(0.5f, 0.5f, 0.5f, 1.0f), false);
    EXPECT_EQ(state.Tint(Color::WHITE), Color(0.5f, 0.5f, 0.5f, 1.0f));
    // 0.8 + 0.5 is 1.3 and the alphas add up to 2; both are held at 1.
    EXPECT_EQ(state.TintAdditive(Color(0.8f, 0.8f, 0.8f, 1.0f)), Color(1.0f, 1.0f, 1.0f, 1.0f));
    state.PushColor(Color(0.5f, 1.0f, 1.0f, 0.5f), false);
    EXPECT_EQ(state.Tint(Color::WHITE), Color(0.25f, 0.5f, 0.5f, 0.5f)) << "pushes multiply";
    // With true the pushed colour is not multiplied into the one below but stands alone, and what
    // is asked for no longer matters. Black shows this best, since any multiplication would keep
    // it black.
    state.PushColor(Color(0.1f, 0.2f, 0.3f, 0.4f), true);
    for (const Color& asked : {Color::WHITE, Color::BLACK, Color(0.7f, 0.1f, 0.9f, 0.2f)})
        EXPECT_EQ(state.Tint(asked), Color(0.1f, 0.2f, 0.3f, 0.4f)) << "a replacing colour wins";
    // The product from the two earlier pushes comes back unchanged, so a replacing colour does not
    // overwrite what lies under it.
    state.PopColor();
    EXPECT_EQ(state.Tint(Color::WHITE), Color(0.25f, 0.5f, 0.5f, 0.5f));
}

TEST(MenuTraversalStateTest, EachChannelIsTintedByItsOwnAndClampedToOne)
{
    MenuTraversalState state(0.0f, false);
    // The alpha of 2 tests the clamp: 0.75 * 2 is 1.5 and comes out as 1. The values here are sums
    // of powers of two, so the products are exact and can be compared for equality.
    state.PushColor(Color(0.5f, 0.25f, 0.75f, 2.0f), false);
    EXPECT_EQ(state.Tint(Color(0.5f, 0.5f, 0.5f, 0.75f)), Color(0.25f, 0.125f, 0.375f, 1.0f))
        << "multiplied channel by channel, alpha clamped";
    EXPECT_EQ(state.TintAdditive(Color(0.25f, 0.5f, 0.125f, 0.0f)), Color(0.75f, 0.75f, 0.875f, 1.0f));
    // The stacked alpha is 2 * 0.5 = 1. Had the 2 been clamped when it was pushed, this would give
    // 0.5, so the clamp belongs to the tint and not to the stack. Blue is 0.75 * 0.25 = 0.1875.
    state.PushColor(Color(0.5f, 2.0f, 0.25f, 0.5f), false);
    EXPECT_EQ(state.Tint(Color::WHITE), Color(0.25f, 0.5f, 0.1875f, 1.0f)) << "pushes multiply channel by channel";
    state.PopColor();
    state.PopColor();
    // One pop more than there were pushes; on the empty stack it must do nothing.
    state.PopColor();
    EXPECT_EQ(state.Tint(Color(0.1f, 0.2f, 0.3f, 0.4f)), Color(0.1f, 0.2f, 0.3f, 0.4f)) << "popped empty";
}

// ---- Effects --------------------------------------------------------------------------------

void RunFor(MenuEffect& effect, float seconds, float step = 0.05f)
{
    // The small margin keeps rounding in the summed steps from adding an update: 0.45 seconds in
    // steps of 0.05 are nine updates, even when t ends up slightly below 0.45.
    for (float t = 0.0f; t < seconds - 1e-4f; t += step)
        effect.Update(step);
}

TEST(MenuEffectTest, AFadeRunsToItsTargetAndEndBringsItBackFromWhereItIs)
{
    MenuFadeEffect fade;
    fade.fadeTarget = Color(1.0f, 1.0f, 1.0f, 0.0f);
    fade.fadeTime = 0.5f;
    fade.Reset();
    fade.Start();
    // Nine of the ten steps that make up 0.5 seconds, so the fade must still be running; the next
    // step ends it exactly on the target.
    RunFor(fade, 0.45f);
    EXPECT_FALSE(fade.IsFinished());
    RunFor(fade, 0.05f);
    EXPECT_TRUE(fade.IsFinished());
    EXPECT_FLOAT_EQ(fade.currentValue.alpha, 0.0f);
    fade.End();
    RunFor(fade, 0.45f);
    EXPECT_FALSE(fade.IsFinished());
    RunFor(fade, 0.05f);
    EXPECT_TRUE(fade.IsFinished());
    EXPECT_FLOAT_EQ(fade.currentValue.alpha, 1.0f);

    // From halfway, back takes half the time.
    fade.Start();
    RunFor(fade, 0.25f);
    EXPECT_NEAR(fade.currentValue.alpha, 0.5f, 1e-4f);
    // The way back keeps the speed of a full fade: half the distance takes 0.25 of the 0.5
    // seconds. After 0.2 it is still under way.
    fade.End();
    RunFor(fade, 0.2f);
    EXPECT_FALSE(fade.IsFinished());
    RunFor(fade, 0.05f);
    EXPECT_TRUE(fade.IsFinished());
    EXPECT_FLOAT_EQ(fade.currentValue.alpha, 1.0f);
}

TEST(MenuEffectTest, EqualEndsAndAMoveWithEqualXFinishInTheFirstUpdate)
{
    MenuFadeEffect fade; // opaque white to opaque white
    fade.Reset();
    fade.Start();
    fade.Update(0.01f);
    EXPECT_TRUE(fade.IsFinished());

    MenuMoveEffect move;
    // Only y differs. The move finishes on its x, which has no way to go, so y arrives at 100 in
    // the first update instead of moving there over time.
    move.offsetTarget = Vector2(0.0f, 100.0f);
    move.Reset();
    move.Start();
    move.Update(0.01f);
    EXPECT_TRUE(move.IsFinished());
    EXPECT_EQ(move.currentValue, Vector2(0.0f, 100.0f));
}

TEST(MenuEffectTest, APulsePeaksAtAQuarterTurnAndAfterEndStopsAtItsStart)
{
    MenuColorPulseEffect pulse;
    pulse.fadeStart = Color(0.0f, 0.0f, 0.0f, 1.0f);
    pulse.fadeTarget = Color(1.0f, 1.0f, 1.0f, 1.0f);
    pulse.Reset();
    pulse.Start();
    float peak = 0.0f;
    float peakTime = 0.0f;
    // The wave is 0.5 * (1 - cos 4t), which peaks at t = π / 4, about 0.785. The next peak at
    // 2.356 lies beyond these 1.5 seconds, and the tolerance is just over one step of 0.01.
    for (int i = 1; i <= 150; ++i)
    {
        pulse.Update(0.01f);
        if (pulse.currentValue.red > peak)
        {
            peak = pulse.currentValue.red;
            peakTime = i * 0.01f;
        }
    }
    EXPECT_NEAR(peakTime, 0.785f, 0.011f);
    EXPECT_NEAR(peak, 1.0f, 1e-3f);
    EXPECT_FALSE(pulse.IsFinished()) << "a started pulse never finishes by itself";

    pulse.End();
    int updates = 0;
    // The limit ends the loop should the pulse never finish.
    while (!pulse.IsFinished() && updates < 1000)
    {
        pulse.Update(0.01f);
        ++updates;
    }
    ASSERT_TRUE(pulse.IsFinished());
    EXPECT_EQ(pulse.currentValue, pulse.fadeStart);
    // The same wave at the total time run. At 1.5 seconds it is already down to 0.02 and reaches 0
    // at about 1.571, so the pulse can stop there without a visible jump to its start colour.
    const float wave = 0.5f * (1.0f - std::cos((1.5f + updates * 0.01f) * 4.0f));
    EXPECT_LT(wave, 0.1f) << "it stopped once the wave came near the start";
}

// Every channel follows its own way from start to target; a pulse reset,
// or stopped at its start, starts its wave again from the start.
TEST(MenuEffectTest, APulseMovesEachChannelItsOwnWayAndAResetStartsTheWaveAgain)
{
    MenuColorPulseEffect pulse;
    pulse.fadeStart = Color(0.1f, 0.8f, 0.3f, 0.9f);
    pulse.fadeTarget = Color(0.7f, 0.2f, 0.6f, 0.4f);
    pulse.effectSpeed = 2.0f;
    pulse.Reset();
    pulse.Start();
    pulse.Update(0.5f);
    // Half a second at speed 2 gives 0.5 * (1 - cos 1), about 0.23. Red rises from 0.1 to 0.238
    // while green falls from 0.8 to 0.662, so channels with opposite directions share one wave.
    const float e = 0.5f * (1.0f - std::cos(0.5f * 2.0f));
    auto expect = [&](float wave)
    {
        EXPECT_NEAR(pulse.currentValue.red, 0.1f + 0.6f * wave, 1e-5f);
        EXPECT_NEAR(pulse.currentValue.green, 0.8f - 0.6f * wave, 1e-5f);
        EXPECT_NEAR(pulse.currentValue.blue, 0.3f + 0.3f * wave, 1e-5f);
        EXPECT_NEAR(pulse.currentValue.alpha, 0.9f - 0.5f * wave, 1e-5f);
    };
    expect(e);
    // Moves the wave's time on to 0.75. If the reset kept it, the next half second would end at
    // 1.25, where the wave is about 0.9 instead of 0.23.
    pulse.Update(0.25f);
    pulse.Reset();
    EXPECT_EQ(pulse.currentValue, pulse.fadeStart);
    pulse.Start();
    pulse.Update(0.5f);
    expect(e);
    // Ended, it stops at its start; started again, its wave starts again.
    pulse.End();
    for (int i = 0; i < 1000 && !pulse.IsFinished(); ++i)
        pulse.Update(0.01f);
    ASSERT_TRUE(pulse.IsFinished());
    pulse.Start();
    pulse.Update(0.5f);
    expect(e);
}

TEST(MenuEffectTest, AGroupFinishesWithItsLongestChildAndPopsInReverse)
{
    MenuEffectGroup group;
    // The children are made with new and handed to the group; the test keeps the pointers only to
    // look at them.
    auto* move = new MenuMoveEffect();
    move->offsetTarget = Vector2(100.0f, 0.0f);
    auto* fade = new MenuFadeEffect();
    fade->fadeTarget = Color(1.0f, 1.0f, 1.0f, 0.0f);
    fade->fadeTime = 2.0f;
    group.AddEffect(move);
    group.AddEffect(fade);
    group.Reset();
    group.Start();
    // Four steps of 0.25, which add up without rounding. The move is done after this second, but
    // the fade needs two, and the group waits for it.
    RunFor(group, 1.0f, 0.25f);
    EXPECT_TRUE(move->IsFinished());
    EXPECT_FALSE(group.IsFinished());
    RunFor(group, 1.0f, 0.25f);
    EXPECT_TRUE(group.IsFinished());

    // Both push in a drawing walk; the pops undo the fade's colour first,
    // then the move.
    MenuTraversalState state(0.0f, false);
    group.Push(&state);
    EXPECT_EQ(state.colorTint.size(), 1u);
    ExpectNear(state.menuRectStack.Transform(Vector2(0.0f, 0.0f)), 100.0f, 0.0f, "moved");
    group.Pop(&state);
    EXPECT_TRUE(state.colorTint.empty());
    EXPECT_EQ(state.menuRectStack.GetSize(), 0);

    // An update walk takes the move only.
    MenuTraversalState update(0.1f, true);
    // The colours matter only for drawing, while the move has to be in place in an update as well,
    // so the fade adds nothing here. The pop gets the same state and can match what was pushed.
    group.Push(&update);
    EXPECT_TRUE(update.colorTint.empty());
    EXPECT_EQ(update.menuRectStack.GetSize(), 1);
    group.Pop(&update);
}

TEST(MenuEffectTest, RotationAndScaleActAboutTheItemsCentre)
{
    MenuItem item;
    item.alignedRect = MenuRect(FRect(10.0f, 20.0f, 100.0f, 50.0f), 0.0f);
    MenuTraversalState state(0.0f, false);
    // The effects take their centre from the item on the state, so it has to be pushed before
    // them. Here the centre is 10 + 50 = 60 and 20 + 25 = 45.
    state.PushItem(&item);
    MenuScaleEffect scale;
    scale.Reset();
    // Written after the reset and without an update, so that the push works with exactly this
    // value. The corner's offset (-50, -25) doubles to (-100, -50) and lands on (-40, -5).
    scale.currentValue = 2.0f;
    scale.Push(&state);
    ExpectNear(state.menuRectStack.Transform(Vector2(60.0f, 45.0f)), 60.0f, 45.0f, "scale centre");
    ExpectNear(state.menuRectStack.Transform(Vector2(10.0f, 20.0f)), -40.0f, -5.0f, "scaled corner");
    scale.Pop(&state);
    MenuRotationEffect turn;
    turn.Reset();
    // Half a turn flips the offset (-50, -25) to (50, 25), which is the opposite corner at (110,
    // 70).
    turn.currentValue = Math::PI;
    turn.Push(&state);
    ExpectNear(state.menuRectStack.Transform(Vector2(10.0f, 20.0f)), 110.0f, 70.0f, "half a turn");
    turn.Pop(&state);
    state.PopItem();
}

TEST(MenuEffectTest, CopiesKeepTheirSettingsAndGetNamesNotInUse)
{
    MenuColorPulseEffect pulse;
    pulse.replaceColor = true;
    pulse.effectSpeed = 7.0f;
    pulse.SetName("Menu|pulse");
    std::unique_ptr<MenuEffect> copy(pulse.Clone());
    auto* copied = dynamic_cast<MenuColorPulseEffect*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->replaceColor);
    EXPECT_FLOAT_EQ(copied->effectSpeed, 7.0f);
    EXPECT_EQ(copied->GetName(), nullptr) << "not the name";

    // Names used in the "Menu" cast are passed over.
    CastManager& casts = CastManager::Instance();
    Cast* menuCast = casts.GetCast(String("Menu"));
    // The cast may already exist when the test starts. It is destroyed at the end only if it was
    // made here.
    const bool made = menuCast == nullptr;
    if (made)
        menuCast = casts.CreateCast(String("Menu"), String(""), Cast::GROUP_PERSISTENT);
    ASSERT_NE(menuCast, nullptr);
    MenuFadeEffect taken;
    // Puts the number 0 in use, under another prefix and by an effect of another class; the first
    // new name must still skip to 1.
    menuCast->AddMember(&taken, "Somewhere|ColorPulseEffect0", false, false);
    MenuEffectGroup group;
    group.SetName("Menu|highlight");
    group.AddNewEffect(new MenuColorPulseEffect());
    group.AddNewEffect(new MenuFadeEffect());
    // The effect is a local object, so it leaves the cast before the cast or the object itself
    // goes.
    menuCast->RemoveMember(&taken);
    if (made)
        casts.DestroyCast(String("Menu"));
    ASSERT_EQ(group.effects.size(), 2u);
    EXPECT_STREQ(group.effects[0]->GetName(), "Menu|highlight|lorPulseEffect1")
        << "the class name without its first six characters, past the number in use";
    // The number is 2 although no other name with this ending is in use: numbering does not start
    // again for each class.
    EXPECT_STREQ(group.effects[1]->GetName(), "Menu|highlight|deEffect2");

    MenuEffectGroup copyGroup;
    copyGroup.SetName("Menu|other");
    copyGroup.CopyChildren(&group);
    ASSERT_EQ(copyGroup.effects.size(), 2u);
    // The children are copied with their own class, not as plain effects, and are separate objects
    // under the new group.
    EXPECT_NE(dynamic_cast<MenuColorPulseEffect*>(copyGroup.effects[0]), nullptr);
}

} // namespace
