/*
 * Owns one float emitter and keeps the pointer non-null, so that serializing and copying can use
 * it without a test.
 */
#include "Library/ParticleSystem/Emitter/GenericFloatEmitter.h"

#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/Emitter/FloatEmitter.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"

GenericFloatEmitter::GenericFloatEmitter(FloatEmitter* emitter_)
    : emitter(emitter_ != nullptr ? emitter_ : FloatEmitterFactory::CreateConstantEmitter(0.0f))
{
}

GenericFloatEmitter::~GenericFloatEmitter()
{
    FloatEmitterFactory::Delete(emitter);
}

// The held emitter is deleted first, so newEmitter must not be the one already held.
void GenericFloatEmitter::Set(FloatEmitter* newEmitter)
{
    FloatEmitterFactory::Delete(emitter);
    emitter = newEmitter != nullptr ? newEmitter : FloatEmitterFactory::CreateConstantEmitter(0.0f);
}

void GenericFloatEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Emitter", name);
    serializer->Hint("Type", FloatEmitterFactory::hints);
    // A local copy carries the type: writing stores it, while reading overwrites it and may then
    // exchange the emitter before its values are read.
    int type = emitter->GetType();
    serializer->Update("Type", &type);
    if (serializer->IsReading() && FloatEmitterFactory::EnsureType(&emitter, type))
        serializer->Hint("Type", "changed");
    serializer->Hint("", "notitle");
    serializer->Update("", emitter);
    serializer->SectionEnd();
}

// The other holder must not be this one, since its emitter is read after this one's is deleted.
void GenericFloatEmitter::Refresh(GenericFloatEmitter& other)
{
    FloatEmitterFactory::Delete(emitter);
    emitter = FloatEmitterFactory::CreateEmitter(other.emitter->GetType());
    emitter->Refresh(other.emitter);
}
