/*
 * Writes lines to the run account about what enemies do, along two paths. The event functions
 * write a line the moment they are called, while Frame compares each enemy with the record kept
 * for it and writes only what differs. DrawnByEnemyPass joins the two: it only marks the record,
 * and the next Frame reads and clears the mark, so it has to run before the Frame that is to see
 * it. Reset drops the records and Describe neither reads nor changes them. With the account
 * disabled, the functions that write lines or mark records return at once.
 */
#include "Game/Enemy/EnemyAccount.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Player/Player.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameEvent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// What was last seen of an enemy, to note only changes.
struct EnemySeen
{
    // Serves only as a key to compare addresses with and is not dereferenced through the record,
    // so a record may outlast its enemy until the next Frame removes it.
    const Enemy* enemy = nullptr;
    // The starting values decide what a new record makes Frame write: a state other than
    // STATE_UNKNOWN is noted at first sight, while an enemy that is enabled from the start gets no
    // line about it.
    EnemyStateMachine::State state = EnemyStateMachine::STATE_UNKNOWN;
    bool shown = false;
    bool active = false;
    bool enabled = true;
    // Keeps the pointer, not the text, and a later Frame compares through it, so the name has to
    // stay valid as long as the record does.
    const char* behaviour = nullptr;
    // Drawn by the enemy pass since the last frame's note, and in that note.
    bool passDrawing = false;
    bool passDrawn = false;
};

// Holds at most one record per enemy, found by linear search.
std::vector<EnemySeen> g_seen;
bool g_anyActive = false;

// Gives a printable name in every case, because a null pointer for %s is undefined behaviour.
const char* NameOf(const Enemy& enemy)
{
    return enemy.GetName() != nullptr ? enemy.GetName() : "?";
}

const char* HitTypeName(int hitType)
{
    switch (hitType)
    {
    case GhostEntity::HITTYPE_DAMAGE_ONLY:
        return "damage only";
    case GhostEntity::HITTYPE_MELEE:
        return "melee";
    case GhostEntity::HITTYPE_RANGED:
        return "ranged";
    case GhostEntity::HITTYPE_SYMBOL_DESTROYED:
        return "symbol destroyed";
    default:
        return "?";
    }
}

void Note(const char* line)
{
    RunAccount::Instance().Note(line);
}

// Finds the enemy's record or appends one. The reference points into the vector, so a later call
// that appends may move the storage and leave it dangling; finish with one record before asking
// for another.
EnemySeen& SeenOf(const Enemy& enemy)
{
    for (EnemySeen& seen : g_seen)
        if (seen.enemy == &enemy)
            return seen;
    // Only the key is given, so the other fields take their defaults and the next Frame measures
    // the enemy against those.
    g_seen.push_back(EnemySeen{&enemy});
    return g_seen.back();
}

} // namespace

void EnemyAccount::EventSent(const Enemy& enemy, const GameEvent& event)
{
    if (!RunAccount::Instance().IsEnabled())
        return;
    // Sent every frame or every sensing check: they would bury the rest.
    if (event.type == GameEvent::TYPE_UPDATE || event.type == GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS ||
        event.type == GameEvent::TYPE_ENEMY_AWARE_UPDATE)
        return;
    // snprintf cuts the text to the buffer, here 159 characters and the terminator, so a long name
    // shortens the line instead of overrunning it.
    char line[160];
    // Only integer parameters are printed: type 7 with the integer 2 ends in "event 7 (2)", and
    // with another kind of parameter in "event 7".
    if (event.parameter.GetType() == ScriptParameter::TYPE_INT)
        std::snprintf(line, sizeof line, "enemy %s event %d (%d)", NameOf(enemy), static_cast<int>(event.type),
                      event.parameter.GetInt());
    else
        std::snprintf(line, sizeof line, "enemy %s event %d", NameOf(enemy), static_cast<int>(event.type));
    Note(line);
}

