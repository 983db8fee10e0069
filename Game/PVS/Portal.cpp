/*
 * An oriented box of fixed depth that can be tested for visibility from a camera and drawn as an
 * outline with an arrow. Position, rotation and size together determine the box and the bounding
 * sphere, which are stored and not computed on demand. UpdateBox must therefore run after a change
 * to any of them, as Serialize and SetScale do. The element is registered with the factory under
 * the name "Portal", and it owns its two meshes.
 */
#include "Game/PVS/Portal.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshGenerator.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Frustum.h"

static FactoryRegister<GameElement, Portal> registerPortal("Portal");

Portal::Portal() : renderColor(180, 180, 180), defaultColor(180, 180, 180)
{
    SetStatus(STATUS_SKIP_CONTAINER, true);
    // Built at unit size, so that Render can fit it to the portal through the matrix alone and a
    // resize needs no new mesh.
    boxMesh = MeshGenerator::Instance().CreateBoxOutlines(Vector3::ONE, Color::WHITE);
    arrowMesh = CreateArrowMesh(10.0f, Vector3(1.0f, 1.0f, 10.0f), Color::WHITE);
    UpdateBox();
}

Portal::~Portal()
{
    delete boxMesh;
    delete arrowMesh;
}

void Portal::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Portal", name);
    GameElement::Serialize(serializer, name);
    // The serializer works on local copies; they go back through the setters below, and only when
    // reading.
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    serializer->Update("Size", &scale);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        // The depth is not taken from the data: whatever z was read is replaced before the box is
        // built.
        scale.z = DEPTH;
        SetPosition(position);
        SetRotation(rotation);
        UpdateBox();
    }
}

void Portal::SetScale(const Vector3& s)
{
    // Only width and height are taken; s.z is ignored and the depth stays as it is.
    scale.x = s.x;
    scale.y = s.y;
    UpdateBox();
}

void Portal::UpdateBox()
{
    box.Set(GetMatrix(), scale);
    boundingSphere.radius = scale.Length();
}

bool Portal::IsVisible(const Frustum& frustum, const Vector3& cameraPosition) const
{
    if (frustum.Intersects(box) == Frustum::INTERSECT_OUTSIDE)
        return false;
    Vector3 toCentre = box.matrix.GetTranslation() - cameraPosition;
    toCentre.Normalize();
    // True only when the view to the centre runs along the portal's direction, or at right angles
    // to it. For a portal at z = 10 facing +Z, a camera at z = 0 gives 1 and passes, while one at
    // z = 20 gives -1 and fails.
    return toCentre.DotProduct(box.matrix.GetDir()) >= 0.0f;
}

void Portal::Update(float) {}

void Portal::Render()
{
    // Debug drawing: the unit outline and the arrow scaled to the portal.
    GraphicsManager& graphics = GraphicsManager::Instance();
    // Kept so that the world matrix can be put back at the end; otherwise later drawing would
    // inherit the portal's transform.
    const Matrix4 previous = graphics.GetMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(Matrix4::CreateScale(scale) * GetMatrix() * previous, MATRIXSTACK_WORLD);
    ColorTechnique technique(renderColor, false, false);
    RenderStatesBuffer buffer;
    if (technique.Begin(&buffer))
    {
        for (Mesh* mesh : {boxMesh, arrowMesh})
            if (mesh != nullptr)
                mesh->Render(&technique);
        technique.End();
    }
    buffer.Reset();
    graphics.SetMatrix(previous, MATRIXSTACK_WORLD);
}

Mesh* Portal::CreateArrowMesh(float length, const Vector3& size, const Color& color)
{
    const float half = size.x * 0.5f;
    const float tip = length;
    // The head takes up a fifth of size.z: length 10 and size.z 10 put its back corners at 8.
    const float headStart = length - size.z * 0.2f;
    // The shaft, the two sides of the head, and a cross bar at the tail.
    const Vector3 points[8] = {
        Vector3(0.0f, 0.0f, 0.0f),       Vector3(0.0f, 0.0f, tip),  Vector3(0.0f, 0.0f, tip),
        Vector3(-half, 0.0f, headStart), Vector3(0.0f, 0.0f, tip),  Vector3(half, 0.0f, headStart),
        Vector3(-half, 0.0f, 0.0f),      Vector3(half, 0.0f, 0.0f),
    };
    // The field order must match the descriptor below, three floats and then a 32-bit colour,
    // because the array is copied in as raw vertices.
    struct Vertex
    {
        float x, y, z;
        uint32_t color;
    };
    const uint32_t bytes = MeshGenerator::ColorBytes(color);
    Vertex vertices[8];
    uint16_t indices[8];
    for (int i = 0; i < 8; ++i)
    {
        vertices[i] = Vertex{points[i].x, points[i].y, points[i].z, bytes};
        // The points are already listed as pairs of line ends, with the tip repeated, so the
        // indices simply count up.
        indices[i] = static_cast<uint16_t>(i);
    }
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, 8);
    unit->Fill(vertices, descriptor, 0, 8, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, 8);
    stream->Fill(indices, AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0, 8, LOCKFLAG_SAFE);
    Mesh* mesh = new Mesh(unit, stream);
    // Eight indices make four separate lines.
    mesh->AddBatch(0, 0, 8, 0, 4, nullptr, false, nullptr, PRIMITIVETYPE_LINELIST, true);
    return mesh;
}
