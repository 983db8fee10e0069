// Level 2 run end to end: the title, a save slot's choices, the level select
// and level 2 started from it, the player walking up its yard, the inventory
// opened, a note of its first book read and the inventory closed, a jug
// smashed by the pick axe, a bundle of incense sticks and an oxygen bottle
// taken (the thin air having taken some of the player's life), the health
// shrine healing him, the save point saving, a damage power-up taken, a gate
// opening because he holds it, a scene past it (his stand-in walking under a
// spline camera and turning its head, his place taken back, a mirror imaging
// him, the chase camera's close profile), a farmer caught by the grabber in
// the sensing view and held, and the level's end fading back to the title.
// Run twice side by side: the second run must draw the same pictures.

#include "tests/Demo/DemoRun.h"
#include "tests/Demo/DemoSaveChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Demo;

constexpr int LEVEL_TWO_FRAMES = 2340;

// The account's lines from the title to the level, in this order: the slot's
// "Level select", the level select's "Level 2" and its messages to the
// level-select logic, the switch, level 2 built and entered, the player at
// its start position.
const char* const LEVEL_SELECT_COURSE[] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect selected",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level1 selected",
    "menu item LevelSelectMenu|level2 selected",
    "menu item LevelSelectMenu|level2 sent SetMode GameZavState;SetLevel 2;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL02",
    "level 2 Level002 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: 9)",
    "player in sector A at (0.00, 0.03, -6.00)",
    "sound event ZAV_01/level02/AMB_LEVEL02 started",
};

// The inventory's course, in this order: opened, its books listed with the
// first book's note unread, the books page, the book, its note read, the
// inventory closed.
const char* const INVENTORY_COURSE[] = {
    "script StartArea on 17 runs CommandSetInventoryItem",
    "menu Inventory shown",
    "inventory: books listed; book 1 holds 1 notes, 1 unread",
    "menu item Inventory|MainButtonGroup|Books|BooksButtonImage sent OnMainButtonConfirmed Books",
    "menu item Inventory|BooksScreen|BookButtons|Book1|Book1ButtonImage sent OnBookConfirm Book1",
    "menu item Inventory|BooksScreen|BookInfoBackground|BookPages|BookPages01 sent OnBookPageConfirm 1",
    "inventory: note 111130 read; book 1 holds 1 notes, 0 unread",
    "menu Inventory closed",
};

// Each inventory picture: the game paused or running, the panel shown or not.
struct InventoryPicture
{
    const char* name;
    bool paused;
};
const InventoryPicture INVENTORY_PICTURES[] = {
    {"inventory-weapons", true}, {"inventory-books", true},   {"inventory-notes", true},
    {"inventory-note", true},    {"inventory-closed", false},
};

void CheckInventory(const DemoRun& run)
{
    ASSERT_EQ(FindInOrder(run, INVENTORY_COURSE).size(), std::size(INVENTORY_COURSE));
    for (const InventoryPicture& shot : INVENTORY_PICTURES)
    {
        SCOPED_TRACE(shot.name);
        const Event* note = run.Find(std::string("picture ") + shot.name + " cutscene: ");
        ASSERT_NE(note, nullptr);
        EXPECT_NE(note->what.find(shot.paused ? "; game paused" : "; game running"), std::string::npos)
            << note->what;
        Picture picture;
        ASSERT_TRUE(ReadPicture(run.shots / (std::string(shot.name) + ".png"), picture));
        if (shot.paused)
            CheckMenuPicture(run, shot.name);
    }
    // Each step of the inventory shows something else: the weapons, the books,
    // the book's list, the note's text.
    Picture previous;
    ASSERT_TRUE(ReadPicture(run.shots / (std::string(INVENTORY_PICTURES[0].name) + ".png"), previous));
    for (size_t i = 1; i + 1 < std::size(INVENTORY_PICTURES); ++i)
    {
        Picture next;
        ASSERT_TRUE(ReadPicture(run.shots / (std::string(INVENTORY_PICTURES[i].name) + ".png"), next));
        EXPECT_GT(CountDiffering(next, &previous), 300) << INVENTORY_PICTURES[i].name;
        previous = next;
    }
    // The note's text on the panel: its letters in the middle of it, which the list had not.
    Picture list, text;
    ASSERT_TRUE(ReadPicture(run.shots / "inventory-notes.png", list));
    ASSERT_TRUE(ReadPicture(run.shots / "inventory-note.png", text));
    EXPECT_GT(CountBright(text, 90, 170, 380, 270), 200) << "the note's lines";
    EXPECT_LT(CountBright(list, 90, 170, 380, 270), 20) << "no text there on the list";
}

