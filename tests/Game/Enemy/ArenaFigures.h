/*
 * Builds two small animated figures from four text constants and makes them readable as disc
 * files. Two constants describe figures, which PutFigure parses and splits into model and clip
 * files; the other two are XML libraries, stored byte for byte, whose entries point at those clip
 * files by path. The Figures constructor writes the files first, then starts the two managers and
 * notes which libraries are already loaded. Its destructor hands that note to UnloadFigures, which
 * removes just the later ones. A clip is usable only while its figure block, its file path and its
 * library entry agree.
 */
#pragma once
// Blocky figures of the monk and the climber for the arena, written with the
// animation kit's writer onto a disc of the test's own where the game looks
// for them: the rigs and skins the character table names, and the libraries
// "Monk" and "Climber" with every clip the two classes map. Both face +Z,
// their right side along +X; the sense bone is "bjSpine5" and the orb's hand
// "bjRightHand". Root motion runs along +Z in "mo_hover_driveby" and
// "walk01"; the turns end with "animEnd" (monk) and "endAnim" (climber).

#include "Game/Assets/AssetManager.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Arena
{

// Colours of the figures' materials, kept apart from the arena's own.
constexpr float MONK_ROBE[3] = {0.85f, 0.35f, 0.05f};
// Repeats the numbers of the "material Hide" line in CLIMBER_FIGURE, as MONK_ROBE repeats those of
// "material Robe" in MONK_FIGURE. Nothing ties the constants to the texts, so a colour has to be
// changed in both places, or a test that looks for it in a picture will search for the wrong one.
constexpr float CLIMBER_HIDE[3] = {0.2f, 0.75f, 0.3f};

// Bone positions are offsets from the parent, so heights add up: the root at 1.0 and five steps of
// 0.1 put bjSpine5 at 1.5, the head at 1.65 and the right hand at 1.5 - 0.45 = 1.05. Boxes are
// relative to their bone; the root's reaches down to 1.0 - 0.6 = 0.4, so the legless monk hangs
// above the floor. A position key replaces the bone's offset, which is why root keys repeat the
// height 1.0. A turn key is an axis and degrees. mo_special02 starts at the -90 where mo_special01
// ends, so the arm does not jump between them.
inline const char* const MONK_FIGURE = R"(
skeleton MonkSkeleton
bone bjRoot at 0 1.0 0
bone bjSpine1 at 0 0.1 0 parent bjRoot
bone bjSpine2 at 0 0.1 0 parent bjSpine1
bone bjSpine3 at 0 0.1 0 parent bjSpine2
bone bjSpine4 at 0 0.1 0 parent bjSpine3
bone bjSpine5 at 0 0.1 0 parent bjSpine4
bone bjHead at 0 0.15 0 parent bjSpine5
bone bjRightBicep at 0.25 0 0 parent bjSpine5
bone bjRightHand at 0 -0.45 0.1 parent bjRightBicep
bone bjLeftBicep at -0.25 0 0 parent bjSpine5
bone bjLeftHand at 0 -0.45 0.1 parent bjLeftBicep
material Robe colour 0.85 0.35 0.05
material Skin colour 0.95 0.8 0.6
model ENMY_M01_V1_model file Meshes/ENMY_M01_V1_model
model ENMY_M01_V1_mesh file Meshes/ENMY_M01_V1_mesh
box bjRoot -0.25 -0.6 -0.2 0.25 0.1 0.2 material Robe
box bjSpine2 -0.25 -0.1 -0.16 0.25 0.35 0.16 material Robe
box bjHead -0.1 0 -0.1 0.1 0.22 0.1 material Skin
box bjRightBicep -0.06 -0.45 -0.06 0.06 0.03 0.06 material Robe
box bjRightHand -0.05 -0.12 -0.04 0.05 0 0.04 material Skin
box bjLeftBicep -0.06 -0.45 -0.06 0.06 0.03 0.06 material Robe
box bjLeftHand -0.05 -0.12 -0.04 0.05 0 0.04 material Skin
clip mo_float duration 2 file Animations/Monk/mo_float
key bjRoot 0 position 0 1.0 0
key bjRoot 1 position 0 1.05 0
key bjRoot 2 position 0 1.0 0
clip mo_hover duration 1 file Animations/Monk/mo_hover
key bjRoot 0 position 0 1.0 0
key bjRoot 1 position 0 1.0 1.5
clip mo_hover_backwards duration 1 file Animations/Monk/mo_hover_backwards
key bjRoot 0 position 0 1.0 0
key bjRoot 1 position 0 1.0 -1
clip mo_hover90Left duration 1 file Animations/Monk/mo_hover90Left
key bjRoot 0 turn 0 1 0 0
key bjRoot 1 turn 0 1 0 90
clip mo_hover90Right duration 1 file Animations/Monk/mo_hover90Right
key bjRoot 0 turn 0 1 0 0
key bjRoot 1 turn 0 1 0 -90
clip mo_hover180 duration 1.5 file Animations/Monk/mo_hover180
key bjRoot 0 turn 0 1 0 0
key bjRoot 1.5 turn 0 1 0 180
clip mo_hoverRight duration 0.5 file Animations/Monk/mo_hoverRight
key bjSpine2 0 turn 0 0 1 0
key bjSpine2 0.5 turn 0 0 1 -10
clip mo_hoverLeft duration 0.5 file Animations/Monk/mo_hoverLeft
key bjSpine2 0 turn 0 0 1 0
key bjSpine2 0.5 turn 0 0 1 10
clip mo_hover_driveby duration 1 file Animations/Monk/mo_hover_driveby
key bjRoot 0 position 0 1.0 0
key bjRoot 1 position 0 1.0 2
clip mo_special01 duration 1 file Animations/Monk/mo_special01
key bjRightBicep 0 turn 1 0 0 0
key bjRightBicep 1 turn 1 0 0 -90
clip mo_special02 duration 0.6 file Animations/Monk/mo_special02
key bjRightBicep 0 turn 1 0 0 -90
key bjRightBicep 0.6 turn 1 0 0 -120
clip mo_death duration 2 file Animations/Monk/mo_death
key bjSpine1 0 turn 1 0 0 0
key bjSpine1 2 turn 1 0 0 60
clip mo_teleportIn duration 1 file Animations/Monk/mo_teleportIn
key bjRoot 0 position 0 0.5 0
key bjRoot 1 position 0 1.0 0
clip mo_teleportOut duration 1 file Animations/Monk/mo_teleportOut
key bjRoot 0 position 0 1.0 0
key bjRoot 1 position 0 0.5 0
clip mo_wounded01 duration 0.8 file Animations/Monk/mo_wounded01
key bjSpine3 0 turn 1 0 0 0
key bjSpine3 0.4 turn 1 0 0 -20
key bjSpine3 0.8 turn 1 0 0 0
)";

