/*
 * Checks how a farmer chooses, refuses and follows up its attacks, when damage makes it flee, and
 * how it is saved, created and built beside the other regular classes. The decision tests write
 * the farmer's parameters and timers by hand, call one decision method and read the state and
 * switch info left in its state machine. The requested state itself is not run, so a request stays
 * until it is overwritten, and tests that ask repeatedly reset it first. The fixture puts the
 * shared attack counts back after each test.
 */
#include "Game/Enemy/Farmer.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/Monk.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using M = EnemyStateMachine;

// Keeps the game events its scripts would see.
class ObservedFarmer : public Farmer
{
public:
    // Notes the event first and then lets the farmer handle it, so events raised meanwhile are
    // listed after it. The parameter is read as an int.
    void OnEvent(const GameEvent& event) override
    {
        events.emplace_back(event.type, event.parameter.GetInt());
        Farmer::OnEvent(event);
    }
    std::vector<std::pair<GameEvent::Type, int>> events;
};

class FarmerTest : public EnemyStateFixture
{
protected:
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        enemy.reset();
        farmer = std::make_unique<ObservedFarmer>();
        farmer->SetStatus(GameElement::STATUS_ACTIVE, true);
        farmer->fader.SetFade(1.0f);
        farmer->lastVisibleTime = 0.0f;
        SetPlayer(Vector3(0, 0, 1.0f));
    }
    void TearDown() override
    {
        // The manager holds plain pointers to the farmer and the others, so it is emptied before
        // they are freed. The attack counts go back because they sit in the class table in the
        // settings, not in the farmer, and would carry over into later tests.
        EnemyManager& manager = EnemyManager::Instance();
        manager.activeEnemies.clear();
        manager.activeEnemy = nullptr;
        others.clear();
        farmer.reset();
        Tuning().SetValue(PARAM_FARMER_MELEE_ATTACK_COUNT, 2);
        Tuning().SetValue(PARAM_FARMER_HOLD_ATTACK_COUNT, 1);
        EnemyStateFixture::TearDown();
    }
    EnemyClassParameters& Tuning()
    {
        return *EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_FARMER1);
    }
    // The player in front of the farmer at the offset.
    void SetPlayer(const Vector3& offset)
    {
        player->position = farmer->GetPosition() + offset;
        const Vector3 d = offset;
        // The distance parameter is set along with the position so that the two agree; nothing in
        // this helper's callers measures it anew.
        farmer->parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, d.DotProduct(d));
        farmer->playerPositionRelative = Enemy::PLAYER_POSITION_IN_FRONT;
    }
    M& FarmerMachine() { return *farmer->stateMachine; }
    M::State Requested() { return FarmerMachine().nextState; }
    // Attacks until none starts; the kinds requested.
    std::vector<M::State> Attacks(int count)
    {
        std::vector<M::State> kinds;
        for (int i = 0; i < count; ++i)
        {
            // Idle stands for no request, so one left from the try before isn't taken for a new
            // one. A try that starts nothing adds no entry, and the list comes out shorter than
            // count.
            FarmerMachine().nextState = M::STATE_IDLE;
            if (farmer->CheckStartAttack())
                kinds.push_back(Requested());
        }
        return kinds;
    }

    std::unique_ptr<ObservedFarmer> farmer;
    std::vector<std::unique_ptr<DecidingEnemy>> others;
};

TEST_F(FarmerTest, AttacksCycleThroughTheMeleeAndHoldCounts)
{
    struct Case
    {
        const char* name;
        int melees;
        int holds;
        std::vector<M::State> kinds;
    };
    const M::State melee = M::STATE_MELEE;
    const M::State hold = M::STATE_HOLD;
    // Seven tries cover two rounds of three and the start of a third. In the last case the count
    // of 0 melees doesn't stop the first one: nextAttack is set to melee beforehand and is used as
    // it stands, and only the choice after it goes to hold for good.
    const Case cases[] = {
        {"two melee, one hold", 2, 1, {melee, melee, hold, melee, melee, hold, melee}},
        {"no hold", 2, 0, {melee, melee, melee, melee, melee, melee, melee}},
        {"no melee", 0, 1, {melee, hold, hold, hold, hold, hold, hold}},
    };
    for (const Case& c : cases)
    {
        Tuning().SetValue(PARAM_FARMER_MELEE_ATTACK_COUNT, c.melees);
        Tuning().SetValue(PARAM_FARMER_HOLD_ATTACK_COUNT, c.holds);
        farmer->nextAttack = M::STATE_MELEE;
        farmer->attackCounter = 0;
        EXPECT_EQ(Attacks(7), c.kinds) << c.name;
    }
}

