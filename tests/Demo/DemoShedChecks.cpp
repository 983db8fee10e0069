// The play-through's shed in A, on a run's account and pictures: the door's
// states with where the player stood at each change and their sounds, his
// open-door action, the A-button prompt in `shed-door`; the bell's pickup,
// its panel (title and model in `bell-panel`) with the game paused, its
// event after the panel, and the bell no longer drawn.

#include "tests/Demo/DemoShedChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Demo
{

namespace
{

const char* const SHED_DOOR_STATES[] = {"DOOR_OPENING_FRONT", "DOOR_OPEN_FRONT", "DOOR_CLOSING_FRONT", "DOOR_CLOSED"};
// The sound event each of those states starts.
const char* const SHED_DOOR_SOUNDS[] = {"ZAV_01/level01/SFX_DOOR_OPENING01", "ZAV_01/level01/SFX_DOOR_OPEN01",
                                        "ZAV_01/level01/SFX_DOOR_CLOSING01", "ZAV_01/level01/SFX_DOOR_CLOSED01"};
// The door's plane runs along x -6; its front (+z of the door) faces west, into the shed.
constexpr float SHED_DOOR_X = -6.0f;
// The bell's material (data/demo/props/Pickups.txt, "Bronze" 0.85 0.6 0.15) as
// the panel draws it, unlit, and how far the display copy may move a channel.
constexpr int BELL_BRONZE[3] = {217, 153, 38};
constexpr int BELL_TOLERANCE = 12;

// A door's state change: "door ShedDoor state S (was P), player at (X, Y, Z),
// D from it, inside|outside its trigger".
struct DoorChange
{
    double seconds = 0.0;
    std::string state, was;
    float x = 0.0f, y = 0.0f, z = 0.0f, distance = 0.0f;
    bool inside = false;
    std::string line;
};

std::vector<DoorChange> ShedDoorChanges(const DemoRun& run)
{
    std::vector<DoorChange> changes;
    const std::string prefix = "door ShedDoor state ";
    for (const Event& event : run.events)
    {
        if (event.what.compare(0, prefix.size(), prefix) != 0)
            continue;
        DoorChange change;
        change.seconds = event.seconds;
        change.line = event.what;
        char state[32] = {}, was[32] = {}, where[16] = {};
        if (std::sscanf(event.what.c_str() + prefix.size(),
                        "%31s (was %31[A-Z_]), player at (%f, %f, %f), %f from it, %15s its trigger", state, was,
                        &change.x, &change.y, &change.z, &change.distance, where) == 7)
        {
            change.state = state;
            change.was = was;
            change.inside = std::string(where) == "inside";
        }
        changes.push_back(change);
    }
    return changes;
}

// The panel's bell: its material's colour, unlit.
bool PanelBronze(const uint8_t* c)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(c[i] - BELL_BRONZE[i]) > BELL_TOLERANCE)
            return false;
    return true;
}

// The bell in the level, lit by the sun: a bright orange that no floor slab,
// wall or trim of A reaches (their blue stays high where their red does).
bool LitBronze(const uint8_t* c)
{
    return c[0] >= 225 && c[1] >= 150 && c[1] <= 215 && c[2] <= 100;
}

// The account's HUD line of a picture.
std::string HudLine(const DemoRun& run, const std::string& picture)
{
    const Event* panels = run.Find("picture " + picture + " HUD panels shown: ");
    return panels != nullptr ? panels->what : std::string();
}

} // namespace

void CheckShedDoor(const DemoRun& run)
{
    SCOPED_TRACE("the shed's door");
    ASSERT_NE(run.Find("trigger ShedDoor (Door)"), nullptr) << "the level made the door";
    const std::vector<DoorChange> changes = ShedDoorChanges(run);
    ASSERT_EQ(changes.size(), 4u) << "closed, opening, open, closing, closed: once";
    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_EQ(changes[i].state, SHED_DOOR_STATES[i]) << changes[i].line;
        EXPECT_EQ(changes[i].was, i == 0 ? "DOOR_CLOSED" : SHED_DOOR_STATES[i - 1]) << changes[i].line;
        const Event* sound = run.Find(std::string("sound event ") + SHED_DOOR_SOUNDS[i] + " started", changes[i].seconds);
        ASSERT_NE(sound, nullptr) << SHED_DOOR_SOUNDS[i];
        EXPECT_LT(sound->seconds - changes[i].seconds, 0.2) << SHED_DOOR_SOUNDS[i];
    }

    // The player's open-door action, his hand at the knob, then the door swings.
    const Event* action = run.Find("door ShedDoor: the player's open-door action begun");
    ASSERT_NE(action, nullptr);
    const Event* knob = run.Find("door ShedDoor: the player's hand at the knob", action->seconds);
    ASSERT_NE(knob, nullptr);
    EXPECT_LE(knob->seconds, changes[0].seconds);
    EXPECT_LT(changes[0].seconds - knob->seconds, 0.2) << "it opens as the hand reaches the knob";
    // Away from him: its front faces into the shed, and he stands outside, in its trigger.
    EXPECT_GT(changes[0].x, SHED_DOOR_X) << changes[0].line;
    EXPECT_TRUE(changes[0].inside) << changes[0].line;
    // It closes once he is beyond 4 and outside its trigger.
    EXPECT_GT(changes[2].distance, 4.0f) << changes[2].line;
    EXPECT_FALSE(changes[2].inside) << changes[2].line;

    // The prompt before the press: "Open" in the A-button's rectangle, its letters there.
    const Event* shot = PictureNote(run, "shed-door");
    ASSERT_NE(shot, nullptr);
    EXPECT_LT(shot->seconds, action->seconds);
    const std::string hud = HudLine(run, "shed-door");
    ASSERT_NE(hud.find("ButtonA ("), std::string::npos) << hud;
    EXPECT_NE(hud.find("text \"" + DemoText(1120) + "\""), std::string::npos) << hud;
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / "shed-door.png", picture));
    PixelRect prompt;
    ASSERT_TRUE(RectAfter(hud, "ButtonA (", "frame", picture, prompt)) << hud;
    const auto white = [](const uint8_t* c) { return std::min({c[0], c[1], c[2]}) >= 235; };
    EXPECT_GT(CountIn(picture, prompt, white), 40) << "the prompt's letters";
}