// Holds one entry for each of the 15 clips in MONK_FIGURE; a new clip needs both a block there and
// an entry here. The path has to match the block's: "file Animations/Monk/mo_float" is stored
// below Data/Common/Characters/Enemies, which the entry reaches through [CP], with .gr2 at the
// end. Sync times are on the clip's own clock, not fractions of it: 1.4 lies 0.1 before the end of
// the 1.5 long half turn, as 0.9 does in the quarter turns of length 1. When a clip is shortened,
// its sync point has to move with it to stay inside.
inline const char* const MONK_LIBRARY = R"(<AnimationLibrary model="ENMY_M01_V1_model">
  <Animation name="mo_float" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_float.gr2"/>
  <Animation name="mo_hover" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hover.gr2"/>
  <Animation name="mo_hover_backwards" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hover_backwards.gr2"/>
  <Animation name="mo_hover90Left" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hover90Left.gr2">
    <AnimationSyncPoint time="0.9" type="animSync" parameter="animEnd"/>
  </Animation>
  <Animation name="mo_hover90Right" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hover90Right.gr2">
    <AnimationSyncPoint time="0.9" type="animSync" parameter="animEnd"/>
  </Animation>
  <Animation name="mo_hover180" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hover180.gr2">
    <AnimationSyncPoint time="1.4" type="animSync" parameter="animEnd"/>
  </Animation>
  <Animation name="mo_hoverRight" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hoverRight.gr2"/>
  <Animation name="mo_hoverLeft" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hoverLeft.gr2"/>
  <Animation name="mo_hover_driveby" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_hover_driveby.gr2"/>
  <Animation name="mo_special01" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_special01.gr2"/>
  <Animation name="mo_special02" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_special02.gr2"/>
  <Animation name="mo_death" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_death.gr2"/>
  <Animation name="mo_teleportIn" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_teleportIn.gr2"/>
  <Animation name="mo_teleportOut" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_teleportOut.gr2"/>
  <Animation name="mo_wounded01" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Monk/mo_wounded01.gr2"/>
</AnimationLibrary>
)";

