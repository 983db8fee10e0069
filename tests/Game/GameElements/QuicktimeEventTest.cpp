// The quick-time base: the start rule (idle only, once when asked, also
// across a save), the outcome events and placements, the legend while the
// player must act, and the motion classifiers handed over for a game and
// handed back exactly.
#include "Game/GameElements/Triggers/QuicktimeEventWithGesture.h"
#include "Game/HUD/HudLegend.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Codes = std::vector<int>;

// Prepare takes a frame; the action waits for the test's outcome.
class TestQuicktime : public QuicktimeEventWithGesture
{
public:
    const char* GetClassName() const override { return "TestQuicktime"; }
    // A null name means there is nothing to load for that hand. With useClassifier off both names
    // are null; remoteOnly takes away just the Nunchuk's name, which gives a pair with one half
    // empty.
    const char* GetClassifierNameWR() const override { return useClassifier ? "<PP>\\MotionClassifier\\wrWipe.lmc" : nullptr; }
    const char* GetClassifierNameNC() const override
    {
        return useClassifier && !remoteOnly ? "<PP>\\MotionClassifier\\ncPush.lmc" : nullptr;
    }
    void SetInstructionLegendImages() override
    {
        // The legend test expects these two names in this order, so keep both in step with it.
        for (const char* name : {"first", "second"})
            hudTextures.push_back(new Texture(name, 8, 8));
    }
    void OnEvent(const GameEvent& event) override
    {
        // Only mini-game events are noted, so the INIT sent by the fixture never shows up in
        // codes. The note is made before the base class handles the event, which keeps the order
        // right even if handling it sends another.
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        QuicktimeEventWithGesture::OnEvent(event);
    }
    void UpdatePrepare(float) override { SetState(STATE_ACTION); }
    void UpdateAction(float) override
    {
        // Without an outcome the game stays in the action for as many updates as a test likes,
        // which lets a test look at a running game.
        if (!outcome)
            return;
        // The result is stored before the state changes, so it is in place by the time the finish
        // runs. The outcome is then emptied, or a second game on the same object would end by
        // itself with the old result.
        succesful = *outcome;
        outcome.reset();
        SetState(STATE_FINISH);
    }
    void UpdateFinish(float) override { SetState(STATE_SWITCHFROMCONTEXT); }

    bool useClassifier = false;
    bool remoteOnly = false;
    // Empty means the game is still being played; true or false ends it at the next update of the
    // action.
    std::optional<bool> outcome;
    Codes codes;
};

using SerializationTest::StringFile;

class QuicktimeTest : public PlayerFigureTest
{
protected:
    // The legend lives in the shared Hud, so that is set up before a test body reads its first
    // game.
    QuicktimeTest() { Hud::Instance().Init(); }