// An attack the farmer's state cannot start is not asked for, and its turn
// in the cycle is kept.
TEST_F(FarmerTest, AnAttackWhoseStateCannotStartIsNotAskedForAndKeepsItsTurn)
{
    for (const M::State kind : {M::STATE_MELEE, M::STATE_HOLD})
    {
        // The state has to be in the machine before it can be looked up and disabled.
        farmer->stateMachine->CreateState(kind, farmer.get());
        farmer->stateMachine->GetStateImplementation(kind)->SetEnabled(false);
        farmer->nextAttack = kind;
        // 1 rather than 0, so that a counter wrongly reset would show.
        farmer->attackCounter = 1;
        farmer->lastVisibleTime = 0.0f;
        FarmerMachine().nextState = M::STATE_IDLE;
        EXPECT_FALSE(farmer->CheckStartAttack()) << kind;
        EXPECT_EQ(Requested(), M::STATE_IDLE) << kind;
        EXPECT_EQ(farmer->nextAttack, kind);
        EXPECT_EQ(farmer->attackCounter, 1);
        farmer->stateMachine->GetStateImplementation(kind)->SetEnabled(true);
    }
}

// After a hit the farmer flees once it has taken too much (unless fading is
// suppressed), and otherwise moves on.
TEST_F(FarmerTest, AfterAHitTheFarmerFleesWhenItTookTooMuchElseMovesOn)
{
    // The limit on damage taken lies between 0.3, which is still borne, and 0.35, which isn't.
    // With fading suppressed, 0.35 must not lead to a fade either.
    struct Case
    {
        float taken;
        bool suppressed;
        bool flees;
    };
    for (const Case c : {Case{0.35f, false, true}, Case{0.3f, false, false}, Case{0.35f, true, false}})
    {
        farmer->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, c.taken);
        farmer->parameters->SetValue(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, c.suppressed);
        FarmerMachine().nextState = M::STATE_IDLE;
        EXPECT_TRUE(farmer->CheckAfterHitAction());
        // Null when the switch info is of another kind, which is fine for the cases that don't
        // flee; only the fleeing one looks inside.
        const auto* fade = dynamic_cast<const EnemyFadeSwitchInfo*>(FarmerMachine().nextSwitchInfo);
        if (c.flees)
        {
            ASSERT_EQ(Requested(), M::STATE_FADE) << c.taken;
            ASSERT_NE(fade, nullptr);
            EXPECT_EQ(fade->fademode, FADE_OUT);
            EXPECT_TRUE(fade->teleportOnFadeOut);
        }
        else
        {
            EXPECT_NE(Requested(), M::STATE_FADE) << c.taken << c.suppressed;
            EXPECT_NE(Requested(), M::STATE_IDLE) << "it moves on";
        }
    }
}

TEST_F(FarmerTest, AFarmerUnseenTooLongSwingsFromBehindAndKeepsHoldNext)
{
    // Hold is next in turn, yet at 2.0 unseen a melee from behind is asked for. It stands outside
    // the cycle: hold stays next and the counter stays 0.
    farmer->nextAttack = M::STATE_HOLD;
    farmer->lastVisibleTime = 2.0f;
    ASSERT_TRUE(farmer->CheckStartAttack());
    EXPECT_EQ(Requested(), M::STATE_MELEE);
    const auto* info = dynamic_cast<const EnemyMeleeSwitchInfo*>(FarmerMachine().nextSwitchInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->hitFromBack);
    EXPECT_EQ(farmer->nextAttack, M::STATE_HOLD);
    EXPECT_EQ(farmer->attackCounter, 0);
    // Just under the limit the cycle is back in force, and the hold that was put off comes out.
    farmer->lastVisibleTime = 1.9f;
    EXPECT_EQ(Attacks(1), std::vector<M::State>{M::STATE_HOLD});
}

