#pragma once
// The incense stick: the pickup the health shrine burns. Besides the placed
// ones every level keeps a pool of eight hidden sticks in the cast
// "SaveGame" that dying enemies drop: a random draw with a pity counter
// decides, and the stick dropped is a hidden one of the pool or, with all
// out, the one dropped longest ago.

#include "Game/GameElements/PickItem.h"

#include <vector>

class IncenseStick : public PickItem
{
public:
    static constexpr int POOL_SIZE = 8;
    static constexpr int FIRST_STICK_TEXT_ID = 1700;
    static constexpr int MORE_STICKS_TEXT_ID = 1710;
    static constexpr float TEXT_TIME = 3.0f;
    // Held sticks above which no more drop.
    static constexpr int MAX_HELD_FOR_DROP = 9;
    // Misses in a row after which a drop is forced.
    static constexpr int FORCED_AFTER_MISSES = 3;
    static constexpr float DROP_CHANCE = 0.25f;
    static constexpr float WOUNDED_DROP_CHANCE = 0.5f;
    // Below this share of the maximum life the wounded chance holds.
    static constexpr float WOUNDED_LIFE_SHARE = 0.25f;
    static constexpr float DROP_HEIGHT = 0.15f;
    static constexpr const char* POOL_NAME_FORMAT = "IncenseStick|Spawnable%02d";

    IncenseStick();
    ~IncenseStick() override;

    const char* GetClassName() const override { return "IncenseStick"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Reset() override;
    bool ShowItemInfo() override;

    // The pool, made at the level start in the cast "SaveGame" and deleted at its end.
    static void OnLevelInit();
    static void OnLevelExit();
    // An enemy's death: whether a stick drops.
    static bool ShouldSpawnStick();
    // Drops a stick of the pool just above the position.
    static void Spawn(const Vector3& position);
    bool IsInPool() const;

    unsigned stickCounter = 0;

    static inline std::vector<IncenseStick*> spawnableSticks;
    static inline unsigned maxCounter = 0;
    // Deaths in a row that dropped nothing; a level change keeps it.
    static inline int lastSpawnedStick = 0;
};