// B swings the pick axe through the jug ahead: it breaks once, at the
// swing's height, with its sound.
void CheckJugSmashed(const DemoRun& run)
{
    const Event* closed = run.Find("menu Inventory closed");
    ASSERT_NE(closed, nullptr);
    const Event* swing = run.Find("player state melee", closed->seconds);
    ASSERT_NE(swing, nullptr) << "B swung the pick axe";
    const Event* broken = run.Find("smashable Jug broken at (", swing->seconds);
    ASSERT_NE(broken, nullptr) << "the swing broke the jug";
    EXPECT_LT(broken->seconds - swing->seconds, 1.0);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int pieces = 0;
    ASSERT_EQ(std::sscanf(broken->what.c_str(), "smashable Jug broken at (%f, %f, %f): %d pieces", &x, &y, &z,
                          &pieces),
              4)
        << broken->what;
    EXPECT_NEAR(y, 1.0f, 0.1f) << "at the swing's height";
    EXPECT_NEAR(z, -2.3f, 0.25f) << "in the jug's box";
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(run.Find("smashable Jug broken", broken->seconds + 0.01), nullptr) << "once";
    const Event* sound = run.Find(
        "sound event ZAV_01/Sfx/player_foley/smashable_objects/Jug_Break_01 started", broken->seconds);
    ASSERT_NE(sound, nullptr);
    EXPECT_LT(sound->seconds - broken->seconds, 0.2);
}

// A material's colour as the pickup panel draws its model, unlit.
std::function<bool(const uint8_t*)> PanelMaterial(float red, float green, float blue)
{
    return [=](const uint8_t* c)
    {
        const float wanted[3] = {red * 255.0f, green * 255.0f, blue * 255.0f};
        for (int i = 0; i < 3; ++i)
            if (std::abs(c[i] - wanted[i]) > 12.0f)
                return false;
        return true;
    };
}

// Pixels of the item's model in the model area of the pickup panel of a picture.
int ModelPixels(const Picture& picture, const std::string& hud, const std::function<bool(const uint8_t*)>& colour)
{
    PixelRect model;
    if (!RectAfter(hud, ", model", "frame", picture, model))
        return -1;
    return CountIn(picture, model, colour);
}

// The pickups on the yard's path: each drawn before and gone after, taken with
// the account's lines in this order, and what the HUD showed.
struct Pickup
{
    const char* element;
    int item;
    const char* before;
    const char* after;
    std::vector<std::string> course;
};

void CheckPickups(const DemoRun& run)
{
    const Pickup pickups[] = {
        {"Incense",
         111360,
         "incense-prompt",
         "incense-taken",
         {"picture incense-prompt HUD panels shown: ", "pickup Incense: TYPE_ITEM_PICKED_UP with 111360 sent",
          "pickup Incense: item 111360 taken, the inventory holds 1",
          "picture incense-taken HUD panels shown: "}},
        {"OxygenBottle",
         211190,
         "incense-taken",
         "bottle-taken",
         {"HUD pickup panel shown: title \"Oxygen bottle\", model shown, game paused",
          "pickup OxygenBottle: item 211190 taken, the inventory holds 1, its event waits for the panel",
          "picture bottle-panel HUD panels shown: ", "HUD pickup panel closed",
          "pickup OxygenBottle: TYPE_ITEM_PICKED_UP with 211190 sent, game running"}},
    };
    for (const Pickup& pickup : pickups)
    {
        SCOPED_TRACE(pickup.element);
        const std::string seen =
            std::string("pickup ") + pickup.element + " (item " + std::to_string(pickup.item) + ")";
        EXPECT_NE(run.Find(std::string("picture ") + pickup.before + ": " + seen + " drawn"), nullptr);
        EXPECT_NE(run.Find(std::string("picture ") + pickup.after + ": " + seen + " not drawn"), nullptr);
        EXPECT_EQ(FindInOrder(run, pickup.course).size(), pickup.course.size());
    }
    const Event* prompt = run.Find("picture incense-prompt HUD panels shown: ");
    ASSERT_NE(prompt, nullptr);
    EXPECT_NE(prompt->what.find("text \"Take\""), std::string::npos) << prompt->what;
    const Event* counted = run.Find("picture incense-taken HUD panels shown: ");
    ASSERT_NE(counted, nullptr);
    EXPECT_NE(counted->what.find("text \"You found an incense stick. You now hold 1.\""), std::string::npos)
        << counted->what;
    // The panel's title and first line on its right half, gone once MINUS has closed it.
    Picture panel, closed;
    ASSERT_TRUE(ReadPicture(run.shots / "bottle-panel.png", panel));
    ASSERT_TRUE(ReadPicture(run.shots / "bottle-taken.png", closed));
    EXPECT_GT(CountBright(panel, 310, 112, 470, 170), 150) << "the panel's title and text";
    // Its whole text, typed out by A, wrapped on the lines of its box below the title.
    EXPECT_EQ(TextLinesIn(panel, 310, 112, 470, 310), 7) << "the title and the text's six lines";
    EXPECT_LT(CountBright(closed, 310, 112, 470, 170), 20) << "no panel once closed";
    // The bottle turning in the panel's model area, in its steel.
    const Event* shown = run.Find("picture bottle-panel HUD panels shown: ");
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(ModelPixels(panel, shown->what, PanelMaterial(0.45f, 0.6f, 0.7f)), 3000) << shown->what;
}

