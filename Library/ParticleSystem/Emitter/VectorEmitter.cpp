/*
 * Produces random vectors from a point, box, sphere, circle, mesh or set of splines, and saves and
 * copies the settings of each shape. Refresh pulls values from a source and takes its identifier
 * too, while CopySettings pushes settings to a target and leaves the target's identifier alone,
 * which lets a clone keep its own tag. Both do nothing when the other emitter is of a different
 * class. The spline emitter also keeps a running total of arc length, which its add, remove, read
 * and create steps share.
 */
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"

#include "Library/GameElements/ElementSpline.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/FastSin.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "Library/Util/ByteStream.h"

#include <algorithm>
#include <cmath>

namespace
{

// A spline has at most this many element pointers in settings; more is corrupt data.
constexpr int MAX_SPLINE_ELEMENTS = 4096;

} // namespace

// Finds the type from the object's class and not from a stored field. Null, or a class that is
// none of the six, gives VECTOR_EMITTER_CUSTOM. An object derived from one of the shapes would be
// reported as that shape, and the first match wins.
VectorEmitter::Type VectorEmitter::GetType(VectorEmitter* emitter)
{
    if (dynamic_cast<PointEmitter*>(emitter) != nullptr)
        return VECTOR_EMITTER_POINT;
    if (dynamic_cast<BoxEmitter*>(emitter) != nullptr)
        return VECTOR_EMITTER_BOX;
    if (dynamic_cast<SphereEmitter*>(emitter) != nullptr)
        return VECTOR_EMITTER_SPHERE;
    if (dynamic_cast<CircleEmitter*>(emitter) != nullptr)
        return VECTOR_EMITTER_CIRCLE;
    if (dynamic_cast<MeshEmitter*>(emitter) != nullptr)
        return VECTOR_EMITTER_MESH;
    if (dynamic_cast<SplineEmitter*>(emitter) != nullptr)
        return VECTOR_EMITTER_SPLINE;
    return VECTOR_EMITTER_CUSTOM;
}

// ---- Point -------------------------------------------------------------------

void PointEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Point Emitter", name);
    serializer->Update("Position", &position);
    serializer->SectionEnd();
}

void PointEmitter::Refresh(VectorEmitter* source)
{
    if (auto* other = dynamic_cast<PointEmitter*>(source))
    {
        identifier = other->identifier;
        position = other->position;
    }
}

// The identifier is left out on purpose of the clone's tag: a clone has its own set before this
// call.
void PointEmitter::CopySettings(VectorEmitter* target)
{
    if (auto* other = dynamic_cast<PointEmitter*>(target))
        other->position = position;
}

// ---- Box ---------------------------------------------------------------------

void BoxEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Box Emitter", name);
    serializer->Update("Position", &position);
    serializer->Update("Size", &size);
    serializer->SectionEnd();
}

// Size is half the extent on each axis: position.x 5 and size.x 2 give x from 3 to 7. Each axis
// has its own draw, so points fill the whole box and not just a diagonal.
Vector3 BoxEmitter::Create()
{
    const float x = position.x + size.x * 2.0f * (Random::Unit() - 0.5f);
    const float y = position.y + size.y * 2.0f * (Random::Unit() - 0.5f);
    const float z = position.z + size.z * 2.0f * (Random::Unit() - 0.5f);
    return Vector3(x, y, z);
}

void BoxEmitter::Refresh(VectorEmitter* source)
{
    if (auto* other = dynamic_cast<BoxEmitter*>(source))
    {
        identifier = other->identifier;
        position = other->position;
        size = other->size;
    }
}

void BoxEmitter::CopySettings(VectorEmitter* target)
{
    if (auto* other = dynamic_cast<BoxEmitter*>(target))
    {
        other->position = position;
        other->size = size;
    }
}

// ---- Sphere ------------------------------------------------------------------

void SphereEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Sphere Emitter", name);
    serializer->Update("Position", &position);
    serializer->Update("radius", &radius);
    serializer->SectionEnd();
}

// Theta turns around the z axis and phi is measured from it. The direction has length 1 before
// scaling, so points lie on the surface and not inside: phi of a quarter turn, theta 0 and radius
// 3 give about position + (3, 0, 0).
Vector3 SphereEmitter::Create()
{
    const float theta = Math::DOUBLE_PI * Random::Unit() - Math::PI;
    const float phi = Math::PI * Random::Unit();
    const float sinPhi = FastSin::Sin(phi);
    return position + Vector3(sinPhi * FastSin::Cos(theta), sinPhi * FastSin::Sin(theta), FastSin::Cos(phi)) *
                          radius;
}

