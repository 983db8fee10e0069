#pragma once
// Makes vector emitters by type.

#include "Library/ParticleSystem/Emitter/VectorEmitter.h"

class VectorEmitterFactory
{
public:
    // The types in code order, for an editor's combo box.
    static const char* const hints;

    // Defaults at the origin, sizes 0; VECTOR_EMITTER_CUSTOM gives a point
    // emitter, an unknown type is reported and gives one too.
    static VectorEmitter* CreateEmitter(VectorEmitter::Type type);
    static VectorEmitter* CreatePointEmitter(const Vector3& position);
    static VectorEmitter* CreateBoxEmitter(const Vector3& position, const Vector3& size);
    static VectorEmitter* CreateSphereEmitter(const Vector3& position, float radius);
    static VectorEmitter* CreateCircleEmitter(const Vector3& position, float radius);
    static VectorEmitter* CreateMeshEmitter(GrannyModel* model);
    static VectorEmitter* CreateSplineEmitter(const Vector3& position);
    // False when the emitter has the type already; else replaces it by a
    // default one of the type and returns true.
    static bool EnsureType(VectorEmitter** emitter, VectorEmitter::Type type);
    static void Delete(VectorEmitter* emitter);
};
