#pragma once
// What the trigger registration commands share: the trigger of an element,
// and the check that every observed element is one.

#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Util/String.h"

namespace TriggerCommandSupport
{

inline TriggerElement* AsTrigger(GameElement* element)
{
    return dynamic_cast<TriggerElement*>(element);
}

// "CL2|'<name>' is not a trigger-element" for the first observed element
// that is no trigger, else empty.
inline String CheckTriggers(const ScriptParameter& observing)
{
    for (GameElement* element : observing.GetAllGameElements())
        if (element != nullptr && AsTrigger(element) == nullptr)
            return String::Create("CL2|'%s' is not a trigger-element", element->GetNameOnly());
    return String();
}

} // namespace TriggerCommandSupport
