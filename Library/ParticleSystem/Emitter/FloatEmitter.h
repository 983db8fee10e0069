#pragma once
// Start values of one particle attribute: a constant, or a uniform spread
// around a base value.

#include "Library/Base/Object.h"

class FloatEmitter : public Object
{
public:
    enum Type
    {
        FLOAT_EMITTER_CONSTANT = 0,
        FLOAT_EMITTER_LINEAR = 1,
    };

    virtual float Create() = 0;
    virtual int GetType() { return type; }
    virtual float GetMaxValue() const = 0;
    // A source (target) of another kind is left alone.
    virtual void Refresh(FloatEmitter* source) = 0;
    // The values (not the type) into a target of the same kind.
    virtual void CopySettings(FloatEmitter* target) = 0;
    virtual void SetType(int newType) { type = newType; }

    int type = FLOAT_EMITTER_CONSTANT;
};

class ConstantEmitter : public FloatEmitter
{
public:
    explicit ConstantEmitter(float value_) : value(value_) { type = FLOAT_EMITTER_CONSTANT; }

    const char* GetClassName() const override { return "ConstantEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    float Create() override { return value; }
    float GetMaxValue() const override { return value; }
    void Refresh(FloatEmitter* source) override;
    void CopySettings(FloatEmitter* target) override;

    float value;
};

class LinearEmitter : public FloatEmitter
{
public:
    LinearEmitter(float baseValue_, float delta_) : baseValue(baseValue_), delta(delta_)
    {
        type = FLOAT_EMITTER_LINEAR;
    }

    const char* GetClassName() const override { return "LinearEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Uniform in [baseValue - delta, baseValue + delta] (either order).
    float Create() override;
    float GetMaxValue() const override { return baseValue + delta; }
    void Refresh(FloatEmitter* source) override;
    void CopySettings(FloatEmitter* target) override;

    float baseValue;
    // Half the width of the spread.
    float delta;
};