TEST_F(FarmerTest, WhileAnotherHoldsOrGrabsTheFarmerKeepsItsDistance)
{
    // Each round lists only the farmer and the enemy just made, so the one from the round before
    // has no say.
    for (const M::State busy : {M::STATE_HOLD, M::STATE_GRABBER})
    {
        others.push_back(std::make_unique<DecidingEnemy>());
        others.back()->stateMachine->currentState = busy;
        EnemyManager::Instance().activeEnemies = {farmer.get(), others.back().get()};
        FarmerMachine().nextState = M::STATE_IDLE;
        // No attack starts, so the answer is false, but a state is requested all the same. A
        // caller can't take false to mean that the machine was left alone.
        EXPECT_FALSE(farmer->CheckStartAttack());
        EXPECT_EQ(Requested(), M::STATE_HOLD_DISTANCE);
        const auto* info = dynamic_cast<const EnemyHoldDistanceSwitchInfo*>(FarmerMachine().nextSwitchInfo);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->holdDistanceType, EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
    }
}

TEST_F(FarmerTest, HoldOnlyMakesEveryAttackATutorialHold)
{
    farmer->useHoldAttackOnly = true;
    // Far beyond the 2.0 that otherwise brings the swing from behind, so hold-only has to take
    // precedence over it. Three tries in a row show that the melee and hold counts have no part
    // either.
    farmer->lastVisibleTime = 50.0f;
    for (int attack = 0; attack < 3; ++attack)
    {
        FarmerMachine().nextState = M::STATE_IDLE;
        ASSERT_TRUE(farmer->CheckStartAttack());
        EXPECT_EQ(Requested(), M::STATE_HOLD);
        const auto* info = dynamic_cast<const EnemyHoldStateSwitchInfo*>(FarmerMachine().nextSwitchInfo);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->tutorialMode);
    }
}

TEST_F(FarmerTest, AfterAnAttackTheFarmerBacksOffRestartsATutorialHoldOrFadesWhenItDealtEnough)
{
    struct Case
    {
        const char* name;
        bool tutorial;
        bool succeeded;
        float dealt;
        M::State next;
        bool failedEvent;
    };
    // Outside the tutorial, 0.3 dealt leads to a retreat and 0.6 to a fade. The third case has 0.6
    // as well, but a successful tutorial hold starts over instead. Only the failed tutorial hold
    // raises an event.
    const Case cases[] = {
        {"plain", false, true, 0.3f, M::STATE_HOLD_DISTANCE, false},
        {"dealt enough", false, true, 0.6f, M::STATE_FADE, false},
        {"tutorial success", true, true, 0.6f, M::STATE_HOLD, false},
        {"tutorial failure", true, false, 0.0f, M::STATE_HOLD_DISTANCE, true},
    };
    for (const Case& c : cases)
    {
        farmer->events.clear();
        farmer->tutorialMode = c.tutorial;
        farmer->useHoldAttackOnly = c.tutorial;
        farmer->parameters->SetValue(ENEMY_PARAM_MELEE_DAMAGE_DEALT, c.dealt);
        FarmerMachine().nextState = M::STATE_IDLE;
        EXPECT_TRUE(farmer->CheckAfterAttackAction(M::STATE_HOLD, c.succeeded));
        EXPECT_EQ(Requested(), c.next) << c.name;
        // The whole list is compared, so the other cases also show that no event was sent, and the
        // failed one that it was sent just once.
        const std::vector<std::pair<GameEvent::Type, int>> failed = {{GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, 0x8000}};
        EXPECT_EQ(farmer->events, c.failedEvent ? failed : decltype(failed){}) << c.name;
        if (c.next == M::STATE_FADE)
        {
            // The fade uses the damage up, so the farmer has to deal it afresh before it fades for
            // this reason again.
            EXPECT_FLOAT_EQ(farmer->parameters->GetFloat(ENEMY_PARAM_MELEE_DAMAGE_DEALT), 0.0f);
        }
    }
    // Pins the event's number, so that renumbering the types fails here.
    EXPECT_EQ(GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, 23);
}

