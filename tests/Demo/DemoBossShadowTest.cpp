// The shadow boss of level 8 fought to its death by its own script from the
// title through the level select: the account's course of the fight (each
// stage entered in order, its barriers broken, its stuns and weak spots, the
// boss's life and the player's, the music switches), a picture of each
// stage and of the death, each new, and the run twice side by side drawing
// the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Demo;

constexpr int SHADOW_FRAMES = 3150;
constexpr const char* STAGE_LINE = "enemy ShadowBoss stage ";

// From the level select to the arena: level 8 built and entered, the boss
// enabled, the fight's music taking over and the boss fading in.
const char* const SHADOW_ARRIVAL[] = {
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level8 sent SetMode GameZavState;SetLevel 8;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL08",
    "level 8 Level008 built with 1 sectors",
    "sector loaded A",
    "element ShadowBoss enabled by a script",
    "music switch to ZAV_01/music/MUS_BOSS_SHADOW",
    "enemy ShadowBoss joined the active enemies",
    "enemy ShadowBoss fading in at (45.76, -23.04, 40.85)",
};

// The stages, among its stage lines only: it looks at him, walks at him and
// swings in the first; looks from its origin in the second; leaps from
// corner to corner in the third.
const char* const SHADOW_STAGES[] = {
    "enemy ShadowBoss stage 1 idle, life 0.300 of 0.300",
    "enemy ShadowBoss stage 1 look at player",
    "enemy ShadowBoss stage 1 walk to player",
    "enemy ShadowBoss stage 1 melee",
    "enemy ShadowBoss stage 2 idle",
    "enemy ShadowBoss stage 2 look at player",
    "enemy ShadowBoss stage 3 jump frenzy",
};

// The fight's course, whatever the boss chooses in between: the swing breaks
// the three barriers and the second stage begins; three stuns, each ended by
// a weak spot destroyed; the third stage; its death, the level's music
// again; then the way back to the title.
const char* const SHADOW_COURSE[] = {
    "enemy ShadowBoss stage 1 melee",
    "barrier Barrier",
    "barrier Barrier",
    "barrier Barrier",
    "enemy ShadowBoss event 22 (2)",
    "enemy ShadowBoss event 24",
    "enemy ShadowBoss event 26 (1)",
    "enemy ShadowBoss event 25",
    "enemy ShadowBoss event 24",
    "enemy ShadowBoss event 26 (2)",
    "enemy ShadowBoss event 24",
    "enemy ShadowBoss event 26 (3)",
    "enemy ShadowBoss event 22 (3)",
    "enemy ShadowBoss stage 3 jump frenzy",
    "enemy ShadowBoss state STATE_DEATH",
    "enemy ShadowBoss left the active enemies",
    "music switch to MUS_LEVEL08",
    "menu item PauseMenu|quit sent OnQuitToMainMenu",
    "MainMenuState entered (level casts: 0)",
};

// The events of the stage lines alone, to find the stages in order among them.
DemoRun StageLinesOf(const DemoRun& run)
{
    DemoRun stages;
    std::copy_if(run.events.begin(), run.events.end(), std::back_inserter(stages.events),
                 [](const Event& event) { return event.what.compare(0, std::strlen(STAGE_LINE), STAGE_LINE) == 0; });
    return stages;
}

const char* const SHADOW_PICTURES[] = {"shadow-start", "shadow-stage1", "shadow-stage2", "shadow-stage3",
                                       "shadow-death", "shadow-title"};