// The thin air's one blow before the new bottle, none after it; the shrine,
// with the incense stick, gives the life back over its healing time, the
// player held under remote control to its music meanwhile.
void CheckOxygenAndShrine(const DemoRun& run)
{
    const Event* blow = run.Find("player life 0.500 -> 0.450 of 0.500");
    ASSERT_NE(blow, nullptr) << "no bottle left: the thin air took some life";
    const Event* bottle = run.Find("HUD pickup panel closed");
    ASSERT_NE(bottle, nullptr);
    EXPECT_LT(blow->seconds, bottle->seconds);
    for (const char* picture : {"bottle-taken", "shrine-prompt", "shrine-healing"})
    {
        const Event* hud = run.Find(std::string("picture ") + picture + " HUD panels shown: ");
        ASSERT_NE(hud, nullptr) << picture;
        EXPECT_NE(hud->what.find("OxygenBottle"), std::string::npos)
            << "the HUD shows the supply: " << hud->what;
    }
    EXPECT_FLOAT_EQ(PlayerLifeIn(run, "shrine-prompt"), 0.45f);
    const char* const course[] = {
        "trigger Shrine delivered 256 first",
        "picture shrine-prompt HUD panels shown: ",
        "player state remote control",
        "sound event ZAV_01/music/health/MUS_MEDITATE_01 started",
        "player life 0.499 -> 0.500 of 0.500",
        "player state movement",
        "sound event ZAV_01/music/health/MUS_MEDITATE_01 stopped",
    };
    const std::vector<const Event*> events = FindInOrder(run, course, bottle->seconds);
    ASSERT_EQ(events.size(), std::size(course));
    EXPECT_NEAR(events[5]->seconds - events[2]->seconds, 5.0, 0.1) << "held for the healing time";
    for (const Event& event : run.events)
    {
        float before = 0.0f, after = 0.0f, most = 0.0f;
        if (event.seconds > bottle->seconds &&
            std::sscanf(event.what.c_str(), "player life %f -> %f of %f", &before, &after, &most) == 3)
        {
            EXPECT_GE(after, before) << "no blow once the new bottle is open: " << event.what;
        }
    }
    const Event* prompt = run.Find("picture shrine-prompt HUD panels shown: ");
    EXPECT_NE(prompt->what.find("text \"Heal\""), std::string::npos) << prompt->what;
    const Event* burnt = run.Find("picture shrine-healing HUD panels shown: ");
    ASSERT_NE(burnt, nullptr);
    EXPECT_NE(burnt->what.find("text \"You have no incense stick left.\""), std::string::npos) << burnt->what;
    EXPECT_GT(PlayerLifeIn(run, "shrine-healing"), 0.45f);
    EXPECT_FLOAT_EQ(PlayerLifeIn(run, "shrine-healed"), 0.5f);
}