    // A game read from level text, a box of half size 2 at the origin, the
    // player registered and standing outside.
    std::unique_ptr<TestQuicktime> Read(bool useClassifier, const std::string& extraKeys = "", bool remoteOnly = false)
    {
        // The level text comes from a throwaway game that is filled in and written out, so it
        // follows whatever format Serialize uses. A second object then reads it, which means the
        // values the tests see have been through the text.
        TestQuicktime written;
        written.SetScale(Vector3(2, 2, 2));
        // The start placement lies inside the box and differs from the origin, where Enter puts
        // the player, so a test can tell that the game moved him.
        written.startPosition = Vector3(0, 0, 1);
        written.startRotation = Quaternion(Vector3::Y_AXIS, 0.25f);
        written.succesfulGameElement = String("QuickWin");
        written.unsuccesfulGameElement = String("QuickLose");
        StringFile out;
        {
            AsciiSerializer writer(&out, true);
            written.Serialize(&writer, "Q");
        }
        std::string text = out.text;
        // The throwaway game has the flag off, so its key is written with a 0, and extraKeys takes
        // the place of both key and value. If the key is not found the text stays as it was
        // without a word, so a test that depends on the replacement has to check the flag itself.
        const std::string key = "\"Do only once\" 0";
        const size_t at = text.find(key);
        if (at != std::string::npos && !extraKeys.empty())
            text.replace(at, key.size(), extraKeys);
        auto game = std::make_unique<TestQuicktime>();
        // Save data names the trigger as its own notify element.
        game->SetName(("Quick" + std::to_string(++made)).c_str());
        // Both flags must be set before the reading and the INIT below, because the classifier
        // names are asked for while the game is loaded: a test finds the pair right after Read
        // returns.
        game->useClassifier = useClassifier;
        game->remoteOnly = remoteOnly;
        StringFile in(text);
        AsciiSerializer reader(&in, false);
        game->Serialize(&reader, "Q");
        // The player stands outside the box (x 9 against a half size of 2) for the first update,
        // so a later step to the origin counts as an entry.
        player->SetPosition(Vector3(9, 0, 0));
        game->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        game->Update(0.1f);
        return game;
    }
    // Walks the player out and then in, with an update after each move, so that the trigger sees a
    // real entry even if he was already inside. That is the case after a start, since the start
    // placement is within the box.
    void Enter(TestQuicktime& game)
    {
        // A reset empties the registry.
        if (game.GetRegistry().empty())
            game.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        player->SetPosition(Vector3(9, 0, 0));
        game.Update(0.1f);
        player->SetPosition(Vector3::ZERO);
        game.Update(0.1f);
    }
    // Gives the action its result and runs the game to its end. An empty outcome stands for a
    // failure with no placement: the losing pointer is cleared, and the player then stays at the
    // start placement.
    void Finish(TestQuicktime& game, std::optional<bool> outcome)
    {
        game.outcome = outcome ? *outcome : false;
        if (!outcome)
            game.unsuccesfulGameElement = GameElementPointer();
        // Two updates are enough to bring the game from the waiting action back to idle, as the
        // first test checks.
        game.Update(0.1f);
        game.Update(0.1f);
    }

    // Counts the games of one test so that each gets a name of its own, \"Quick1\", \"Quick2\" and
    // so on. Save data refers to the trigger by name, and some tests keep two games alive at once.
    int made = 0;
    // The names match the placements written in Read, and the two stand at opposite corners, so
    // the player's final position tells which one was used.
    TriggerTest::Walker win{"QuickWin", Vector3(5, 0, 5)};
    TriggerTest::Walker lose{"QuickLose", Vector3(-5, 0, -5)};
};

TEST_F(QuicktimeTest, EnteringStartsAGameWhoseOutcomePlacesThePlayer)
{
    win.SetRotation(Quaternion(Vector3::Y_AXIS, 1.0f));
    lose.SetRotation(Quaternion(Vector3::Y_AXIS, -1.0f));
    const struct
    {
        const char* what;
        std::optional<bool> outcome;
        // The expected events in order: 0 at the start, then 3 for a success or 2 for a failure,
        // then 1 at the end.
        Codes codes;
        Vector3 at;
        float yaw;
    } cases[] = {
        {"success", true, {0, 3, 1}, Vector3(5, 0, 5), 1.0f},
        {"failure", false, {0, 2, 1}, Vector3(-5, 0, -5), -1.0f},
        {"failure without a placement", std::nullopt, {0, 2, 1}, Vector3(0, 0, 1), 0.25f},
    };
    for (const auto& c : cases)
    {
        // Each case needs a new game, because Finish clears the losing placement for good in the
        // last one.
        auto game = Read(false);
        Enter(*game);
        EXPECT_EQ(game->codes, Codes{0}) << c.what;
        EXPECT_EQ(game->GetState(), BaseActionTrigger::STATE_ACTION) << c.what;
        EXPECT_EQ(player->GetPosition(), Vector3(0, 0, 1)) << c.what << ": on the start placement";
        EXPECT_TRUE(player->contextActions.empty()) << c.what << ": the base leaves the player's mode alone";
        Finish(*game, c.outcome);
        EXPECT_EQ(game->codes, c.codes) << c.what;
        EXPECT_EQ(game->GetState(), BaseActionTrigger::STATE_IDLE) << c.what;
        EXPECT_EQ(player->GetPosition(), c.at) << c.what;
        // The angles are compared by their difference, so two values a full turn apart count as
        // equal.
        EXPECT_NEAR(Math::GetAngleDifference(player->GetCurrentAngleY(), c.yaw), 0.0f, 1e-5f) << c.what;
    }
}

