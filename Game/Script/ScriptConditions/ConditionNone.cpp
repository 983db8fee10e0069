/*
 * Registers the condition under its class name and serializes it as a named section with no values
 * inside.
 */
#include "Game/Script/ScriptConditions/ConditionNone.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionNone> registerConditionNone("ConditionNone");

void ConditionNone::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionNone", name);
    serializer->SectionEnd();
}