// The blessing statue, a damage power-up, taken past the save point: its
// panel with the statue's name and text, the item held; then the gate ahead,
// shut until the player holding the statue walks into the box before it.
void CheckPowerUpAndGate(const DemoRun& run)
{
    const char* const course[] = {
        "trigger Blessing delivered 256 first",
        "player state context action",
        "HUD pickup panel shown: title \"Blessing statue\", model shown, game paused",
        "pickup Blessing: item 902000 taken, the inventory holds 1, its event waits for the panel",
        "picture blessing-panel HUD panels shown: ",
        "HUD pickup panel closed",
        "pickup Blessing: TYPE_ITEM_PICKED_UP with 902000 sent, game running",
        "picture gate-shut: ",
        "script GateCheck on 256 runs CommandSetParameter",
        "barrier Gate opens",
        "picture gate-open: ",
    };
    const std::vector<const Event*> events = FindInOrder(run, course);
    ASSERT_EQ(events.size(), std::size(course));
    EXPECT_LT(events[9]->seconds - events[8]->seconds, 0.1) << "the gate opens as the script runs";
    const Event* shut = run.Find("barrier Gate");
    ASSERT_NE(shut, nullptr);
    EXPECT_EQ(shut->what, "barrier Gate blocks") << "shut from the start";
    EXPECT_EQ(run.Find("barrier Gate", shut->seconds + 0.01), events[9]) << "shut until then";
    EXPECT_NE(run.Find("picture blessing-panel: pickup Blessing (item 902000) not drawn"), nullptr);
    EXPECT_NE(run.Find("picture saving: pickup Blessing (item 902000) drawn"), nullptr);
    // The panel: its title and the whole text, typed out by A.
    const Event* panel = events[4];
    for (const std::string& text : {DemoText(902000), DemoText(902010)})
        EXPECT_NE(panel->what.find("\"" + text + "\""), std::string::npos) << text << " in " << panel->what;
    Picture shown, closed;
    ASSERT_TRUE(ReadPicture(run.shots / "blessing-panel.png", shown));
    ASSERT_TRUE(ReadPicture(run.shots / "gate-shut.png", closed));
    const int letters = CountBright(shown, 310, 112, 470, 270);
    EXPECT_GT(letters, 1200) << "the panel's title and its lines";
    // The longest description of the demo's pickups, whole on one page: its
    // seventh line ("hard.") drawn in the text box, no page after it.
    EXPECT_NE(panel->what.find(", page 1, the last"), std::string::npos) << panel->what;
    PixelRect textRect;
    ASSERT_TRUE(RectAfter(panel->what, "PickupText (", "frame", shown, textRect)) << panel->what;
    EXPECT_EQ(TextLinesIn(shown, textRect.left, textRect.top, textRect.right, textRect.bottom), 7)
        << "the description on its seven lines";
    EXPECT_LT(CountBright(closed, 310, 112, 470, 270), letters / 3) << "no panel once closed, the gate's motes there";
    // The statue turning in the panel's model area: its stone and its golden crown.
    EXPECT_GT(ModelPixels(shown, panel->what, PanelMaterial(0.75f, 0.7f, 0.55f)), 3000) << panel->what;
    EXPECT_GT(ModelPixels(shown, panel->what, PanelMaterial(0.95f, 0.75f, 0.2f)), 200) << panel->what;
    // The gate's wall of motes drawn while it is shut, gone once it is open.
    const Event* motes = run.Find("picture gate-shut: particle systems drawn (live particles): ");
    ASSERT_NE(motes, nullptr);
    EXPECT_NE(motes->what.find("Barrier_ground"), std::string::npos) << motes->what;
    const Event* open = run.Find("picture gate-open: particle systems drawn (live particles): ");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->what.find("Barrier_ground"), std::string::npos) << open->what;
    // Through the gate: the player walked on past where it stands.
    PlayerSeen through;
    ASSERT_TRUE(PlayerIn(run, "gate-open", through));
    EXPECT_GT(through.x, 6.3f) << through.line;
}

// A stand-in's line in a picture's account.
struct DollySeen
{
    float x = 0.0f, y = 0.0f, z = 0.0f, facing = 0.0f, head = 0.0f, weight = 0.0f;
    std::string target;
    std::string line;
};

bool DollyIn(const DemoRun& run, const std::string& picture, DollySeen& seen)
{
    const std::string prefix = "picture " + picture + ": dolly StandIn at (";
    const Event* note = run.Find(prefix);
    if (note == nullptr)
        return false;
    seen.line = note->what;
    char target[32] = {};
    if (std::sscanf(
            note->what.c_str() + prefix.size(),
            "%f, %f, %f), facing %f degrees, head turned %f degrees, look-at weight %f toward %31[A-Za-z]",
            &seen.x, &seen.y, &seen.z, &seen.facing, &seen.head, &seen.weight, target) != 7)
        return false;
    seen.target = target;
    return true;
}

// Where the mirror's image of the player stands in a picture and where the
// view shows it, as fractions of the view.
struct ImageSeen
{
    float x = 0.0f, y = 0.0f, z = 0.0f, facing = 0.0f, fade = 0.0f;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    std::string line;
};

bool MirrorImageIn(const DemoRun& run, const std::string& picture, ImageSeen& seen)
{
    const std::string prefix = "picture " + picture + ": mirror Mirror images the player at (";
    const Event* note = run.Find(prefix);
    if (note == nullptr)
        return false;
    seen.line = note->what;
    return std::sscanf(
               note->what.c_str() + prefix.size(),
               "%f, %f, %f) facing %f degrees, fade %f, bounding sphere (%*f, %*f, %*f) radius %*f within "
               "(%f, %f)-(%f, %f)",
               &seen.x, &seen.y, &seen.z, &seen.facing, &seen.fade, &seen.left, &seen.top, &seen.right,
               &seen.bottom) == 9;
}