TEST_F(QuicktimeTest, AGameStartsOnlyWhenIdleAndOnlyOnceWhenAsked)
{
    auto again = Read(false);
    Enter(*again);
    // This second entry comes while the action still waits for an outcome, so the player leaves
    // and returns in the middle of a game.
    Enter(*again);
    EXPECT_EQ(again->codes, Codes{0}) << "entering during a game does nothing";
    Finish(*again, true);
    Enter(*again);
    EXPECT_EQ(again->codes, (Codes{0, 3, 1, 0})) << "every entry when idle starts";

    auto once = Read(false, "\"Do only once\" 1");
    // Guards the text replacement in Read: if the key had not been found, the flag would be off
    // and the checks below would fail for the wrong reason.
    ASSERT_TRUE(once->doOnlyOnce);
    Enter(*once);
    Finish(*once, true);
    Enter(*once);
    EXPECT_EQ(once->codes, (Codes{0, 3, 1}));
    // The refused entry must also leave the result of the finished game alone.
    EXPECT_TRUE(once->succesful);

    // Visibility serves as a marker for the part of the save data that belongs to the trigger
    // beneath the quick-time class.
    once->ClearStatus(GameElement::STATUS_VISIBLE, false);
    const TriggerTest::BinarySave save =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { once->SerializeSaveData(&writer, "Q"); });
    // This game is read with the flag at 0 and has never started, so finding both flags set
    // afterwards proves that they came from the save.
    auto loaded = Read(false);
    ASSERT_TRUE(save.Load([&](BinarySerializer& reader) { loaded->SerializeSaveData(&reader, "Q"); }));
    EXPECT_FALSE(loaded->IsVisible()) << "the trigger's own save data comes first";
    EXPECT_TRUE(loaded->doOnlyOnce);
    EXPECT_TRUE(loaded->quickActionDone);
    Enter(*loaded);
    EXPECT_TRUE(loaded->codes.empty()) << "started before the save";
    // The reset clears the mark that the game was played. It also empties the registry, which is
    // why Enter sends INIT again before it moves the player.
    loaded->Reset();
    Enter(*loaded);
    EXPECT_EQ(loaded->codes, Codes{0}) << "a reset allows it again";
}

TEST_F(QuicktimeTest, TheLegendShowsTheInstructionImagesOnlyWhileThePlayerMustAct)
{
    auto game = Read(false);
    Hud& hud = Hud::Instance();
    EXPECT_EQ(hud.GetItem(QuicktimeEventWithGesture::LEGEND_NAME), nullptr);
    // The state is set by hand, so the legend is tested without an entry by the player.
    game->SetState(BaseActionTrigger::STATE_SWITCHTOCONTEXT);
    game->Update(0.1f);
    // The cast gives null both for a missing item and for one of another type, so the assertion
    // below covers the two.
    auto* legend = dynamic_cast<HudLegend*>(hud.GetItem(QuicktimeEventWithGesture::LEGEND_NAME));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend, game->GetLegend());
    EXPECT_STREQ(legend->GetText(), "");
    EXPECT_TRUE(legend->useInstructionImages);
    ASSERT_EQ(legend->instructionTextures.size(), 2u);
    EXPECT_STREQ(legend->instructionTextures[0]->GetName(), "first");
    EXPECT_STREQ(legend->instructionTextures[1]->GetName(), "second");
    // Read sets no change time, so this is the class's default after a trip through the level
    // text.
    EXPECT_FLOAT_EQ(legend->instructionChangeTime, 0.3f);
    EXPECT_EQ(legend->textRect.x, 100.0f);
    EXPECT_EQ(legend->textRect.y, 100.0f);
    EXPECT_EQ(legend->textRect.width, 500.0f);
    EXPECT_EQ(legend->textRect.height, 200.0f);
    // One update may leave the legend still waiting to fade in or already visible; either will do,
    // so long as it is not on its way out.
    EXPECT_TRUE(legend->shouldFadeIn || legend->isVisible);
    EXPECT_FALSE(legend->shouldFadeOut);
    Finish(*game, true);
    EXPECT_EQ(hud.GetItem(QuicktimeEventWithGesture::LEGEND_NAME), nullptr);
    EXPECT_EQ(game->GetLegend(), nullptr);
}