// Call it once the damage has been applied: the life before comes from the caller, but the life
// after is read from the enemy here. From 1.9 with damage 0.3 the line then reads 1.900 -> 1.600.
void EnemyAccount::HitTaken(const Enemy& enemy, int hitType, float damage, float lifeBefore)
{
    if (!RunAccount::Instance().IsEnabled())
        return;
    // The player's weapon that dealt it: the pick axe strikes, the ranged
    // weapon in hand shoots.
    const char* weapon = "none";
    // Other hit types, and a ranged hit without a player or without a ranged weapon in hand, keep
    // "none".
    if (hitType == GhostEntity::HITTYPE_MELEE)
        weapon = "PickAxe";
    else if (const Player* player = Player::singletonPointer; player != nullptr && hitType == GhostEntity::HITTYPE_RANGED)
        weapon = player->GetCurrentRangedWeapon() != nullptr ? player->GetCurrentRangedWeapon()->GetClassName() : "none";
    char line[224];
    std::snprintf(line, sizeof line, "enemy %s hit: %s by %s, damage %.3f, life %.3f -> %.3f of %.3f", NameOf(enemy),
                  HitTypeName(hitType), weapon, static_cast<double>(damage), static_cast<double>(lifeBefore),
                  static_cast<double>(enemy.currentLife), static_cast<double>(enemy.maxLife));
    Note(line);
}

// Both life values come from the caller, so unlike HitTaken it doesn't matter whether the player's
// life has changed yet. The hit type is already text and must not be null.
void EnemyAccount::HitDealt(const Enemy& enemy, const char* hitType, float damage, float lifeBefore,
                            float lifeAfter)
{
    if (!RunAccount::Instance().IsEnabled())
        return;
    char line[192];
    std::snprintf(line, sizeof line, "enemy %s dealt: %s, damage %.3f, player life %.3f -> %.3f", NameOf(enemy),
                  hitType, static_cast<double>(damage), static_cast<double>(lifeBefore),
                  static_cast<double>(lifeAfter));
    Note(line);
}

void EnemyAccount::Parried(const Enemy& enemy, const char* attack)
{
    if (!RunAccount::Instance().IsEnabled())
        return;
    char line[160];
    std::snprintf(line, sizeof line, "enemy %s parried: %s", NameOf(enemy), attack);
    Note(line);
}

// Repeated calls within a frame merge into one mark.
void EnemyAccount::DrawnByEnemyPass(const Enemy& enemy)
{
    if (!RunAccount::Instance().IsEnabled())
        return;
    SeenOf(enemy).passDrawing = true;
}

