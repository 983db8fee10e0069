// The ghost and enemy commands: rippable symbols, messages and the health
// below the symbols' threshold; life given back to an enemy and its respawn;
// shield impacts facing the player or the active camera.
#include "Game/Enemy/Shield.h"
#include "Game/Script/ScriptCommands/GhostCommands.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Keeps the messages its scripts send it.
class MessagedEnemy : public Enemy
{
public:
    using Enemy::Enemy;
    // Replaces the enemy's own handling, so a message does nothing here but add an entry, in order
    // of arrival.
    void OnScriptMessage(const String& text) override { messages.push_back(text.c_str()); }
    std::vector<std::string> messages;
};

// Puts one living enemy into the enemy world and lets a test run a command as if it came from a
// script of a chosen element. The shield tests below build on the same enemy.
class GhostCommandTest : public EnemyWorld::EnemyWorldTest
{
protected:
    GhostCommandTest()
    {
        enemy = std::make_unique<MessagedEnemy>(EnemySettings::ENEMY_FARMER1);
        enemy->SetPosition(Vector3(0, 0, 4));
        // The origin matches the starting position because the respawn test moves the enemy away
        // and expects it back at this point.
        enemy->origin = Vector3(0, 0, 4);
        enemy->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        // Full life is 1.0, so restored amounts act as fractions of it: 2 runs into the cap, 0.25
        // does not.
        enemy->maxLife = 1.0f;
        enemy->currentLife = 1.0f;
    }
    ~GhostCommandTest() override { enemy.reset(); }

    // Makes the owner the element of the running script while the command executes, so a target
    // meaning "this element" resolves to it. Each push needs its pop, so the result is kept in a
    // local and the stack is restored before returning.
    static ScriptCommand::CommandResult RunAs(ScriptCommand& command, GameElement* owner)
    {
        Script::PushActive(nullptr, owner);
        const ScriptCommand::CommandResult result = command.Execute();
        Script::PopActive();
        return result;
    }

    std::unique_ptr<MessagedEnemy> enemy;
};

