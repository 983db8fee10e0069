#pragma once
// The enemies' shared tuning ("Enemy|Enemy Settings" of the "EnemySettings"
// cast): the global parameters, one class parameter table per enemy type and
// the two climber sets, and the enemy type of each character type.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

#include <string>

class ClimberParameters;
class Enemy;
class EnemyClassParameters;
class EnemyGlobalParameters;

class EnemySettings : public Singleton<EnemySettings>, public Object
{
public:
    enum EnemyType
    {
        ENEMY_FARMER1 = 0,
        ENEMY_FARMER2,
        ENEMY_FARMER3,
        ENEMY_FARMER4,
        ENEMY_MONK1,
        ENEMY_MONK2,
        ENEMY_MONK3,
        ENEMY_CLIMBER1,
        ENEMY_CLIMBER2,
        ENEMY_CLIMBER3,
        ENEMY_WALLBOSS,
        ENEMY_WALLBOSS2,
        ENEMY_SHADOWBOSS,
        ENEMY_PASSBOSS,
        ENEMY_CAMPBOSS,
        ENEMY_SUMMITBOSS,
        ENEMY_SEXTON,
        ENEMY_COUNT,
        ENEMY_UNKNOWN,
    };

    // The settings names of the types, ENEMY_FARMER1 to ENEMY_UNKNOWN.
    static const char* const typeNames[ENEMY_UNKNOWN + 1];

    EnemySettings() = default;
    ~EnemySettings() override;
    EnemySettings(const EnemySettings&) = delete;
    EnemySettings& operator=(const EnemySettings&) = delete;

    const char* GetClassName() const override { return "EnemySettings"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void OneTimeInit();
    void OneTimeExit();

    EnemyGlobalParameters* GetGlobalParameters() const { return globalParameters; }
    // A type outside the table (ENEMY_COUNT, ENEMY_UNKNOWN: an enemy of a
    // character type that is no enemy) gets a table of the defaults.
    EnemyClassParameters* GetClassParameters(EnemyType type) const;
    EnemyClassParameters* GetClassParameters(const Enemy* enemy) const;
    // The first set for ENEMY_CLIMBER1, the second for ENEMY_CLIMBER2, else null.
    ClimberParameters* GetClimberParameters(EnemyType type) const;

    static EnemyType GetEnemyTypeForCharacterType(int characterType);

    // Per type, the keyed values that differ from a table made afresh for
    // it, one line each ("Farmer 1: "life energy" 2.5"); empty when none do.
    std::string DescribeChangedValues() const;

private:
    EnemyGlobalParameters* globalParameters = nullptr;
    EnemyClassParameters* classParameters[ENEMY_COUNT] = {};
    EnemyClassParameters* defaultClassParameters = nullptr;
    ClimberParameters* climber1Parameters = nullptr;
    ClimberParameters* climber2Parameters = nullptr;
};