// What the motion-recognition wrapper holds.
struct KitState
{
    // The classifier and trees are compared as pointers, so a restored state must hold the very
    // same objects, not equal ones. The defaulted operator compares all four fields.
    LiveMoveClassifier* classifier;
    LiveMoveMoveTree* treeWR;
    LiveMoveMoveTree* treeNC;
    bool automatic;
    bool operator==(const KitState&) const = default;
};

KitState Kit()
{
    const LiveMovePro& kit = LiveMovePro::Instance();
    return {kit.GetActiveClassifier(), kit.GetActiveMoveTreeWR(), kit.GetActiveMoveTreeNC(),
            kit.IsAutomaticClassificationOn()};
}

class QuicktimeClassifierTest : public QuicktimeTest
{
protected:
    // A classifier that was active before the game. The fixture owns it, and the tests make it
    // active when they need it.
    QuicktimeClassifierTest() : previous(LiveMovePro::Instance().LoadClassifier("<PP>\\MotionClassifier\\wrPush.lmc", nullptr))
    {
    }
    ~QuicktimeClassifierTest() override
    {
        // The wrapper is shared and outlives the fixture, so recognition is stopped and its
        // pointers are cleared before the classifier is deleted and the two trees go with the
        // fixture's members.
        LiveMovePro& kit = LiveMovePro::Instance();
        kit.EndAutomaticClassification();
        kit.SetActiveClassifier(nullptr);
        kit.SetActiveMoveTree(nullptr, nullptr);
        delete previous;
    }
    // The game's own pair is active, with no move trees, and recognising.
    void ExpectOwnPair(const TestQuicktime& game, const char* what) const
    {
        // A failed assertion leaves only this helper, not the test that called it. It keeps the
        // next lines from reading through a null pointer.
        ASSERT_NE(game.GetClassifier(), nullptr) << what;
        EXPECT_NE(game.GetClassifier()->classifierWR, nullptr) << what;
        EXPECT_NE(game.GetClassifier()->classifierNC, nullptr) << what;
        EXPECT_EQ(Kit(), (KitState{game.GetClassifier(), nullptr, nullptr, true})) << what;
    }

    LiveMoveClassifier* previous;
    LiveMoveMoveTree treeWR;
    LiveMoveMoveTree treeNC;
};

TEST_F(QuicktimeClassifierTest, TheGamesPairIsActiveOnlyForTheGameAndWhatWasThereComesBackExactly)
{
    const struct
    {
        const char* what;
        bool withPrevious;
        bool automatic;
    } cases[] = {
        {"a recognising classifier with move trees", true, true},
        {"an idle classifier", true, false},
        {"nothing", false, false},
    };
    for (const auto& c : cases)
    {
        LiveMovePro& kit = LiveMovePro::Instance();
        // Recognition is stopped first, and then every part of the wrapper's state is set, so a
        // case does not depend on what the one before it left behind.
        kit.EndAutomaticClassification();
        kit.SetActiveClassifier(c.withPrevious ? previous : nullptr);
        kit.SetActiveMoveTree(c.withPrevious ? &treeWR : nullptr, c.withPrevious ? &treeNC : nullptr);
        if (c.automatic)
            kit.BeginAutomaticClassification();
        const KitState before = Kit();

        auto game = Read(true);
        // The pair is already loaded here, but it must not become active before the player enters.
        EXPECT_EQ(Kit(), before) << c.what << ": loading touches nothing";
        Enter(*game);
        ExpectOwnPair(*game, c.what);
        Finish(*game, true);
        EXPECT_EQ(Kit(), before) << c.what;
    }
}