void SphereEmitter::Refresh(VectorEmitter* source)
{
    if (auto* other = dynamic_cast<SphereEmitter*>(source))
    {
        identifier = other->identifier;
        position = other->position;
        radius = other->radius;
    }
}

void SphereEmitter::CopySettings(VectorEmitter* target)
{
    if (auto* other = dynamic_cast<SphereEmitter*>(target))
    {
        other->position = position;
        other->radius = radius;
    }
}

// ---- Circle ------------------------------------------------------------------

void CircleEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Circle Emitter", name);
    serializer->Update("Position", &position);
    serializer->Update("radius", &radius);
    serializer->Update("plane", &plane);
    serializer->Update("filled", &filled);
    serializer->Update("ringWidth", &ringWidth);
    serializer->Update("height", &height);
    serializer->SectionEnd();
}

Vector3 CircleEmitter::Create()
{
    const float theta = Math::DOUBLE_PI * Random::Unit();
    const float r2 = Random::Unit();
    // Squaring draws filled points toward the centre: radius 4 and r2 0.5 give rho 1. Unfilled,
    // the ring is centred on the radius, so radius 4 and ringWidth 1 give rho from 3.5 to 4.5.
    const float rho = filled ? radius * r2 * r2 : radius + ringWidth * (r2 - 0.5f);
    const float h = height * (Random::Unit() - 0.5f);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // Plane names the axis the circle is perpendicular to, 0 for x, 1 for y and 2 for z; h moves
    // the point along that axis. Other values give the centre.
    switch (plane)
    {
    case 0:
        return Vector3(position.x + h, position.y + rho * c, position.z + rho * s);
    case 1:
        return Vector3(position.x + rho * s, position.y + h, position.z + rho * c);
    case 2:
        return Vector3(position.x + rho * c, position.y + rho * s, position.z + h);
    default:
        return position;
    }
}

void CircleEmitter::Refresh(VectorEmitter* source)
{
    if (auto* other = dynamic_cast<CircleEmitter*>(source))
    {
        identifier = other->identifier;
        // The copy runs from the source into this emitter, so a setting added to CopySettings is
        // refreshed as well.
        other->CopySettings(this);
    }
}

void CircleEmitter::CopySettings(VectorEmitter* target)
{
    if (auto* other = dynamic_cast<CircleEmitter*>(target))
    {
        other->position = position;
        other->radius = radius;
        other->plane = plane;
        other->filled = filled;
        other->ringWidth = ringWidth;
        other->height = height;
    }
}

// ---- Mesh --------------------------------------------------------------------

void MeshEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Mesh Emitter", name);
    serializer->SectionEnd();
}

// Picks a random mesh of the model and then one of its vertices. Without a model or meshes the
// result is the origin; later failures fall back to the model's position.
Vector3 MeshEmitter::Create()
{
    if (model == nullptr || model->GetMeshCount() == 0)
        return Vector3::ZERO;
    Mesh* mesh = model->GetMesh(Random::Int(0, model->GetMeshCount()));
    if (mesh == nullptr)
        return model->GetPosition();
    mesh->CheckVertexUnit(true);
    VertexUnit* vertices = mesh->GetVertexUnit();
    // A mesh without vertices would make vertex 0 out of nothing: the
    // model's own position stands in.
    const int count = vertices != nullptr ? vertices->GetPositionCount() : 0;
    const int stride = vertices != nullptr ? vertices->GetPositionStride() : 0;
    // A position is three floats of 4 bytes, so a stride below 12 could not hold one.
    if (count <= 0 || stride < 12)
        return model->GetPosition();
    const int index = Random::Int(0, count);
    const unsigned char* data = vertices->LockPositions();
    if (data == nullptr)
        return model->GetPosition();
    // The stream covers just the 12 bytes of the chosen vertex: index 3 with stride 32 starts at
    // byte 96.
    ByteStream stream(const_cast<unsigned char*>(data) + static_cast<size_t>(index) * static_cast<size_t>(stride), 12,
                      false);
    // Read in separate statements because the order in which function arguments are evaluated is
    // not fixed, and x, y and z must come off the stream in turn.
    const float x = stream.ReadFloat();
    const float y = stream.ReadFloat();
    const float z = stream.ReadFloat();
    // The coordinates are already copied out, so the locked data is no longer needed.
    vertices->UnlockPositions();
    return model->GetMatrix() * Vector3(x, y, z);
}

