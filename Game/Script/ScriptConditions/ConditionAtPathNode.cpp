/*
 * Compares the integer an event carries with one stored node number, without looking at the owner.
 * The number starts at 1 and can be replaced through Serialize or carried over by Copy.
 */
#include "Game/Script/ScriptConditions/ConditionAtPathNode.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionAtPathNode>
    registerConditionAtPathNode("ConditionAtPathNode");

ConditionAtPathNode::ConditionAtPathNode()
{
    atPathNode.SetInt(1);
}

void ConditionAtPathNode::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionAtPathNode", name);
    serializer->Update("AtPathNode", &atPathNode);
    serializer->SectionEnd();
}

String ConditionAtPathNode::GetItemString() const
{
    String text;
    text += "At Path-Node ";
    text += ScriptItemText::Field(atPathNode);
    return text;
}

bool ConditionAtPathNode::StartInPlaceEditing(int& fieldIndex, bool)
{
    // The index drops by one because the item text shows one field.
    fieldIndex -= 1;
    return false;
}

String ConditionAtPathNode::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(atPathNode, "CL1|");
}

bool ConditionAtPathNode::IsFulfilled(const GameEvent& event, GameElement*)
{
    // Only equality counts: with node 3 stored, a payload of 3 holds, while 2 and 4 do not.
    return event.parameter.GetInt() == atPathNode.GetInt();
}

ScriptCondition* ConditionAtPathNode::Copy() const
{
    auto* copy = new ConditionAtPathNode();
    copy->atPathNode = atPathNode;
    return copy;
}
