/*
 * Enter and leave events of the volume become flags on the associated climb. OnEvent registers
 * with the player at init, looks the climb up anew on each enter or leave, and lets the zone type
 * choose the flag. Dangerous terrain and wind last as long as the player is inside; climbing back
 * and finishing are set on entering and stay set when he leaves.
 */
#include "Game/GameElements/Triggers/BadClimbingZoneTrigger.h"

#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/Player/Player.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<GameElement, BadClimbingZoneTrigger> registerBadClimbingZoneTrigger("BadClimbingZoneTrigger");

ClimbTrigger* BadClimbingZoneTrigger::GetClimb() const
{
    climbMinigame.ResolveGameElements();
    // An empty association and a first element that is no climb both give null, which OnEvent
    // takes as nothing to do.
    if (climbMinigame.GetCount() <= 0)
        return nullptr;
    return dynamic_cast<ClimbTrigger*>(climbMinigame.GetGameElement(0));
}

void BadClimbingZoneTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("BadClimbZoneVariables", name);
    TriggerElement::Serialize(serializer, name);
    // The value passes through an int because Update is given a pointer to one, and is put back
    // afterwards.
    int type = climbingType;
    serializer->Update("Zone type", &type);
    // Any number is kept; one that names no zone type leaves the zone without effect.
    climbingType = static_cast<ZoneType>(type);
    serializer->Update("Associated ClimbTrigger", climbMinigame);
    serializer->SectionEnd();
}

void BadClimbingZoneTrigger::OnEvent(const GameEvent& event)
{
    const bool enter = event.type == GameEvent::TYPE_TRIGGERENTER;
    const bool leave = event.type == GameEvent::TYPE_TRIGGERLEAVE;
    if (event.type == GameEvent::TYPE_INIT && Player::singletonPointer != nullptr)
        RegisterNotify(this, Player::singletonPointer);
    if (enter || leave)
        if (ClimbTrigger* climb = GetClimb())
            switch (climbingType)
            {
            case ZONE_DANGEROUS_TERRAIN:
                climb->conditionData.dangerousTerrain = enter;
                break;
            case ZONE_WIND:
                climb->conditionData.affectedByWind = enter;
                break;
            case ZONE_CLIMB_BACK:
                if (enter)
                    climb->climbedIntoBackTrigger = true;
                break;
            case ZONE_FINISH:
                if (enter)
                    climb->climbedIntoFinishTrigger = true;
                break;
            }
    TriggerElement::OnEvent(event);
}