void EnemyAccount::Frame()
{
    if (!RunAccount::Instance().IsEnabled())
        return;
    const EnemyManager& manager = EnemyManager::Instance();
    // Enemies gone since the last frame are forgotten.
    g_seen.erase(std::remove_if(g_seen.begin(), g_seen.end(),
                                [&](const EnemySeen& seen)
                                {
                                    // Compares addresses alone, so an enemy that has already been
                                    // destroyed is not touched.
                                    return std::find(manager.allEnemies.begin(), manager.allEnemies.end(),
                                                     seen.enemy) == manager.allEnemies.end();
                                }),
                 g_seen.end());
    char line[192];
    for (const Enemy* enemy : manager.allEnemies)
    {
        // The state name below needs the state machine. An enemy skipped here keeps its record
        // unchanged, its drawing mark included.
        if (enemy == nullptr || enemy->stateMachine == nullptr)
            continue;
        EnemySeen& seen = SeenOf(*enemy);
        const EnemyStateMachine::State state = enemy->GetCurrentState();
        if (state != seen.state)
        {
            std::snprintf(line, sizeof line, "enemy %s state %s", NameOf(*enemy),
                          enemy->stateMachine->GetStateName(state));
            Note(line);
            seen.state = state;
        }
        // A boss's stage, with its life and the player's when it changes.
        const char* behaviour = enemy->GetBehaviourName();
        // Compares the text, as equal names may sit at different addresses. A null name leaves the
        // last stage in place, so going from a stage to null and back to it writes nothing.
        if (behaviour != nullptr && (seen.behaviour == nullptr || std::strcmp(behaviour, seen.behaviour) != 0))
        {
            const Player* player = Player::singletonPointer;
            std::snprintf(line, sizeof line, "enemy %s stage %s, life %.3f of %.3f, player life %.3f", NameOf(*enemy),
                          behaviour, static_cast<double>(enemy->currentLife), static_cast<double>(enemy->maxLife),
                          player != nullptr ? static_cast<double>(player->currentLife) : -1.0);
            Note(line);
            seen.behaviour = behaviour;
        }
        // Only crossing zero counts: opacity 0 to 0.05 notes "fading in", 0.05 to 1 nothing, and
        // the return to 0 "hidden".
        const bool shown = enemy->fader.GetValue() > 0.0f;
        if (shown != seen.shown)
        {
            // How far the player stood from the centre of the enemy's radii.
            float playerDistance = -1.0f;
            // Without a player the distance stays -1, which no real length can be.
            if (const Player* player = Player::singletonPointer)
                playerDistance = (player->GetPosition() - enemy->centerOfRadii).Length();
            std::snprintf(line, sizeof line, "enemy %s %s at (%.2f, %.2f, %.2f), the player %.2f from its centre",
                          NameOf(*enemy), shown ? "fading in" : "hidden", static_cast<double>(enemy->GetPosition().x),
                          static_cast<double>(enemy->GetPosition().y), static_cast<double>(enemy->GetPosition().z),
                          static_cast<double>(playerDistance));
            Note(line);
            seen.shown = shown;
        }
        const bool active = std::find(manager.activeEnemies.begin(), manager.activeEnemies.end(), enemy) !=
                            manager.activeEnemies.end();
        if (active != seen.active)
        {
            std::snprintf(line, sizeof line, "enemy %s %s the active enemies", NameOf(*enemy),
                          active ? "joined" : "left");
            Note(line);
            seen.active = active;
        }
        if (enemy->IsEnabled() != seen.enabled)
        {
            std::snprintf(line, sizeof line, "enemy %s %s", NameOf(*enemy), enemy->IsEnabled() ? "enabled" : "disabled");
            Note(line);
            seen.enabled = enemy->IsEnabled();
        }
        // Suppose the pass draws an enemy in one frame and not in the next. The first Frame finds
        // true against false and notes "drawn"; the second finds false against true and notes "no
        // longer drawn".
        if (seen.passDrawing != seen.passDrawn)
        {
            std::snprintf(line, sizeof line, "enemy %s %s by the enemy pass", NameOf(*enemy),
                          seen.passDrawing ? "drawn" : "no longer drawn");
            Note(line);
            seen.passDrawn = seen.passDrawing;
        }
        // Cleared only after the comparison, so the pass has to mark the enemy again for each
        // frame. Without this, an enemy drawn once would count as drawn from then on.
        seen.passDrawing = false;
    }
    // Looks only at none against some: going from one active enemy to three writes nothing.
    const bool anyActive = manager.GetActiveEnemyCount() > 0;
    if (anyActive != g_anyActive)
    {
        Note(anyActive ? "enemies active: some" : "enemies active: none");
        g_anyActive = anyActive;
    }
}

// Works even while the account is off, so no record is carried over a level. Afterwards Frame
// measures every enemy against the default record again.
void EnemyAccount::Reset()
{
    g_seen.clear();
    g_anyActive = false;
}

// Needs no enabled account and leaves the records alone, so asking for a description never changes
// what Frame will note.
std::string EnemyAccount::Describe(const Enemy& enemy)
{
    char text[192];
    const Vector3 at = enemy.GetPosition();
    std::snprintf(text, sizeof text, "at (%.2f, %.2f, %.2f), state %s, life %.3f of %.3f, opacity %.2f",
                  static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                  enemy.stateMachine != nullptr ? enemy.stateMachine->GetStateName(enemy.GetCurrentState()) : "none",
                  static_cast<double>(enemy.currentLife), static_cast<double>(enemy.maxLife),
                  static_cast<double>(enemy.fader.GetValue()));
    return text;
}