TEST_F(FarmerTest, ADamagedFarmerFleesOnTheHitWithoutTheTeleportAnimationUnlessFadingIsSuppressed)
{
    struct Case
    {
        float taken;
        bool suppressed;
        bool flees;
    };
    for (const Case c : {Case{0.35f, false, true}, Case{0.3f, false, false}, Case{0.35f, true, false}})
    {
        farmer->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, c.taken);
        farmer->parameters->SetValue(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, c.suppressed);
        FarmerMachine().nextState = M::STATE_IDLE;
        FarmerMachine().currentState = M::STATE_MOVE_DIRECT;
        farmer->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, farmer->GetPosition());
        const auto* fade = dynamic_cast<const EnemyFadeSwitchInfo*>(FarmerMachine().nextSwitchInfo);
        // A hit may ask for other states too, so only a request for a fade, with its info set to
        // fade out, counts as fleeing.
        EXPECT_EQ(Requested() == M::STATE_FADE && fade != nullptr && fade->fademode == FADE_OUT, c.flees)
            << c.taken << c.suppressed;
        if (c.flees)
        {
            EXPECT_TRUE(fade->teleportOnFadeOut);
            EXPECT_FALSE(fade->useTeleportAnim);
            // Cleared on fleeing; otherwise the old 0.35 would send the farmer off again at its
            // next hit.
            EXPECT_FLOAT_EQ(farmer->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), 0.0f);
        }
        FarmerMachine().currentState = M::STATE_IDLE;
    }
}

TEST_F(FarmerTest, ForcedTeleportOutWaitsForTheAttackOrHitToEnd)
{
    struct Case
    {
        M::State running;
        bool leaves;
    };
    // Paused, the enemy's own update does nothing: only the farmer's part runs.
    farmer->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
    // During a melee or a hit the flag stays set, so the order isn't lost and a later update can
    // carry it out. From a move the fade is asked for at once and the flag is cleared. The height
    // offset goes back to 0 either way.
    for (const Case c : {Case{M::STATE_MELEE, false}, Case{M::STATE_HIT, false}, Case{M::STATE_MOVE_DIRECT, true}})
    {
        farmer->parameters->SetValue(ENEMY_PARAM_FORCE_TELEPORT_OUT, true);
        FarmerMachine().currentState = c.running;
        FarmerMachine().nextState = c.running;
        farmer->yOffset = 0.5f;
        farmer->Update(0.0f);
        EXPECT_FLOAT_EQ(farmer->yOffset, 0.0f);
        EXPECT_EQ(farmer->parameters->GetBool(ENEMY_PARAM_FORCE_TELEPORT_OUT), !c.leaves) << c.running;
        EXPECT_EQ(Requested() == M::STATE_FADE, c.leaves) << c.running;
    }
    FarmerMachine().currentState = M::STATE_IDLE;
}

TEST_F(FarmerTest, ReadingAFarmerRestartsItsAttackCycle)
{
    farmer->lastVisibleTimeForHoldAttack = 3.5f;
    farmer->useHoldAttackOnly = true;
    // Not the character a farmer is built with, so the copy can only have it from the text.
    farmer->characterType = CHARACTER_ENEMY_FARMER2;
    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        farmer->Serialize(&writer, "farmer");
    }
    // The enemy's own keys inside the farmer's section, before the farmer's.
    const size_t farmerAt = written.text.find("[Farmer] \"farmer\"");
    const size_t enemyAt = written.text.find("[Enemy]");
    ASSERT_NE(farmerAt, std::string::npos) << written.text;
    ASSERT_NE(enemyAt, std::string::npos) << written.text;
    EXPECT_LT(farmerAt, enemyAt);
    EXPECT_LT(enemyAt, written.text.find("hold visible time"));
    ObservedFarmer copy;
    // Set away from melee and 0, so the checks below show that reading puts the cycle back to its
    // start.
    copy.nextAttack = M::STATE_HOLD;
    copy.attackCounter = 3;
    SerializationTest::StringFile source(written.text);
    AsciiSerializer reader(&source, false);
    copy.Serialize(&reader, "farmer");
    EXPECT_FLOAT_EQ(copy.lastVisibleTimeForHoldAttack, 3.5f);
    EXPECT_TRUE(copy.useHoldAttackOnly);
    EXPECT_EQ(copy.characterType, CHARACTER_ENEMY_FARMER2) << "read by the enemy's keys";
    EXPECT_EQ(copy.nextAttack, M::STATE_MELEE);
    EXPECT_EQ(copy.attackCounter, 0);
}