TEST_F(GhostCommandTest, TheDefaultTargetIsTheEnemyWhoseScriptRuns)
{
    CommandControlGhostEntity command;
    // Set to true first, so that the effect of the untouched default action, switching the sensing
    // off, can be seen.
    enemy->symbolsRippable = true;
    EXPECT_EQ(RunAs(command, enemy.get()), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FALSE(enemy->symbolsRippable);
    command.action.SetInt(CommandControlGhostEntity::ACTION_ENABLE_SENSING,
                          ScriptParameter::TYPE_ENUMERATION);
    RunAs(command, enemy.get());
    EXPECT_TRUE(enemy->symbolsRippable);

    // With a threshold of 0.5 the life falls from 1.0 to 0.4, which is below the threshold and not
    // merely on it.
    enemy->symbolsVisibleLifeThreshold = 0.5f;
    command.action.SetInt(CommandControlGhostEntity::ACTION_HEALTH_UNDER_THRESHOLD,
                          ScriptParameter::TYPE_ENUMERATION);
    RunAs(command, enemy.get());
    EXPECT_FLOAT_EQ(enemy->currentLife, 0.4f);

    command.action.SetInt(CommandControlGhostEntity::ACTION_SEND_MESSAGE, ScriptParameter::TYPE_ENUMERATION);
    command.message.SetString("phase two");
    RunAs(command, enemy.get());
    EXPECT_EQ(enemy->messages, std::vector<std::string>{"phase two"});
    int field = 0;
    // Validation finds the default target through the active script too, so it needs the same push
    // and pop; without an owner it reports an error, as the next test shows.
    Script::PushActive(nullptr, enemy.get());
    EXPECT_EQ(command.Validate(nullptr, field), String());
    Script::PopActive();
}

TEST_F(GhostCommandTest, ATargetOfAnotherClassIsLeftAlone)
{
    // An element that is no Enemy, used both as the script's owner and as an explicit target.
    ScriptTest::StateElement crate("Crate");
    CommandControlGhostEntity command;
    command.action.SetInt(CommandControlGhostEntity::ACTION_SEND_MESSAGE, ScriptParameter::TYPE_ENUMERATION);
    command.message.SetString("hello");
    EXPECT_EQ(RunAs(command, &crate), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED) << "no script runs: no owner";
    int field = 0;
    // The text is compared whole, including the spelling "Cl1"; the restore command below answers
    // with "CL1".
    EXPECT_EQ(command.Validate(nullptr, field), String("Cl1|not a ghostEntity selected"));

    // Many elements name no single target, even when they are enemies.
    command.ghostEntity.SetGameElements({enemy.get()});
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(enemy->messages.empty());
    // The same enemy as a single element does get the message, so it was the list form that held
    // it back. Exactly one "hello" also proves that none of the earlier runs delivered theirs.
    command.ghostEntity.SetGameElement(enemy.get());
    command.Execute();
    EXPECT_EQ(enemy->messages, std::vector<std::string>{"hello"});

    CommandRestoreEnemySymbols restore;
    restore.enemy.SetGameElement(&crate);
    // Respawning is asked for as well, so the quiet finish on a wrong class covers that option
    // too.
    restore.respawnIfDead.SetBool(true);
    EXPECT_EQ(restore.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(restore.Validate(nullptr, field), String("CL1|only enemies allowed"));
    // A missing target also counts as finished, unlike in the shield command, which fails without
    // an element.
    restore.enemy.SetGameElement(nullptr);
    EXPECT_EQ(restore.Execute(), ScriptCommand::COMMAND_FINISHED);
}

TEST_F(GhostCommandTest, RestoreGivesLifeBackCappedAndMayRespawnALivingEnemy)
{
    CommandRestoreEnemySymbols restore;
    restore.enemy.SetGameElement(enemy.get());
    // The amount is added to the current life: 0.5 + 2 would give 2.5, and maxLife cuts it to 1.0.
    restore.numSymbols.SetInt(2);
    enemy->currentLife = 0.5f;
    EXPECT_EQ(restore.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(enemy->currentLife, 1.0f) << "capped at the maximum";

    // The amount may be a fraction and is not rounded to whole symbols: 0.5 + 0.25 gives 0.75.
    restore.numSymbols.SetFloat(0.25f);
    enemy->currentLife = 0.5f;
    restore.Execute();
    EXPECT_FLOAT_EQ(enemy->currentLife, 0.75f) << "a float amount as it stands";

    restore.respawnIfDead.SetBool(true);
    // Moved off its origin so that a respawn shows. The enemy still has life left, so the option
    // alone triggers it, not death.
    enemy->SetPosition(Vector3(3, 0, 9));
    restore.Execute();
    EXPECT_EQ(enemy->GetPosition(), Vector3(0, 0, 4)) << "respawned at its origin though alive";
    EXPECT_TRUE(enemy->IsActive());
}

// Adds the shared Shield to the ghost fixture. Its Exit runs in this destructor, before the base
// destructor releases the enemy.
class ShieldCommandTest : public GhostCommandTest
{
protected:
    ShieldCommandTest()
    {
        // Collects what Init reports, for the length of the constructor only, so a test's own
        // reports are not affected.
        ScopedReportCapture quiet;
        Shield::Instance().Init();
    }
    ~ShieldCommandTest() override { Shield::Instance().Exit(); }

    // Returns the single active impact, or null both when there is none and when there are
    // several. A check against null therefore proves that exactly one impact was added.
    const Shield::ImpactData* OnlyImpact() const
    {
        const Shield::ImpactData* found = nullptr;
        for (const Shield::ImpactData& impact : Shield::Instance().GetImpacts())
            if (impact.isActive)
            {
                if (found != nullptr)
                    return nullptr;
                found = &impact;
            }
        return found;
    }
};

TEST_F(ShieldCommandTest, AnImpactSitsInFrontOfThePointTowardsThePlayer)
{
    player->SetPosition(Vector3(0, 0, 0));
    enemy->SetPosition(Vector3(0, 0, 4));
    CommandShowShield command;
    command.positionElement.SetGameElement(enemy.get());
    // The scale does two jobs: it is the size of the impact on each axis and the distance it is
    // moved from the point towards the viewer.
    command.scale.SetFloat(2.0f);
    command.impactTime.SetFloat(0.75f);
    command.offsetX.SetFloat(3.0f);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    const Shield::ImpactData* impact = OnlyImpact();
    ASSERT_NE(impact, nullptr);
    // The expected point is the sphere's centre turned by the element's rotation, moved to its
    // position and then shifted 3 along world X; the other two offsets keep their defaults and add
    // nothing.
    const Vector3 point =
        enemy->GetPosition() + enemy->GetRotation() * enemy->GetBoundingSphere().position + Vector3(3, 0, 0);
    // Runs from the player to the point, so subtracting it twice over brings the impact 2 units
    // back towards the player.
    Vector3 towards = point - player->GetPosition();
    towards.Normalize();
    EXPECT_NEAR((impact->position - (point - towards * 2.0f)).Length(), 0.0f, 1e-5f);
    // The sum of two opposite unit vectors is zero, so a length near 0 means the stored direction
    // points back at the player.
    EXPECT_NEAR((impact->direction + towards).Length(), 0.0f, 1e-5f) << "the shield keeps the negated normal";
    EXPECT_EQ(impact->scale, Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(impact->maxProgress, 0.75f);
}

// The centre is the bounding sphere's, turned with the element; each offset
// goes along its own world axis; the active camera, not the player, is the
// viewer when asked; the element may be the owner of the script.
TEST_F(ShieldCommandTest, TheActiveCameraViewsATurnedCentreMovedByEachOffsetOnItsAxis)
{
    ScriptTest::ScriptedElement pillar("Pillar");
    pillar.SetPosition(Vector3(10, 0, 0));
    // The quarter turn carries the sphere's centre from (0, 0, 2) to (2, 0, 0), so it ends at (12,
    // 0, 0) in the world; without the turn it would be (10, 0, 2).
    pillar.SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    pillar.SetBoundingSphere(Sphere(Vector3(0, 0, 2), 1.0f)); // turned onto +X
    CameraElement viewer;
    viewer.SetName("Viewer");
    viewer.Create();
    viewer.GetCamera()->position = Vector3(12, 2, 13);
    CameraManager& cameras = CameraManager::Instance();
    ASSERT_TRUE(cameras.PushCameraAndSetActive(viewer.GetCamera(), false, 0.0f, 0, 360.0f));
    // Written again after the push, so the expected numbers do not depend on the push leaving the
    // position alone.
    viewer.GetCamera()->position = Vector3(12, 2, 13);
    // Far away along -X, so taking the player for the viewer would turn the impact towards X
    // instead of Z.
    player->SetPosition(Vector3(-50, 0, 0));

    CommandShowShield command;
    command.positionElement.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    command.direction.SetInt(CommandShowShield::DIRECTION_ACTIVE_CAMERA, ScriptParameter::TYPE_ENUMERATION);
    // The offsets 0, 2 and 3 all differ, so two swapped axes would move the point and fail the
    // test.
    command.offsetX.SetFloat(0.0f);
    command.offsetY.SetFloat(2.0f);
    command.offsetZ.SetFloat(3.0f);
    EXPECT_EQ(RunAs(command, &pillar), ScriptCommand::COMMAND_FINISHED);
    // The scale keeps its default here. The impact is expected 1 unit from the point on the
    // camera's side, at z = 3 + 1 = 4.
    const Shield::ImpactData* impact = OnlyImpact();
    ASSERT_NE(impact, nullptr);
    // Centre (12, 0, 0), point (12, 2, 3): 10 units below the camera along -Z.
    EXPECT_NEAR((impact->position - Vector3(12, 2, 4)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((impact->direction - Vector3(0, 0, 1)).Length(), 0.0f, 1e-4f) << "the negated normal";
    // Empties the stack while the viewer still exists, so it does not go on holding the camera of
    // a destroyed element.
    cameras.ResetStack();
}

TEST_F(ShieldCommandTest, AtTheViewerTheImpactFacesTheZAxis)
{
    CommandShowShield command;
    command.positionElement.SetGameElement(enemy.get());
    const Vector3 point = enemy->GetPosition() + enemy->GetRotation() * enemy->GetBoundingSphere().position;
    // At 0.005 from the point a normalised direction would lie along X. The expected result is a
    // fixed Z axis, so the command treats so short a distance as having no direction of its own.
    player->SetPosition(point + Vector3(0.005f, 0.0f, 0.0f));
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    const Shield::ImpactData* impact = OnlyImpact();
    ASSERT_NE(impact, nullptr);
    EXPECT_EQ(impact->direction, -Vector3::Z_AXIS);
}

TEST_F(ShieldCommandTest, WithoutAnElementOrAnActiveCameraItFails)
{
    CommandShowShield command;
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FAILED) << "no element";
    command.positionElement.SetGameElement(enemy.get());
    command.direction.SetInt(CommandShowShield::DIRECTION_ACTIVE_CAMERA, ScriptParameter::TYPE_ENUMERATION);
    // Takes away any active camera, and the assert below confirms it, so the failure that follows
    // has the missing camera as its cause and not the element.
    CameraManager::Instance().ResetStack();
    ASSERT_EQ(CameraManager::Instance().GetActiveCamera(false), nullptr);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FAILED);
    // Neither failed run may leave an impact behind; the last run then brings the count to exactly
    // 1.
    EXPECT_EQ(Shield::Instance().GetActiveImpacts(), 0);
    // The element and the viewer are now the same player, which is a valid request and no failure.
    command.positionElement.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    command.direction.SetInt(CommandShowShield::DIRECTION_PLAYER, ScriptParameter::TYPE_ENUMERATION);
    player->SetPosition(Vector3(1, 0, 0));
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED) << "on the player itself";
    EXPECT_EQ(Shield::Instance().GetActiveImpacts(), 1);
}

} // namespace