// The camera's place in a picture's first line.
bool CameraIn(const DemoRun& run, const std::string& picture, std::string& id, float& x, float& y, float& z)
{
    const Event* note = PictureNote(run, picture);
    if (note == nullptr)
        return false;
    const size_t at = note->what.find(", camera ");
    char name[32] = {};
    return at != std::string::npos &&
           std::sscanf(note->what.c_str() + at, ", camera %31s at (%f, %f, %f)", name, &x, &y, &z) == 4 &&
           (id = name, true);
}

// The scene past the gate: the box holds and hides the player, his stand-in
// walks its path under the spline camera, its head turning to the shrine as
// the look-at fades in (60 degrees at most, to its right: the shrine lies
// west of it as it walks south); at its path's end it stands idle, the player
// takes its place, the chase camera is back, the mirror images him facing
// him, and the close profile brings the chase camera in over his shoulder.
void CheckScene(const DemoRun& run)
{
    const char* const course[] = {
        "picture gate-open: ",
        "trigger SceneArea delivered 256 first",
        "script SceneArea on 256 runs CommandPlayerSetRemoteControl",
        "script SceneArea on 256 runs CommandHide",
        "element StandIn enabled by a script",
        "camera SceneView cut",
        "script SceneArea on 256 runs CommandControlLookat",
        "player state remote control",
        "picture scene-start: dolly StandIn at (",
        "script SceneArea on 256 runs CommandPlayAnimation",
        "picture scene-look: dolly StandIn at (",
        "script SceneArea on 256 runs CommandSwitchDollyPropToCharacter",
        "camera PlayerCamera cut",
        "player state movement",
        "picture mirror: mirror Mirror images the player at (",
        "script SceneArea on 256 runs CommandSetCameraProfile",
        "picture profile: ",
        "element SceneArea disabled by a script",
        "trigger LevelEnd delivered 256 first",
    };
    const std::vector<const Event*> events = FindInOrder(run, course);
    ASSERT_EQ(events.size(), std::size(course));
    EXPECT_NEAR(events[11]->seconds - events[1]->seconds, 4.0, 0.1) << "the scene's length";
    EXPECT_NEAR(events[9]->seconds - events[1]->seconds, 2.6, 0.1) << "the stand-in's walk";
    EXPECT_EQ(run.Find("element Player "), nullptr) << "the player is held, never disabled";

    // The stand-in on its way and at its end, the view on it.
    DollySeen walking, arrived;
    ASSERT_TRUE(DollyIn(run, "scene-start", walking));
    ASSERT_TRUE(DollyIn(run, "scene-look", arrived));
    for (const DollySeen* seen : {&walking, &arrived})
    {
        EXPECT_NEAR(seen->x, 7.15f, 0.01f) << seen->line;
        EXPECT_NEAR(seen->facing, 180.0f, 0.5f) << "along its path, south: " << seen->line;
        EXPECT_EQ(seen->target, "Shrine") << seen->line;
        EXPECT_NE(seen->line.find(" within ("), std::string::npos) << "in the view: " << seen->line;
    }
    EXPECT_GT(walking.z, 3.8f) << walking.line;
    EXPECT_LT(walking.z, 5.8f) << walking.line;
    EXPECT_NEAR(arrived.z, 3.5f, 0.01f) << "its path's end: " << arrived.line;
    EXPECT_GT(walking.weight, 0.3f) << walking.line;
    EXPECT_LT(walking.weight, 0.95f) << "still fading in: " << walking.line;
    EXPECT_NEAR(walking.head, 60.0f * walking.weight, 1.5f)
        << "the turn grows with the weight: " << walking.line;
    EXPECT_FLOAT_EQ(arrived.weight, 1.0f) << arrived.line;
    EXPECT_NEAR(arrived.head, 60.0f, 0.5f)
        << "the shrine lies 90 degrees aside; the head stops at 60: " << arrived.line;
    std::string camera;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_TRUE(CameraIn(run, "scene-start", camera, x, y, z));
    EXPECT_EQ(camera, "SceneView");
    float laterX = 0.0f;
    ASSERT_TRUE(CameraIn(run, "scene-look", camera, laterX, y, z));
    EXPECT_EQ(camera, "SceneView");
    EXPECT_GT(laterX, x + 0.8f) << "the spline camera glides east";
    EXPECT_EQ(run.Find("picture mirror: dolly StandIn"), nullptr) << "the stand-in is gone once replaced";

    // The player where the stand-in stopped, facing as it did, and his image
    // 5 ahead of him across the mirror, facing back, in the view.
    PlayerSeen held, replaced;
    ASSERT_TRUE(PlayerIn(run, "scene-look", held));
    EXPECT_EQ(held.state, "remote control") << held.line;
    ASSERT_TRUE(PlayerIn(run, "mirror", replaced));
    EXPECT_NEAR(replaced.x, 7.15f, 0.01f) << replaced.line;
    EXPECT_NEAR(replaced.z, 3.5f, 0.01f) << replaced.line;
    EXPECT_NE(replaced.line.find("facing 180.0 degrees"), std::string::npos) << replaced.line;
    EXPECT_EQ(run.Find("picture scene-look: mirror "), nullptr) << "the mirror hidden until the switch";
    for (const char* picture : {"mirror", "profile"})
    {
        SCOPED_TRACE(picture);
        ImageSeen image;
        ASSERT_TRUE(MirrorImageIn(run, picture, image));
        EXPECT_NEAR(image.x, 7.15f, 0.01f) << image.line;
        EXPECT_NEAR(image.z, -1.5f, 0.01f) << image.line;
        EXPECT_NEAR(std::fmod(image.facing, 360.0f), 0.0f, 0.5f) << "facing back north: " << image.line;
        EXPECT_FLOAT_EQ(image.fade, 1.0f);
        EXPECT_GT(image.left, 0.0f) << image.line;
        EXPECT_LT(image.right, 1.0f) << image.line;
        EXPECT_GT(image.top, 0.0f) << image.line;
        EXPECT_LT(image.bottom, 1.0f) << image.line;
        // The image's coat above the player's own shoulders: red where the
        // wall and the snow would be.
        Picture shot;
        ASSERT_TRUE(ReadPicture(run.shots / (std::string(picture) + ".png"), shot));
        const ViewRows view = FindViewRows(shot);
        const int rows = view.bottom - view.top;
        const int left = static_cast<int>(image.left * static_cast<float>(shot.width));
        const int right = static_cast<int>(image.right * static_cast<float>(shot.width));
        const int top = view.top + static_cast<int>(image.top * static_cast<float>(rows));
        const int middle =
            view.top + static_cast<int>((image.top + image.bottom) * 0.5f * static_cast<float>(rows));
        int coat = 0;
        for (int py = top; py < middle; ++py)
            for (int px = left; px < right; ++px)
            {
                const uint8_t* p = shot.At(px, py);
                coat += p[0] > 110 && p[0] > p[1] + 60 && p[0] > p[2] + 60 ? 1 : 0;
            }
        EXPECT_GT(coat, 40) << "the image's coat drawn";
    }

    // The close profile: the chase camera from about 3 behind him to closer,
    // moved off to his side.
    ASSERT_TRUE(CameraIn(run, "mirror", camera, x, y, z));
    EXPECT_EQ(camera, "PlayerCamera");
    const float before = std::hypot(x - replaced.x, z - replaced.z);
    EXPECT_NEAR(before, 3.0f, 0.1f) << "the default profile's distance";
    float sideX = 0.0f, sideZ = 0.0f;
    ASSERT_TRUE(CameraIn(run, "profile", camera, sideX, y, sideZ));
    EXPECT_EQ(camera, "PlayerCamera");
    EXPECT_LT(std::hypot(sideX - replaced.x, sideZ - replaced.z), before - 0.5f) << "closer";
    EXPECT_LT(sideX, replaced.x - 0.3f) << "off to his right (west, as he faces south)";
}

