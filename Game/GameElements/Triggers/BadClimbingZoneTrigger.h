#pragma once
// A volume on a climbing wall that tells one climb what the player climbs
// through: thin ice that breaks under fast climbing, wind, a zone that counts
// as having climbed back, or the finish. It only sets and clears flags of
// the associated climb as the player enters and leaves it.

#include "Game/GameElements/Triggers/TriggerElement.h"

class ClimbTrigger;

class BadClimbingZoneTrigger : public TriggerElement
{
public:
    enum ZoneType : int
    {
        ZONE_DANGEROUS_TERRAIN = 0,
        ZONE_WIND = 1,
        ZONE_CLIMB_BACK = 2,
        ZONE_FINISH = 3,
    };

    const char* GetClassName() const override { return "BadClimbingZoneTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override { TriggerShape::Update(deltaTime); }
    void OnEvent(const GameEvent& event) override;

    // The first element of the association when it is a climb, else null.
    ClimbTrigger* GetClimb() const;

    GameElementPointer climbMinigame;
    ZoneType climbingType = ZONE_DANGEROUS_TERRAIN;
};