TEST_F(FarmerTest, WithoutItsSenseBoneTheFarmerSaysSo)
{
    farmer->SetName("scarecrow");
    farmer->characterType = -1;
    // Has to be in place before Create, which is where the warning is given.
    ScopedReportCapture reports;
    farmer->Create();
    // The missing bone is reported but isn't fatal: both indices end at -1, and the farmer keeps
    // its type and class name.
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Enemy 'scarecrow': sense bone not found!"));
    EXPECT_EQ(farmer->senseBoneIndex, -1);
    EXPECT_EQ(farmer->senseCylinderBoneIdx, -1);
    EXPECT_EQ(farmer->GetType(), EnemySettings::ENEMY_FARMER1);
    EXPECT_STREQ(farmer->GetClassName(), "Farmer");
}
// The three regular classes as they are built: their type, library and
// character, the characters a level may give them, their life and how fast
// a hit's physical time runs out, one symbol each, and their own states.
TEST_F(FarmerTest, EachRegularClassIsBuiltWithItsTypeLifeCharactersAndStates)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<Enemy> (*make)();
        EnemySettings::EnemyType type;
        const char* library;
        std::vector<int> characters;
        float life;
        float physicalPerSecond;
        std::vector<M::State> own;
    };
    // The first character listed is also the one the class is built with, so the order matters
    // there. The lambdas capture nothing and so convert to plain function pointers.
    const Case cases[] = {
        {"farmer", [] { return std::unique_ptr<Enemy>(new Farmer); }, EnemySettings::ENEMY_FARMER1, "Farmer",
         {CHARACTER_ENEMY_FARMER1, CHARACTER_ENEMY_FARMER1_V2, CHARACTER_ENEMY_FARMER1_V3, CHARACTER_ENEMY_FARMER2,
          CHARACTER_ENEMY_FARMER1_V4},
         1.0f, 0.1f, {}},
        {"monk", [] { return std::unique_ptr<Enemy>(new Monk); }, EnemySettings::ENEMY_MONK1, "Monk",
         {CHARACTER_ENEMY_MONK1, CHARACTER_ENEMY_MONK2, CHARACTER_ENEMY_MONK3, CHARACTER_ENEMY_MONK1_A,
          CHARACTER_ENEMY_SEXTON},
         2.0f, 0.3f, {M::STATE_SHOOT, M::STATE_DRIVEBY, M::STATE_DODGE_AIM}},
        {"climber", [] { return std::unique_ptr<Enemy>(new Climber); }, EnemySettings::ENEMY_CLIMBER1, "Climber",
         {CHARACTER_ENEMY_CLIMBER1, CHARACTER_ENEMY_CLIMBER2}, 1.5f, 0.4f, {M::STATE_PHASE, M::STATE_GRABBER}},
    };
    // The special states of the three classes together, so each class is also checked for not
    // having the others' states; the farmer must have none of them.
    const std::vector<M::State> extras = {M::STATE_SHOOT, M::STATE_DRIVEBY, M::STATE_DODGE_AIM, M::STATE_PHASE,
                                          M::STATE_GRABBER};
    for (const Case& c : cases)
    {
        const std::unique_ptr<Enemy> made = c.make();
        EXPECT_EQ(made->GetType(), c.type) << c.name;
        EXPECT_STREQ(made->animLibraryName.c_str(), c.library) << c.name;
        EXPECT_EQ(made->characterType, c.characters.front()) << c.name;
        std::vector<int> allowed;
        // The list ends at CHARACTER_INVALID. A null list reads as empty and fails the comparison
        // below instead of crashing.
        for (const int* at = made->allowedCharacters; at != nullptr && *at != CHARACTER_INVALID; ++at)
            allowed.push_back(*at);
        EXPECT_EQ(allowed, c.characters) << c.name;
        EXPECT_FLOAT_EQ(made->maxLife, c.life) << c.name;
        EXPECT_FLOAT_EQ(made->physicalTimePerSecond, c.physicalPerSecond) << c.name;
        EXPECT_EQ(made->symbolCount, 1) << c.name;
        for (const M::State state : extras)
        {
            const bool own = std::find(c.own.begin(), c.own.end(), state) != c.own.end();
            EXPECT_EQ(made->stateMachine->HasState(state), own) << c.name << " " << state;
        }
        EXPECT_TRUE(made->stateMachine->HasState(M::STATE_HOLD_DISTANCE)) << c.name << ": and the base set";
    }
}

} // namespace