// The farmer the scene's end brings, caught in the sensing view: it fades in
// as he aims, the grabber's blade catches it, he holds it (the sticks turning
// nothing meanwhile), lets it go and walks off before it reaches him.
void CheckGrab(const DemoRun& run)
{
    const char* const course[] = {
        "picture profile: ",
        "script SceneArea on 256 runs CommandSetInventoryItem",
        "element Farmer01 enabled by a script",
        "player state aiming",
        "enemy Farmer01 fading in at (",
        "picture aim: enemy Farmer01 at (",
        "grabber thrown Farmer01 at (",
        "grabber caught Farmer01 at (",
        "player holds Farmer01",
        "player state grabbed enemy",
        "enemy Farmer01 state STATE_GRABBED",
        "picture grab-hold: player at (",
        "picture grab-stick: player at (",
        "player lets go of Farmer01",
        "player state aiming",
        "player state movement",
        "trigger LevelEnd delivered 256 first",
    };
    const std::vector<const Event*> events = FindInOrder(run, course);
    ASSERT_EQ(events.size(), std::size(course));
    EXPECT_LT(events[7]->seconds - events[6]->seconds, 1.0) << "the blade's flight";
    EXPECT_LT(events[8]->seconds - events[7]->seconds, 0.1) << "held as it is caught";
    EXPECT_EQ(run.Find("grabber out of range"), nullptr);
    EXPECT_EQ(run.Find("enemy Farmer01 dealt"), nullptr) << "gone before it reaches him";
    EXPECT_EQ(run.Find("player lets go of Farmer01", events[8]->seconds + 0.01), events[13])
        << "held until B is let go";

    EnemySeen farmer;
    ASSERT_TRUE(EnemyIn(run, "aim", "Farmer01", farmer));
    EXPECT_FLOAT_EQ(farmer.opacity, 1.0f) << "sensed: " << farmer.line;
    EXPECT_NE(farmer.line.find(" within ("), std::string::npos) << "in the view: " << farmer.line;
    // Aiming and holding, the player is seen over his shoulder, the farmer ahead.
    CheckOverTheShoulder(run, "aim");
    CheckOverTheShoulder(run, "grab-hold");
    // Held, the stick turns neither him nor the view: he keeps facing the
    // farmer, the sensing camera looks where it looked.
    PlayerSeen held, pushed;
    ASSERT_TRUE(PlayerIn(run, "grab-hold", held));
    ASSERT_TRUE(PlayerIn(run, "grab-stick", pushed));
    EXPECT_EQ(held.state, "grabbed enemy") << held.line;
    EXPECT_EQ(pushed.state, "grabbed enemy") << pushed.line;
    const auto facing = [](const PlayerSeen& seen)
    {
        const size_t at = seen.line.find(", facing ");
        float degrees = -1.0f;
        return at != std::string::npos && std::sscanf(seen.line.c_str() + at, ", facing %f", &degrees) == 1
                   ? degrees
                   : -1.0f;
    };
    EXPECT_NEAR(facing(pushed), facing(held), 5.0f) << pushed.line;
    for (const char* picture : {"grab-hold", "grab-stick"})
    {
        const Event* note = PictureNote(run, picture);
        ASSERT_NE(note, nullptr) << picture;
        EXPECT_NE(note->what.find("camera SensingCamera at ("), std::string::npos) << note->what;
    }
    const Event* before = PictureNote(run, "grab-hold");
    const Event* after = PictureNote(run, "grab-stick");
    // The eye and the point it looks at: neither turned nor raised nor lowered.
    const auto view = [](const Event* note, float(&v)[6])
    {
        const size_t at = note->what.find("camera SensingCamera at (");
        return at != std::string::npos &&
               std::sscanf(note->what.c_str() + at,
                           "camera SensingCamera at (%f, %f, %f) looking at (%f, %f, %f)", &v[0], &v[1],
                           &v[2], &v[3], &v[4], &v[5]) == 6;
    };
    float held0[6] = {}, pushed0[6] = {};
    ASSERT_TRUE(view(before, held0));
    ASSERT_TRUE(view(after, pushed0));
    EXPECT_NEAR(pushed0[1], held0[1], 0.02f) << "the eye's height: " << after->what;
    EXPECT_NEAR(pushed0[4], held0[4], 0.02f) << "the look's height: " << after->what;
    EXPECT_LT(std::hypot(pushed0[3] - held0[3], pushed0[5] - held0[5]), 0.15f) << after->what;
}