void CheckPrayerBell(const DemoRun& run)
{
    SCOPED_TRACE("the prayer bell");
    ASSERT_NE(run.Find("trigger PrayerBell (PickItem)"), nullptr) << "the level made the bell";
    const std::string title = DemoText(112170);
    ASSERT_FALSE(title.empty());

    // The panel with the game paused, the bell in the inventory; the event
    // once, after the panel has closed, with the game running.
    const Event* shown = run.Find("HUD pickup panel shown: ");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->what, "HUD pickup panel shown: title \"" + title + "\", model shown, game paused");
    const Event* taken = run.Find("pickup PrayerBell: item 112170 taken");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->what, "pickup PrayerBell: item 112170 taken, the inventory holds 1, its event waits for the panel");
    EXPECT_NEAR(taken->seconds, shown->seconds, 0.05);
    const Event* closed = run.Find("HUD pickup panel closed", shown->seconds);
    ASSERT_NE(closed, nullptr);
    const Event* event = run.Find("pickup PrayerBell: TYPE_ITEM_PICKED_UP with ");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->what, "pickup PrayerBell: TYPE_ITEM_PICKED_UP with 112170 sent, game running");
    EXPECT_GE(event->seconds, closed->seconds) << "only after the panel closed";
    EXPECT_EQ(run.Find("pickup PrayerBell: TYPE_ITEM_PICKED_UP with ", event->seconds + 0.001), nullptr) << "once";

    // The panel's picture, taken while it showed: its title's letters and the
    // bell's colours in its model area.
    const Event* shot = PictureNote(run, "bell-panel");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(shot->seconds, shown->seconds);
    EXPECT_LT(shot->seconds, closed->seconds);
    const std::string hud = HudLine(run, "bell-panel");
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / "bell-panel.png", picture));
    PixelRect titleRect, modelRect;
    ASSERT_TRUE(RectAfter(hud, "title \"" + title + "\"", "frame", picture, titleRect)) << hud;
    ASSERT_TRUE(RectAfter(hud, ", model", "frame", picture, modelRect)) << hud;
    const auto white = [](const uint8_t* c) { return std::min({c[0], c[1], c[2]}) >= 200; };
    EXPECT_GT(CountIn(picture, titleRect, white), 60) << "the title's letters";
    EXPECT_GT(CountIn(picture, modelRect, PanelBronze), 1000) << "the bell turning in the panel";
    // Its whole description, typed out by A, wrapped on lines of its box.
    const std::string description = DemoText(112180);
    ASSERT_FALSE(description.empty());
    EXPECT_NE(hud.find("text \"" + description + "\""), std::string::npos) << hud;
    PixelRect textRect;
    ASSERT_TRUE(RectAfter(hud, "PickupText (", "frame", picture, textRect)) << hud;
    EXPECT_EQ(TextLinesIn(picture, textRect.left, textRect.top, textRect.right, textRect.bottom, 200), 6)
        << "the description on its six lines";

    // Drawn in the level until taken, not from the panel's picture on; where
    // it stood, no bell colours then.
    bool sawDrawn = false;
    const std::string prefix = "picture ";
    const std::string bell = ": pickup PrayerBell (item 112170) ";
    for (const Event& note : run.events)
    {
        const size_t at = note.what.find(bell);
        if (note.what.compare(0, prefix.size(), prefix) != 0 || at == std::string::npos)
            continue;
        const bool drawn = note.what.compare(at + bell.size(), 6, "drawn,") == 0;
        if (note.seconds < taken->seconds)
        {
            sawDrawn = sawDrawn || drawn;
            continue;
        }
        EXPECT_FALSE(drawn) << note.what;
        const std::string name = note.what.substr(prefix.size(), at - prefix.size());
        Picture after;
        PixelRect where;
        if (ReadPicture(run.shots / (name + ".png"), after) && RectAfter(note.what, bell, "view", after, where))
        {
            EXPECT_LT(CountIn(after, where, LitBronze), 5) << name << ": no bell where it stood";
        }
    }
    EXPECT_TRUE(sawDrawn) << "the pictures before the pickup have it drawn";
}

} // namespace Demo