// Stands on legs, unlike the monk: root 0.9, thigh 0.9 - 0.05 = 0.85, calf 0.85 - 0.42 = 0.43, and
// the calf's box ends at 0.43 - 0.4 = 0.03, just above the floor. The walks move the root alone
// and leave the legs still; walk01 covers 1.2 in its one second, and walk02 goes 0.8 backwards.
// The three attack clips fit end to end: attackStart brings the right arm to -90, attackLoop holds
// it there with two equal keys and attackStop returns it to 0. Changing one of these end poses
// means changing its neighbours, or the arm snaps at the join.
inline const char* const CLIMBER_FIGURE = R"(
skeleton ClimberSkeleton
bone bjRoot at 0 0.9 0
bone bjSpine1 at 0 0.1 0 parent bjRoot
bone bjSpine2 at 0 0.1 0 parent bjSpine1
bone bjSpine3 at 0 0.1 0 parent bjSpine2
bone bjSpine4 at 0 0.1 0 parent bjSpine3
bone bjSpine5 at 0 0.1 0.05 parent bjSpine4
bone bjHead at 0 0.15 0.05 parent bjSpine5
bone bjRightBicep at 0.25 0 0 parent bjSpine5
bone bjRightHand at 0 -0.55 0.05 parent bjRightBicep
bone bjLeftBicep at -0.25 0 0 parent bjSpine5
bone bjLeftHand at 0 -0.55 0.05 parent bjLeftBicep
bone bjRightThigh at 0.1 -0.05 0 parent bjRoot
bone bjRightCalf at 0 -0.42 0 parent bjRightThigh
bone bjLeftThigh at -0.1 -0.05 0 parent bjRoot
bone bjLeftCalf at 0 -0.42 0 parent bjLeftThigh
material Hide colour 0.2 0.75 0.3
model ENMY_C01_V1_model file Meshes/ENMY_C01_V1_model
model ENMY_C01_V1_mesh file Meshes/ENMY_C01_V1_mesh
box bjRoot -0.2 -0.12 -0.14 0.2 0.1 0.14 material Hide
box bjSpine2 -0.24 -0.1 -0.15 0.24 0.4 0.15 material Hide
box bjHead -0.11 0 -0.11 0.11 0.22 0.11 material Hide
box bjRightBicep -0.06 -0.55 -0.06 0.06 0.03 0.06 material Hide
box bjRightHand -0.05 -0.14 -0.04 0.05 0 0.04 material Hide
box bjLeftBicep -0.06 -0.55 -0.06 0.06 0.03 0.06 material Hide
box bjLeftHand -0.05 -0.14 -0.04 0.05 0 0.04 material Hide
box bjRightThigh -0.08 -0.42 -0.08 0.08 0 0.08 material Hide
box bjRightCalf -0.07 -0.4 -0.07 0.07 0 0.07 material Hide
box bjLeftThigh -0.08 -0.42 -0.08 0.08 0 0.08 material Hide
box bjLeftCalf -0.07 -0.4 -0.07 0.07 0 0.07 material Hide
clip stand duration 2 file Animations/Climber/stand
key bjSpine3 0 turn 1 0 0 0
key bjSpine3 1 turn 1 0 0 5
key bjSpine3 2 turn 1 0 0 0
clip walk01 duration 1 file Animations/Climber/walk01
key bjRoot 0 position 0 0.9 0
key bjRoot 1 position 0 0.9 1.2
clip walk02 duration 1 file Animations/Climber/walk02
key bjRoot 0 position 0 0.9 0
key bjRoot 1 position 0 0.9 -0.8
clip walk03 duration 1 file Animations/Climber/walk03
key bjRoot 0 position 0 0.9 0
key bjRoot 1 position 0 0.9 1
clip twitch01 duration 0.5 file Animations/Climber/twitch01
key bjHead 0 turn 0 1 0 0
key bjHead 0.5 turn 0 1 0 30
clip twitch02 duration 0.5 file Animations/Climber/twitch02
key bjHead 0 turn 0 1 0 0
key bjHead 0.5 turn 0 1 0 -30
clip snap01 duration 0.4 file Animations/Climber/snap01
key bjSpine3 0 turn 1 0 0 0
key bjSpine3 0.4 turn 1 0 0 20
clip snap02 duration 0.4 file Animations/Climber/snap02
key bjSpine3 0 turn 1 0 0 0
key bjSpine3 0.4 turn 1 0 0 -20
clip walk90Left duration 1 file Animations/Climber/walk90Left
key bjRoot 0 turn 0 1 0 0
key bjRoot 1 turn 0 1 0 90
clip walk90Right duration 1 file Animations/Climber/walk90Right
key bjRoot 0 turn 0 1 0 0
key bjRoot 1 turn 0 1 0 -90
clip walk180 duration 1.5 file Animations/Climber/walk180
key bjRoot 0 turn 0 1 0 0
key bjRoot 1.5 turn 0 1 0 180
clip attackStart duration 0.5 file Animations/Climber/attackStart
key bjRightBicep 0 turn 1 0 0 0
key bjRightBicep 0.5 turn 1 0 0 -90
clip attackLoop duration 1 file Animations/Climber/attackLoop
key bjRightBicep 0 turn 1 0 0 -90
key bjRightBicep 1 turn 1 0 0 -90
clip attackStop duration 0.5 file Animations/Climber/attackStop
key bjRightBicep 0 turn 1 0 0 -90
key bjRightBicep 0.5 turn 1 0 0 0
clip wounded01 duration 0.8 file Animations/Climber/wounded01
key bjSpine3 0 turn 1 0 0 0
key bjSpine3 0.4 turn 1 0 0 -20
key bjSpine3 0.8 turn 1 0 0 0
clip death duration 2 file Animations/Climber/death
key bjSpine1 0 turn 1 0 0 0
key bjSpine1 2 turn 1 0 0 80
clip special01 duration 1 file Animations/Climber/special01
key bjLeftBicep 0 turn 1 0 0 0
key bjLeftBicep 1 turn 1 0 0 -60
clip special02 duration 1 file Animations/Climber/special02
key bjLeftBicep 0 turn 1 0 0 0
key bjLeftBicep 1 turn 1 0 0 60
clip teleportIn duration 1 file Animations/Climber/teleportIn
key bjRoot 0 position 0 0.4 0
key bjRoot 1 position 0 0.9 0
clip teleportOut duration 1 file Animations/Climber/teleportOut
key bjRoot 0 position 0 0.9 0
key bjRoot 1 position 0 0.4 0
clip meleeHeavy duration 1.2 file Animations/Climber/meleeHeavy
key bjRightBicep 0 turn 1 0 0 0
key bjRightBicep 0.6 turn 1 0 0 -150
key bjRightBicep 1.2 turn 1 0 0 0
clip knockback_light duration 0.6 file Animations/Climber/knockback_light
key bjRoot 0 position 0 0.9 0
key bjRoot 0.6 position 0 0.9 -0.3
clip knockback_heavy duration 1 file Animations/Climber/knockback_heavy
key bjRoot 0 position 0 0.9 0
key bjRoot 1 position 0 0.9 -0.8
)";