// The level's end: the box by the mirror fades to black and switches to
// the title, level 2's sound going with it.
void CheckLevelEnd(const DemoRun& run)
{
    const char* const course[] = {
        "trigger LevelEnd delivered 256 first",
        "script LevelEnd on 256 runs CommandPlayCutscene",
        "cutscene without video: fade out 1.00 s, fade in 0.00 s, next level 88888",
        "picture level-end cutscene: fading out",
        "switch MainMenuState",
        // The aware farmer switched the music to one of the combat musics.
        "sound event ZAV_01/music/Combat_Music_NEW",
        "MainMenuState entered (level casts: 0)",
        "picture level2-title: ",
    };
    const std::vector<const Event*> events = FindInOrder(run, course);
    ASSERT_EQ(events.size(), std::size(course));
    EXPECT_NEAR(events[4]->seconds - events[2]->seconds, 1.0, 0.1) << "the switch after the fade";
    EXPECT_NE(events[5]->what.find(" stopped"), std::string::npos) << events[5]->what;
    EXPECT_NE(run.Find("sound event ZAV_01/level02/AMB_LEVEL02 stopped", events[2]->seconds), nullptr);
    EXPECT_EQ(run.Find("menu PauseMenu shown"), nullptr) << "the level's end, not the pause menu";
    EXPECT_EQ(run.Find("picture level2-title: player at"), nullptr) << "no level under the title";
    // Most of the way through the fade: the picture far darker than the
    // gate's just before.
    Picture fading, before;
    ASSERT_TRUE(ReadPicture(run.shots / "level-end.png", fading));
    ASSERT_TRUE(ReadPicture(run.shots / "gate-open.png", before));
    const ViewRows view = FindViewRows(before);
    const int lit = CountBright(before, 0, view.top, before.width, view.bottom, 150);
    EXPECT_GT(lit, before.width * 50) << "the yard in daylight";
    EXPECT_LT(CountBright(fading, 0, view.top, fading.width, view.bottom, 150), lit / 4) << "faded towards black";
}

