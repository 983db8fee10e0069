#pragma once
// The owning holder of one float emitter, as a particle system stores and
// serializes it: the type key comes first, so that reading another type
// replaces the emitter before its values are read.

#include "Library/Base/Object.h"
#include "Library/Base/Uncopyable.h"

class FloatEmitter;

class GenericFloatEmitter : public Object, public Uncopyable
{
public:
    // Takes ownership; null gives a constant emitter of value 0.
    explicit GenericFloatEmitter(FloatEmitter* emitter_);
    ~GenericFloatEmitter() override;

    const char* GetClassName() const override { return "GenericFloatEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;

    FloatEmitter* Get() const { return emitter; }
    FloatEmitter* operator->() const { return emitter; }
    // Takes ownership (null: a constant emitter of value 0).
    void Set(FloatEmitter* newEmitter);
    // A new emitter of the other holder's type with its values.
    void Refresh(GenericFloatEmitter& other);

private:
    FloatEmitter* emitter;
};
