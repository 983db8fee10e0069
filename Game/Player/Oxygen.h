#pragma once
// The player's oxygen bottles in levels whose settings ask for them. The
// bottle in use empties over a fixed time; an empty one leaves the inventory
// and the next is opened; with none left the player takes damage every
// second. The bottles themselves are inventory items, the one in use
// included, so their count travels with the inventory's save data.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class HudItem;

class Oxygen : public Singleton<Oxygen>, public Object
{
public:
    const char* GetClassName() const override { return "Oxygen"; }
    // Section "Oxygen": the level's setting, and inside it the gauge's own settings; Setup runs after
    // reading.
    void Serialize(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;

    void Init();
    void Exit() {}
    // A new profile: a full bottle.
    void Reset() { currentBottleFillPercentage = 1.0f; }
    // Switches the supply on or off for the level.
    void Setup();
    void Update(float dt);
    void OnLevelExit();
    // A bottle added by a pickup changes nothing until the current one is empty.
    void OnBottlePickedUp() {}
    bool IsOutOfOxygen() const;
    int GetNumberofBottles() const;
    // The whole bottles rounded up; the fraction is the fill of the one in use.
    void SetBottleCountTo(float amount);
    // Null when missing.
    HudItem* GetHudItem() const;

    static constexpr const char* HUD_ITEM_NAME = "OxygenBottle";
    static constexpr int MAX_BOTTLES = 1000000;

    bool active = false;
    bool useOxygenBottleInThisLevel = false;
    float oneBottleLastsTime = 120.0f;
    float currentBottleFillPercentage = 1.0f;
    float damagePerSecond = 0.1f;
    float damageTimer = 0.0f;
};