void MeshEmitter::Refresh(VectorEmitter* source)
{
    if (auto* other = dynamic_cast<MeshEmitter*>(source))
    {
        identifier = other->identifier;
        // Only the pointer is taken, so both emitters then use the same model.
        model = other->model;
    }
}

// ---- Spline ------------------------------------------------------------------

SplineEmitter::SplineEmitter(const Vector3& position_) : splineElements(1), position(position_) {}

void SplineEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("SplineEmitter", name);
    serializer->Update("Offset", &offset);
    int count = static_cast<int>(splineElements.size());
    serializer->Update("Spline Count", &count);
    if (serializer->IsReading() && count != static_cast<int>(splineElements.size()))
    {
        // Limits a count read from data before memory is reserved for it: 5000 becomes 4096 and -3
        // becomes 0. The list has its final size before the loop below reads the keys "Spline0",
        // "Spline1" and so on.
        splineElements.resize(static_cast<size_t>(std::clamp(count, 0, MAX_SPLINE_ELEMENTS)));
        serializer->Hint("Spline Count", "changed");
    }
    for (size_t i = 0; i < splineElements.size(); ++i)
    {
        const String key = String::Create("Spline%d", static_cast<int>(i));
        serializer->Update(key.c_str(), splineElements[i]);
    }
    if (serializer->IsReading())
        totalSplineLength = -1.0f;
    serializer->SectionEnd();
}

// Gathers the splines behind the element pointers, resolving them on each call. One pointer can
// yield several elements, and those without a spline are skipped. Until splineOfElement is set,
// the list is empty.
std::vector<ElementSpline*> SplineEmitter::ElementSplines() const
{
    std::vector<ElementSpline*> result;
    if (splineOfElement == nullptr)
        return result;
    for (const GameElementPointer& pointer : splineElements)
    {
        pointer.ResolveGameElements();
        for (int i = 0; i < pointer.GetCount(); ++i)
        {
            GameElement* element = pointer.GetGameElement(i);
            ElementSpline* spline = element != nullptr ? splineOfElement(element) : nullptr;
            if (spline != nullptr)
                result.push_back(spline);
        }
    }
    return result;
}

Vector3 SplineEmitter::Create()
{
    std::vector<ElementSpline*> all = ElementSplines();
    // A negative total means it has not been measured yet; the sum over the element splines is
    // then kept for later calls.
    if (totalSplineLength < 0.0f)
    {
        totalSplineLength = 0.0f;
        for (ElementSpline* spline : all)
            totalSplineLength += spline->GetTotalArcLength();
    }
    all.insert(all.end(), splines.begin(), splines.end());
    // Chooses a spline in proportion to its length: with lengths 10 and 30 and a total of 40, d =
    // 5 takes the first and d = 25 the second. With no splines the loop finds nothing and the
    // offset alone is returned.
    const float d = Random::Unit() * totalSplineLength;
    float sum = 0.0f;
    for (ElementSpline* spline : all)
    {
        sum += spline->GetTotalArcLength();
        // A second draw places the point along the chosen spline. Subtracting position makes the
        // result relative to the emitter.
        if (d < sum)
            return spline->GetPosition(Random::Unit()) - position + offset;
    }
    return offset;
}

void SplineEmitter::Refresh(VectorEmitter* source)
{
    if (auto* other = dynamic_cast<SplineEmitter*>(source))
    {
        identifier = other->identifier;
        other->CopySettings(this);
        // CopySettings hands over only the two spline lists, so position and offset are taken
        // here.
        position = other->position;
        offset = other->offset;
    }
}

void SplineEmitter::CopySettings(VectorEmitter* target)
{
    if (auto* other = dynamic_cast<SplineEmitter*>(target))
    {
        other->splineElements = splineElements;
        other->splines = splines;
    }
}

// Null and splines already listed are ignored, so each length is counted once. The spline must
// stay alive while it is listed, because Create calls it.
void SplineEmitter::AddSpline(ElementSpline* spline)
{
    if (spline == nullptr || std::find(splines.begin(), splines.end(), spline) != splines.end())
        return;
    // An uncomputed total would carry its -1 into the sum.
    if (totalSplineLength < 0.0f)
        totalSplineLength = 0.0f;
    splines.push_back(spline);
    totalSplineLength += spline->GetTotalArcLength();
}

// A spline that is not listed leaves the total unchanged. The spline must still exist here, since
// its length is read to undo what AddSpline added.
void SplineEmitter::RemoveSpline(ElementSpline* spline)
{
    auto it = std::find(splines.begin(), splines.end(), spline);
    if (it == splines.end())
        return;
    splines.erase(it);
    totalSplineLength -= spline->GetTotalArcLength();
}
