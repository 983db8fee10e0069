/*
 * Owns the tuning tables of the enemies and finds the right one for a given enemy or type.
 * OneTimeInit allocates them and OneTimeExit frees them; in between, the getters hand out pointers
 * that stay owned here. A non-null globalParameters is the sign that the tables exist, both for
 * OneTimeInit and for Serialize. DescribeChangedValues compares the tables with freshly made ones
 * to show what was tuned.
 */
#include "Game/Enemy/EnemySettings.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Library/Main/Serializer.h"

#include <cstdio>
#include <vector>

// Indexed by EnemyType, so the order must follow the enum. Serialize also passes these strings as
// the names of the class tables, so changing one changes the name its table goes under.
const char* const EnemySettings::typeNames[ENEMY_UNKNOWN + 1] = {
    "Farmer 1", "Farmer 2", "Farmer 3",   "Farmer 4", "Monk 1",     "Monk 2",   "Monk 3",
    "Climber 1", "Climber 2", "Climber 3", "Wallboss", "Wallboss 2", "Shadowboss", "Passboss",
    "Campboss", "Summitboss", "Sexton",    "Count",    "Unknown"};

EnemySettings::~EnemySettings()
{
    OneTimeExit();
}

void EnemySettings::OneTimeInit()
{
    // A second call would overwrite, and so leak, the tables of the first.
    if (globalParameters != nullptr)
        return;
    globalParameters = new EnemyGlobalParameters();
    for (int type = 0; type < ENEMY_COUNT; ++type)
    {
        classParameters[type] = new EnemyClassParameters();
        classParameters[type]->InitializeValuesForType(type);
    }
    defaultClassParameters = new EnemyClassParameters();
    climber1Parameters = new ClimberParameters();
    climber2Parameters = new ClimberParameters();
}

// Deleting null does nothing and each pointer is cleared, so the destructor can run this again
// after an explicit call, and OneTimeInit can build the tables anew.
void EnemySettings::OneTimeExit()
{
    delete climber1Parameters;
    delete climber2Parameters;
    delete globalParameters;
    climber1Parameters = nullptr;
    climber2Parameters = nullptr;
    globalParameters = nullptr;
    for (EnemyClassParameters*& parameters : classParameters)
    {
        delete parameters;
        parameters = nullptr;
    }
    delete defaultClassParameters;
    defaultClassParameters = nullptr;
}

// Null until OneTimeInit has run and again after OneTimeExit, even for a valid type, so callers
// that use the result directly need the tables built.
EnemyClassParameters* EnemySettings::GetClassParameters(EnemyType type) const
{
    if (type < 0 || type >= ENEMY_COUNT)
        return defaultClassParameters;
    return classParameters[type];
}

EnemyClassParameters* EnemySettings::GetClassParameters(const Enemy* enemy) const
{
    return GetClassParameters(enemy != nullptr ? enemy->GetType() : ENEMY_UNKNOWN);
}

ClimberParameters* EnemySettings::GetClimberParameters(EnemyType type) const
{
    if (type == ENEMY_CLIMBER1)
        return climber1Parameters;
    if (type == ENEMY_CLIMBER2)
        return climber2Parameters;
    return nullptr;
}

// Variants share one type: 4, 9 and 28 all give ENEMY_FARMER1. The numbers in the names do not
// line up, since 5 (FARMER1_V2) gives ENEMY_FARMER2 and 6 (FARMER2) gives ENEMY_FARMER3. No
// character type leads to ENEMY_FARMER4 or ENEMY_CLIMBER3.
EnemySettings::EnemyType EnemySettings::GetEnemyTypeForCharacterType(int characterType)
{
    switch (characterType)
    {
    case 1:  // CHARACTER_ENEMY_MONK1
    case 29: // CHARACTER_ENEMY_MONK1_A
        return ENEMY_MONK1;
    case 2:
        return ENEMY_MONK2;
    case 3:
        return ENEMY_MONK3;
    case 4:  // CHARACTER_ENEMY_FARMER1
    case 9:  // CHARACTER_ENEMY_FARMER1_V3
    case 28: // CHARACTER_ENEMY_FARMER1_V4
        return ENEMY_FARMER1;
    case 5: // CHARACTER_ENEMY_FARMER1_V2
        return ENEMY_FARMER2;
    case 6: // CHARACTER_ENEMY_FARMER2
        return ENEMY_FARMER3;
    case 7:
        return ENEMY_CLIMBER1;
    case 8:
        return ENEMY_CLIMBER2;
    case 10:
        return ENEMY_WALLBOSS;
    case 24: // CHARACTER_ENEMY_WALLBOSS_V2
        return ENEMY_WALLBOSS2;
    case 11:
        return ENEMY_PASSBOSS;
    case 12:
        return ENEMY_SHADOWBOSS;
    case 13:
        return ENEMY_CAMPBOSS;
    case 14:
        return ENEMY_SUMMITBOSS;
    case 30:
        return ENEMY_SEXTON;
    default:
        return ENEMY_UNKNOWN;
    }
}

void EnemySettings::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemySettings", name);
    // Before OneTimeInit there is nothing to read into.
    if (globalParameters != nullptr)
    {
        serializer->Hint("popup", "");
        serializer->Update("Global Parameters", globalParameters);
        // The fallback table for types outside the range is not passed on.
        for (int type = 0; type < ENEMY_COUNT; ++type)
        {
            serializer->Hint("popup", "");
            serializer->Update(typeNames[type], classParameters[type]);
        }
        serializer->Hint("popup", "");
        serializer->Update("Climber1 Params", climber1Parameters);
        serializer->Hint("popup", "");
        serializer->Update("Climber2 Params", climber2Parameters);
    }
    serializer->SectionEnd();
}

namespace
{

// The keyed slot's value in use as text, or "" when the two tables agree.
std::string Difference(const EnemyClassParameters& table, const EnemyClassParameters& fresh, int slot)
{
    char text[64] = "";
    switch (table.GetDataType(slot))
    {
    case Parameters::TYPE_FLOAT:
        // Compared exactly, but %g prints six significant digits, so a value changed by very
        // little can read like the default.
        if (table.GetFloat(slot) != fresh.GetFloat(slot))
            std::snprintf(text, sizeof(text), "%g", static_cast<double>(table.GetFloat(slot)));
        break;
    case Parameters::TYPE_INT:
        if (table.GetInt(slot) != fresh.GetInt(slot))
            std::snprintf(text, sizeof(text), "%d", table.GetInt(slot));
        break;
    case Parameters::TYPE_BOOL:
        if (table.GetBool(slot) != fresh.GetBool(slot))
            std::snprintf(text, sizeof(text), "%s", table.GetBool(slot) ? "true" : "false");
        break;
    default:
        break;
    }
    return text;
}

} // namespace

std::string EnemySettings::DescribeChangedValues() const
{
    std::string lines;
    for (int type = 0; type < ENEMY_COUNT; ++type)
    {
        const EnemyClassParameters* table = classParameters[type];
        if (table == nullptr)
            continue;
        // A new table filled for the same type is the yardstick, so what InitializeValuesForType
        // sets does not count as a change.
        EnemyClassParameters fresh;
        fresh.InitializeValuesForType(type);
        std::vector<int> slots;
        table->GetParameters(slots, true);
        for (int slot : slots)
        {
            const std::string value = Difference(*table, fresh, slot);
            if (!value.empty())
                lines += std::string(typeNames[type]) + ": \"" + table->GetName(slot) + "\" " + value + "\n";
        }
    }
    return lines;
}
