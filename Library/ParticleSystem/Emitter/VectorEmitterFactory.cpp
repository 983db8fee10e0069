/*
 * Makes emitters on the heap and hands back the bare pointer, so whoever receives it must later
 * pass it to Delete. CreateEmitter turns a type code into a call of the matching maker with zero
 * settings, and EnsureType uses it to swap an emitter whose class is not the wanted one.
 */
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"

#include "Library/Debug/Debug.h"

const char* const VectorEmitterFactory::hints = "combobox [Point][Box][Sphere][Circle][Mesh][Spline]";

VectorEmitter* VectorEmitterFactory::CreateEmitter(VectorEmitter::Type type)
{
    switch (type)
    {
    case VectorEmitter::VECTOR_EMITTER_POINT:
    // A custom class cannot be built from its code, so it shares the point emitter.
    case VectorEmitter::VECTOR_EMITTER_CUSTOM:
        return CreatePointEmitter(Vector3::ZERO);
    case VectorEmitter::VECTOR_EMITTER_BOX:
        return CreateBoxEmitter(Vector3::ZERO, Vector3::ZERO);
    case VectorEmitter::VECTOR_EMITTER_SPHERE:
        return CreateSphereEmitter(Vector3::ZERO, 0.0f);
    case VectorEmitter::VECTOR_EMITTER_CIRCLE:
        return CreateCircleEmitter(Vector3::ZERO, 0.0f);
    case VectorEmitter::VECTOR_EMITTER_MESH:
        return CreateMeshEmitter(nullptr);
    case VectorEmitter::VECTOR_EMITTER_SPLINE:
        return CreateSplineEmitter(Vector3::ZERO);
    }
    // Reached by a value outside the enum, such as a cast 6; the caller still gets a usable
    // emitter and never null.
    Error("VectorEmitterFactory: illegal type (%d)\n", static_cast<int>(type));
    return CreatePointEmitter(Vector3::ZERO);
}

VectorEmitter* VectorEmitterFactory::CreatePointEmitter(const Vector3& position)
{
    return new PointEmitter(position);
}

VectorEmitter* VectorEmitterFactory::CreateBoxEmitter(const Vector3& position, const Vector3& size)
{
    return new BoxEmitter(position, size);
}

VectorEmitter* VectorEmitterFactory::CreateSphereEmitter(const Vector3& position, float radius)
{
    return new SphereEmitter(position, radius);
}

VectorEmitter* VectorEmitterFactory::CreateCircleEmitter(const Vector3& position, float radius)
{
    return new CircleEmitter(position, radius);
}

VectorEmitter* VectorEmitterFactory::CreateMeshEmitter(GrannyModel* model)
{
    return new MeshEmitter(model);
}

VectorEmitter* VectorEmitterFactory::CreateSplineEmitter(const Vector3& position)
{
    return new SplineEmitter(position);
}

bool VectorEmitterFactory::EnsureType(VectorEmitter** emitter, VectorEmitter::Type type)
{
    // A null pointer counts as a mismatch, so the call also creates a first emitter.
    if (*emitter != nullptr && VectorEmitter::GetType(*emitter) == type)
        return false;
    // The old object goes with its settings and identifier; other pointers to it dangle from here
    // on.
    Delete(*emitter);
    *emitter = CreateEmitter(type);
    return true;
}

void VectorEmitterFactory::Delete(VectorEmitter* emitter)
{
    delete emitter;
}