// Lists the 23 clips of CLIMBER_FIGURE, under the same rule as the monk's: block, path and entry
// change together. The turns send "endAnim" here where the monk's send "animEnd", so an entry
// copied from one library to the other needs its parameter changed. The model attribute repeats
// the name on the figure's "model ENMY_C01_V1_model" line and has to follow it. Being a raw
// string, the XML keeps its quotes without escapes, but the text must not contain a closing
// bracket directly followed by a quote, which would end it early.
inline const char* const CLIMBER_LIBRARY = R"(<AnimationLibrary model="ENMY_C01_V1_model">
  <Animation name="stand" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/stand.gr2"/>
  <Animation name="walk01" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/walk01.gr2"/>
  <Animation name="walk02" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/walk02.gr2"/>
  <Animation name="walk03" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/walk03.gr2"/>
  <Animation name="twitch01" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/twitch01.gr2"/>
  <Animation name="twitch02" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/twitch02.gr2"/>
  <Animation name="snap01" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/snap01.gr2"/>
  <Animation name="snap02" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/snap02.gr2"/>
  <Animation name="walk90Left" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/walk90Left.gr2">
    <AnimationSyncPoint time="0.9" type="animSync" parameter="endAnim"/>
  </Animation>
  <Animation name="walk90Right" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/walk90Right.gr2">
    <AnimationSyncPoint time="0.9" type="animSync" parameter="endAnim"/>
  </Animation>
  <Animation name="walk180" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/walk180.gr2">
    <AnimationSyncPoint time="1.4" type="animSync" parameter="endAnim"/>
  </Animation>
  <Animation name="attackStart" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/attackStart.gr2"/>
  <Animation name="attackLoop" speed="1" mode="2" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/attackLoop.gr2"/>
  <Animation name="attackStop" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/attackStop.gr2"/>
  <Animation name="wounded01" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/wounded01.gr2"/>
  <Animation name="death" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/death.gr2"/>
  <Animation name="special01" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/special01.gr2"/>
  <Animation name="special02" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/special02.gr2"/>
  <Animation name="teleportIn" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/teleportIn.gr2"/>
  <Animation name="teleportOut" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/teleportOut.gr2"/>
  <Animation name="meleeHeavy" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/meleeHeavy.gr2"/>
  <Animation name="knockback_light" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/knockback_light.gr2"/>
  <Animation name="knockback_heavy" speed="1" mode="0" keep="true" fileName="[CP]/Characters/Enemies/Animations/Climber/knockback_heavy.gr2"/>