TEST_F(QuicktimeTest, EveryLevelKeyIsReadTheVolumeFromItsOwnSection)
{
    // Each value differs from the others so that a mixed-up key shows. Position and scale sit in
    // the shape's nested section, and the losing placement comes before the winning one, so the
    // two must be told apart by section name.
    StringFile file("[QuicktimeEventWithGesture] \"Q\"\n{\n"
                    "[TriggerElement] \"Q\"\n{\n[TriggerShape] \"Q\"\n{\n"
                    "\"Position\" 3 0 4\n"
                    "\"Scale\" 2 1 1.5\n"
                    "}\n}\n"
                    "\"Do only once\" 1\n"
                    "\"Instruction Icon Change Time\" 0.45\n"
                    "\"Start Position\" 1 2 3\n"
                    "\"Start Rotation\" 0 0.6 0 0.8\n"
                    "\"Target Position\" 4 5 6\n"
                    "\"Target Rotation\" 0.6 0 0 0.8\n"
                    "[GameElementPointer] \"Unsuccesful_position\"\n{\n"
                    "\"GameElementsCount\" 1\n\"Element0\" \"QuickLose\"\n}\n"
                    "[GameElementPointer] \"Succesful_position\"\n{\n"
                    "\"GameElementsCount\" 1\n\"Element0\" \"QuickWin\"\n}\n"
                    "}\n");
    AsciiSerializer reader(&file, false);
    TestQuicktime game;
    game.Serialize(&reader, "Q");
    EXPECT_EQ(game.GetPosition(), Vector3(3, 0, 4));
    EXPECT_EQ(game.GetScale(), Vector3(2, 1, 1.5f));
    // The scale is a half size, so the box reaches from 1 to 5 in x, -1 to 1 in y and 2.5 to 5.5
    // in z. The first point lies 0.1 within three faces; the second is 0.1 above the top.
    EXPECT_TRUE(game.GetShape()->IsInside(Vector3(4.9f, 0.9f, 5.4f)));
    EXPECT_FALSE(game.GetShape()->IsInside(Vector3(3, 1.1f, 4)));
    EXPECT_TRUE(game.doOnlyOnce);
    EXPECT_FLOAT_EQ(game.instructionIconChangeTime, 0.45f);
    EXPECT_EQ(game.startPosition, Vector3(1, 2, 3));
    // 0.6 and 0.8 make a quaternion of length one (0.36 + 0.64), so normalising it would not
    // change what is compared.
    EXPECT_EQ(game.startRotation, Quaternion(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(game.targetPosition, Vector3(4, 5, 6));
    EXPECT_EQ(game.targetRotation, Quaternion(0.6f, 0, 0, 0.8f));
    // The text holds just a name; resolving it finds the walker of that name made by the fixture.
    game.succesfulGameElement.ResolveGameElements();
    ASSERT_EQ(game.succesfulGameElement.GetCount(), 1);
    EXPECT_EQ(game.succesfulGameElement.GetGameElement(0), &win);
    game.unsuccesfulGameElement.ResolveGameElements();
    ASSERT_EQ(game.unsuccesfulGameElement.GetCount(), 1);
    EXPECT_EQ(game.unsuccesfulGameElement.GetGameElement(0), &lose);
}

// A level read again starts the game afresh: neither started nor won.
TEST_F(QuicktimeTest, ReadingTheLevelAgainClearsTheStartAndTheOutcome)
{
    // With the once flag set, the last entry can start a game only if the reading has cleared the
    // mark of the first one.
    auto game = Read(false, "\"Do only once\" 1");
    Enter(*game);
    Finish(*game, true);
    ASSERT_TRUE(game->quickActionDone);
    ASSERT_TRUE(game->succesful);
    StringFile out;
    {
        AsciiSerializer writer(&out, true);
        game->Serialize(&writer, "Q");
    }
    StringFile in(out.text);
    AsciiSerializer reader(&in, false);
    // The text goes back into the same object, not a new one, since what matters is what reading
    // does to a game already played.
    game->Serialize(&reader, "Q");
    EXPECT_FALSE(game->quickActionDone);
    EXPECT_FALSE(game->succesful);
    // The codes belong to the test class and are not touched by reading, so the first game's
    // events are dropped by hand.
    game->codes.clear();
    Enter(*game);
    EXPECT_EQ(game->codes, Codes{0});
}

// One name is enough: the pair is loaded with the Nunchuk's half empty.
TEST_F(QuicktimeClassifierTest, TheRemotesNameAloneLoadsAPairForTheGame)
{
    auto game = Read(true, "", true);
    ASSERT_NE(game->GetClassifier(), nullptr);
    EXPECT_NE(game->GetClassifier()->classifierWR, nullptr);
    EXPECT_EQ(game->GetClassifier()->classifierNC, nullptr);
    Enter(*game);
    EXPECT_EQ(Kit().classifier, game->GetClassifier());
    Finish(*game, true);
}

TEST_F(QuicktimeClassifierTest, WithoutNamesNothingIsLoadedOrTouched)
{
    LiveMovePro& kit = LiveMovePro::Instance();
    kit.SetActiveClassifier(previous);
    kit.SetActiveMoveTree(&treeWR, &treeNC);
    // The wrapper is given something in every field, so a change to any of them would show in the
    // comparison.
    kit.BeginAutomaticClassification();
    const KitState before = Kit();
    auto game = Read(false);
    EXPECT_EQ(game->GetClassifier(), nullptr);
    Enter(*game);
    EXPECT_EQ(Kit(), before);
    // A failure is used here, so leaving the wrapper alone is checked for that ending too.
    Finish(*game, false);
    EXPECT_EQ(Kit(), before);
}

TEST_F(QuicktimeClassifierTest, AGameCutShortNeverLeavesTheWrapperOnADeletedPair)
{
    LiveMovePro& kit = LiveMovePro::Instance();
    kit.SetActiveClassifier(previous);
    kit.SetActiveMoveTree(&treeWR, &treeNC);
    const KitState before = Kit();

    {
        auto saved = Read(true);
        // The game is left running, so it still remembers the earlier classifier when the save is
        // written. Saving reports this and forgets it.
        Enter(*saved);
        ScopedReportCapture reports;
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { saved->SerializeSaveData(&writer, "Q"); });
        EXPECT_TRUE(reports.Contains("backupClassifier was set when serializing savedata\n"));
        EXPECT_EQ(saved->backupClassifier, nullptr);
    }
    EXPECT_EQ(Kit().classifier, nullptr) << "the memory went with the save: nothing rather than a deleted pair";

    // The first block left the wrapper without a classifier, so the starting state is set up again
    // to match before.
    kit.SetActiveClassifier(previous);
    kit.SetActiveMoveTree(&treeWR, &treeNC);
    {
        auto reset = Read(true);
        Enter(*reset);
        reset->Reset();
        reset->Update(0.1f);
        EXPECT_EQ(reset->GetState(), BaseActionTrigger::STATE_IDLE);
        EXPECT_EQ(Kit().classifier, reset->GetClassifier()) << "a reset does not switch out";
        // At this point the wrapper still holds the game's own pair. The new start must not
        // remember that as the earlier one, or the end of the game would hand back its own
        // classifier.
        Enter(*reset);
        ExpectOwnPair(*reset, "started again after the reset");
        Finish(*reset, true);
        EXPECT_EQ(Kit(), before) << "the pair of before the first game, not the game's own";

        // Started and reset once more, so the object is destroyed at the end of the block while
        // its pair is still active.
        Enter(*reset);
        reset->Reset();
    }
    EXPECT_EQ(Kit(), before) << "deleting the game hands the remembered pair back first";
}

} // namespace