TEST(DemoBossShadowTest, ShadowBossIsFoughtThroughItsStagesToItsDeath)
{
    const RunPair runs = RunScriptTwice("boss-shadow", "boss-shadow.txt", SHADOW_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> arrival = FindInOrder(run, SHADOW_ARRIVAL);
    ASSERT_EQ(arrival.size(), std::size(SHADOW_ARRIVAL));
    CheckMenuPicture(run, "level-select");
    const DemoRun stageLines = StageLinesOf(run);
    EXPECT_EQ(FindInOrder(stageLines, SHADOW_STAGES).size(), std::size(SHADOW_STAGES));
    const std::vector<const Event*> course = FindInOrder(run, SHADOW_COURSE, arrival.back()->seconds);
    ASSERT_EQ(course.size(), std::size(SHADOW_COURSE));

    // Each stage is entered once, each weak spot dies once, and the boss dies once.
    for (const char* once : {"enemy ShadowBoss event 22 (2)", "enemy ShadowBoss event 22 (3)",
                             "enemy ShadowBoss event 26 (1)", "enemy ShadowBoss event 26 (2)",
                             "enemy ShadowBoss event 26 (3)", "enemy ShadowBoss state STATE_DEATH"})
    {
        const Event* first = run.Find(once);
        ASSERT_NE(first, nullptr) << once;
        EXPECT_EQ(run.Find(once, first->seconds + 0.01), nullptr) << once << " twice";
    }
    // The barriers break together, with the swing, before the second stage.
    const double secondStage = run.Find("enemy ShadowBoss event 22 (2)")->seconds;
    for (const char* barrier : {"barrier Barrier0 opens", "barrier Barrier1 opens", "barrier Barrier2 opens"})
    {
        const Event* opened = run.Find(barrier);
        ASSERT_NE(opened, nullptr) << barrier;
        EXPECT_LE(opened->seconds, secondStage) << barrier;
    }

    // Its zapper hits: before its third stage each heals what it took (the
    // boss keeps its whole life); from then on each takes its damage off the
    // life the last one left, and the last leaves nothing.
    const double thirdStage = run.Find("enemy ShadowBoss event 22 (3)")->seconds;
    const std::vector<LifeStep> hits = LifeSteps(run, "enemy ShadowBoss hit: ranged by Zapper, ", true);
    ASSERT_FALSE(hits.empty());
    float life = 0.3f;
    int healed = 0;
    int hurt = 0;
    for (const LifeStep& hit : hits)
    {
        SCOPED_TRACE(testing::Message() << "hit at " << hit.seconds << " s");
        EXPECT_NEAR(hit.of, 0.3f, 0.001f);
        EXPECT_NEAR(hit.before, life, 0.001f);
        if (hit.seconds < thirdStage)
        {
            EXPECT_NEAR(hit.after, hit.before, 0.001f) << "healed";
            ++healed;
        }
        else
        {
            EXPECT_NEAR(hit.after, std::max(0.0f, hit.before - hit.damage), 0.001f);
            ++hurt;
        }
        life = hit.after;
    }
    // Five hits for each of the three stuns.
    EXPECT_GE(healed, 15);
    EXPECT_GE(hurt, 2);
    EXPECT_NEAR(hits.back().after, 0.0f, 0.001f);
    EXPECT_LE(hits.back().seconds, run.Find("enemy ShadowBoss state STATE_DEATH")->seconds);

    // What the boss dealt him (its volleys' shots, its leaps), each from his
    // life before; he lives to the end.
    float playerLife = 0.5f;
    for (const LifeStep& wound : LifeSteps(run, "player life ", false))
    {
        SCOPED_TRACE(testing::Message() << "wound at " << wound.seconds << " s");
        EXPECT_NEAR(wound.before, playerLife, 0.001f);
        EXPECT_LT(wound.after, wound.before);
        playerLife = wound.after;
    }
    EXPECT_GT(playerLife, 0.0f) << "he died";
    EXPECT_EQ(run.Find("player state death"), nullptr) << "he died";

    // The pictures, each taken well after its stage's line (how long a stage
    // lasts is the boss's choice): the boss fading in, walking at him,
    // its second stage or later, its third or later, its death; the title.
    EnemySeen boss;
    ASSERT_TRUE(EnemyIn(run, "shadow-start", "ShadowBoss", boss));
    EXPECT_NEAR(boss.life, 0.3f, 0.001f) << boss.line;
    ASSERT_TRUE(EnemyIn(run, "shadow-stage1", "ShadowBoss", boss));
    EXPECT_EQ(boss.state, "STATE_MOVE_DIRECT") << boss.line;
    EXPECT_NEAR(PlayerLifeIn(run, "shadow-start"), 0.5f, 0.001f);
    const std::pair<const char*, const char*> AFTER[] = {{"shadow-stage2", "enemy ShadowBoss event 22 (2)"},
                                                         {"shadow-stage3", "enemy ShadowBoss event 22 (3)"},
                                                         {"shadow-death", "enemy ShadowBoss state STATE_DEATH"}};
    for (const auto& [picture, line] : AFTER)
    {
        const Event* note = PictureNote(run, picture);
        ASSERT_NE(note, nullptr) << picture;
        EXPECT_GT(note->seconds, run.Find(line)->seconds) << picture << " before " << line;
    }
    EXPECT_GT(PlayerLifeIn(run, "shadow-death"), 0.0f) << "alive at the end";

    ExpectEachPictureDiffers(run, SHADOW_PICTURES);
    CheckSamePicturesAndClear(runs, {"level-select", "shadow-start", "shadow-stage1", "shadow-stage2",
                                     "shadow-stage3", "shadow-death", "shadow-title"});
}

} // namespace
