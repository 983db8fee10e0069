#pragma once
// Makes float emitters by their type code (0 constant, 1 linear).

class FloatEmitter;

class FloatEmitterFactory
{
public:
    // The type codes in index order, for an editor's combo box.
    static const char* const hints;

    // An unknown type is reported and gives a constant emitter of value 0.
    static FloatEmitter* CreateEmitter(int type);
    static FloatEmitter* CreateConstantEmitter(float value);
    static FloatEmitter* CreateLinearEmitter(float baseValue, float delta);
    // False when the emitter has the type already; else replaces it by a
    // default one of the type and returns true.
    static bool EnsureType(FloatEmitter** emitter, int type);
    static void Delete(FloatEmitter* emitter);
};
