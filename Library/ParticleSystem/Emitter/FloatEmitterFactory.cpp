/*
 * Creates, replaces and deletes float emitters, so that their holders need only a type code.
 */
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"

#include "Library/Debug/Debug.h"
#include "Library/ParticleSystem/Emitter/FloatEmitter.h"

// The order of the entries must follow the enum values, because the index is the type code.
const char* const FloatEmitterFactory::hints = "combobox [Constant][Linear]";

FloatEmitter* FloatEmitterFactory::CreateEmitter(int type)
{
    switch (type)
    {
    case FloatEmitter::FLOAT_EMITTER_CONSTANT:
        return CreateConstantEmitter(0.0f);
    case FloatEmitter::FLOAT_EMITTER_LINEAR:
        return CreateLinearEmitter(0.0f, 0.0f);
    default:
        Error("FloatEmitterFactory: illegale type (%d)\n", type);
        return CreateConstantEmitter(0.0f);
    }
}

FloatEmitter* FloatEmitterFactory::CreateConstantEmitter(float value)
{
    return new ConstantEmitter(value);
}

FloatEmitter* FloatEmitterFactory::CreateLinearEmitter(float baseValue, float delta)
{
    return new LinearEmitter(baseValue, delta);
}

// The old emitter is deleted, so other pointers to it become invalid. A null *emitter is filled in
// the same way. An unknown type yields a constant emitter, so asking for it again replaces the
// emitter again.
bool FloatEmitterFactory::EnsureType(FloatEmitter** emitter, int type)
{
    if (*emitter != nullptr && (*emitter)->GetType() == type)
        return false;
    Delete(*emitter);
    *emitter = CreateEmitter(type);
    return true;
}

void FloatEmitterFactory::Delete(FloatEmitter* emitter)
{
    delete emitter;
}
