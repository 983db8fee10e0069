#pragma once
// The two volumes of the wind attacks and the level's storm. A safe zone
// holds one unit of the player's wind protection while he is inside it
// (optionally only while it faces into the wind); the death plane, crossed
// from its front, plays a fall, fades to black, waits and hands the player
// back, showing the death menu the first time.

#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Math/Math.h"

class Player;

class WindBlowSafeZone : public TriggerShape
{
public:
    // Box, sphere and cylinder.
    static constexpr int ALLOWED_TYPES = 19;
    static constexpr float DEFAULT_SAFE_ANGLE = Math::PI / 4.0f;

    WindBlowSafeZone() : TriggerShape(ALLOWED_TYPES) {}

    const char* GetClassName() const override { return "WindBlowSafeZone"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override { TriggerShape::Update(deltaTime); }
    void OnEvent(const GameEvent& event) override;

    // Whether the zone's forward direction points against the wind within the safe angle.
    bool PassesSafeAngle() const;

    bool hasPlayerEntered = false;
    bool unregisterOnTriggerLeave = false;
    bool useSafeAngle = false;
    float safeAngle = DEFAULT_SAFE_ANGLE;

private:
    void Take();
    void GiveBack();
    // The run account's line when the zone takes or gives back its unit.
    void NoteShelter(const Player* player, const char* what) const;
};

class WindBlowDeathTrigger : public TriggerShape, public AnimationSyncListener
{
public:
    // The plane only.
    static constexpr int ALLOWED_TYPES = 4;
    static constexpr const char* DEATH_MENU = "DeathMenu";
    static constexpr const char* FINISH_SYNC_POINT = "finish";

    WindBlowDeathTrigger() : TriggerShape(ALLOWED_TYPES) {}
    ~WindBlowDeathTrigger() override;

    const char* GetClassName() const override { return "WindBlowDeathTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override;
    void OnEvent(const GameEvent& event) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    void UpdatePlayerDeath(float dt);
    bool IsSyncListener() const { return isSyncListener; }

    bool animationFinished = false;
    bool playerDies = false;
    bool isMenuShown = false;
    float stayBlackTimer = 0.0f;
    float respawnDelay = 1.0f;
    float fadeOutTime = 1.0f;

private:
    void SetSyncListener(bool on);

    bool isSyncListener = false;
};