</AnimationLibrary>
)";

// Gives back what a figure disc's enemies loaded: the libraries added since
// `before` (the player's stay), the kit's files and the asset manager.
inline void UnloadFigures(const std::vector<AnimationLibrary*>& before)
{
    AnimationSystem& system = AnimationSystem::Instance();
    // Libraries are collected first and removed in a second loop, so the list being walked does
    // not change underfoot. They are told apart by address, not by name: with P noted before and
    // P, M and C loaded now, M and C are collected and P stays. An empty `before` would remove
    // them all.
    std::vector<AnimationLibrary*> left;
    for (AnimationLibrary* library : system.GetLibraries())
        if (std::find(before.begin(), before.end(), library) == before.end())
            left.push_back(library);
    for (AnimationLibrary* library : left)
        system.RemoveLibrary(library);
    // Comes after the libraries are gone, so no figure library is left that refers to clips from
    // the files being unloaded.
    Granny::Instance().UnloadAll();
    // Answers the Init in the Figures constructor, so a caller that uses this function without a
    // Figures object has the asset manager stopped too.
    AssetManager::Instance().Exit();
}

// The figures' disc, with the asset manager and the animation system started
// on it; everything is unloaded and stopped when it goes.
class Figures
{
public:
    // The disc member is already built when this body runs, so files can be put on it at once.
    // They all go on before the managers start, so nothing can look for a figure that is not there
    // yet.
    Figures()
    {
        // The second argument is only a name handed to the parser along with the text; the figure
        // itself comes from the constant.
        PutFigure(MONK_FIGURE, "monk.txt");
        PutFigure(CLIMBER_FIGURE, "climber.txt");
        // The file's own name is what makes this the library "Monk", so it has to stay in step
        // with the name the enemy class asks for.
        PutText("Data/Common/Characters/Enemies/Libraries/Monk.xml", MONK_LIBRARY);
        PutText("Data/Common/Characters/Enemies/Libraries/Climber.xml", CLIMBER_LIBRARY);
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        // Taken after Init, so anything loaded up to this point counts as not ours and survives
        // the destructor. It is a copy of the list, so libraries added later do not slip into it.
        librariesBefore = AnimationSystem::Instance().GetLibraries();
    }
    // Members are destroyed after this body, so the disc and the noted list both still exist while
    // everything is unloaded.
    ~Figures() { UnloadFigures(librariesBefore); }
    // A copy would run the unloading a second time from its own destructor, while the first object
    // might still be in use.
    Figures(const Figures&) = delete;
    Figures& operator=(const Figures&) = delete;

private:
    void PutFigure(const char* text, const char* name)
    {
        AnimationText figure;
        std::vector<std::string> errors;
        // The message is built only when parsing fails, and the check for an empty list keeps
        // front() from being called with no error in it. As an EXPECT it reports the failure and
        // lets the function go on with whatever files the parser produced.
        EXPECT_TRUE(ParseAnimationText(text, name, figure, errors)) << (errors.empty() ? "" : errors.front());
        // One description yields several files, for the models and the clips. Each name is
        // relative to the enemies' folder, for example Meshes/ENMY_M01_V1_mesh.
        for (const AnimationText::File& file : figure.files)
            disc.Put("Data/Common/Characters/Enemies/" + file.name, file.content);
    }
    void PutText(const std::string& path, const std::string& text)
    {
        // Copies exactly the characters of the text; the terminating zero of the constant is not
        // part of the string and does not reach the disc.
        disc.Put(path, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Declared first and therefore destroyed last, after the list below it.
    AnimationDisc disc;
    // Serves only for comparing addresses; the libraries in it are not owned and are never deleted
    // through it.
    std::vector<AnimationLibrary*> librariesBefore;
};

} // namespace Arena