TEST(DemoLevelTwoTest, TheLevelSelectStartsLevelTwoAndItsYardIsWalked)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    setup.keepFlash = true;
    const RunPair runs = RunTwice("level2", DemoScript("level2.txt"), LEVEL_TWO_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);

    const std::vector<const Event*> course = FindInOrder(run, LEVEL_SELECT_COURSE);
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));
    EXPECT_EQ(run.Find("menu item SaveSlotMenu|newGame sent"), nullptr) << "the level select, not a new game";
    EXPECT_EQ(run.Find("level 1 "), nullptr) << "level 1 was never built";
    CheckMenuPicture(run, "level-select");

    // Up the yard: the player walked along +z from his start, stayed in A,
    // and the yard's pictures show it.
    PlayerSeen start, walked;
    ASSERT_TRUE(PlayerIn(run, "yard-start", start));
    ASSERT_TRUE(PlayerIn(run, "yard-walk", walked));
    EXPECT_NEAR(start.z, -6.0f, 0.05f) << start.line;
    EXPECT_GT(walked.z, start.z + 2.0f) << walked.line;
    EXPECT_LT(walked.z, 6.0f) << "short of the block: " << walked.line;
    for (const PlayerSeen* seen : {&start, &walked})
    {
        EXPECT_EQ(seen->sector, "A") << seen->line;
        EXPECT_TRUE(seen->onView) << seen->line;
    }
    Picture first, second;
    ASSERT_TRUE(ReadPicture(run.shots / "yard-start.png", first));
    ASSERT_TRUE(ReadPicture(run.shots / "yard-walk.png", second));
    EXPECT_GT(CountDiffering(first), first.width * first.height / 4)
        << "the yard is drawn, not a plain frame";
    EXPECT_GT(CountDiffering(second, &first), second.width * second.height / 20) << "the walk moved the view";

    // Each step of the level shows something new.
    static const char* const STEPS[] = {"yard-walk",
                                        "inventory-weapons",
                                        "inventory-closed",
                                        "jug-smashed",
                                        "incense-prompt",
                                        "incense-taken",
                                        "bottle-panel",
                                        "bottle-taken",
                                        "shrine-prompt",
                                        "shrine-healing",
                                        "saving",
                                        "blessing-panel",
                                        "gate-shut",
                                        "gate-open",
                                        "scene-start",
                                        "scene-look",
                                        "mirror",
                                        "profile",
                                        "aim",
                                        "grab-hold",
                                        "grab-stick",
                                        "level-end",
                                        "level2-title"};
    ExpectEachPictureDiffers(run, STEPS);

    CheckInventory(run);
    CheckJugSmashed(run);
    CheckPickups(run);
    CheckOxygenAndShrine(run);

    CheckSaveFile(run, 2, "saving", false);
    CheckSameSaveFiles(run, runs.again);
    CheckPowerUpAndGate(run);
    CheckScene(run);
    CheckGrab(run);
    CheckLevelEnd(run);

    CheckSamePicturesAndClear(runs,
                              {"level-select",    "yard-start",      "yard-walk",      "inventory-weapons",
                               "inventory-books", "inventory-notes", "inventory-note", "inventory-closed",
                               "incense-prompt",  "incense-taken",   "bottle-panel",   "bottle-taken",
                               "shrine-prompt",   "shrine-healing",  "shrine-healed",  "saving",
                               "blessing-panel",  "gate-shut",       "gate-open",      "scene-start",
                               "scene-look",      "mirror",          "profile",        "aim",
                               "grab-hold",       "grab-stick",      "level-end",      "level2-title"});
}

} // namespace
