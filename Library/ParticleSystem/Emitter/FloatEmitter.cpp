/*
 * Implements saving, copying and drawing for the constant and the linear emitter, where each copy
 * first casts the other emitter to its own class and does nothing when that gives null.
 */
#include "Library/ParticleSystem/Emitter/FloatEmitter.h"

#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"

void ConstantEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Constant Emitter", name);
    serializer->Update("Value", &value);
    serializer->SectionEnd();
}

void ConstantEmitter::Refresh(FloatEmitter* source)
{
    auto* other = dynamic_cast<ConstantEmitter*>(source);
    if (other == nullptr)
        return;
    type = other->type;
    value = other->value;
}

// Leaves the target's type field as it is, unlike Refresh, which takes the type along.
void ConstantEmitter::CopySettings(FloatEmitter* target)
{
    if (auto* other = dynamic_cast<ConstantEmitter*>(target))
        other->value = value;
}

void LinearEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Linear Emitter", name);
    serializer->Update("Base Value", &baseValue);
    serializer->Update("Variance", &delta);
    serializer->SectionEnd();
}

float LinearEmitter::Create()
{
    const float r = Random::Unit();
    // Shifts r to be centred on zero and scales it to the full width: base 10 and delta 2 give 8
    // for r = 0 and 10 for r = 0.5.
    return baseValue + delta * 2.0f * (r - 0.5f);
}

void LinearEmitter::Refresh(FloatEmitter* source)
{
    auto* other = dynamic_cast<LinearEmitter*>(source);
    if (other == nullptr)
        return;
    type = other->type;
    baseValue = other->baseValue;
    delta = other->delta;
}

void LinearEmitter::CopySettings(FloatEmitter* target)
{
    auto* other = dynamic_cast<LinearEmitter*>(target);
    if (other == nullptr)
        return;
    other->baseValue = baseValue;
    other->delta = delta;
}
