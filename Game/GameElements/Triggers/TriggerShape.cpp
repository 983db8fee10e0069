/*
 * Watches a volume for registered elements and sends enter, leave, inside, crossing and look-at
 * events to the elements registered to hear of them. The trigger owns one shape, replaced when its
 * type changes, and UpdateShape carries position, rotation and scale into it. The registry groups
 * watched elements by notify element and keeps each one's last position. Update compares that with
 * the present position, collects the events in a queue and only then delivers them, so a handler
 * that changes the registry does not disturb the walk. Save data stores the registry by element
 * name and rebuilds it on reading.
 */
#include "Game/GameElements/Triggers/TriggerShape.h"

#include "Game/Player/Player.h"
#include "Library/Collision/CollisionUtil.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/String.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// The unnamed player in save data.
constexpr const char* TRIGGER_PLAYER_SAVE_NAME = "Player";
// Marks a value the reader did not find.
constexpr int TRIGGER_MISSING_INT = -0x7fffffff;
// Preset before a name is read: a string that still holds it afterwards means the key was not
// there, which ends the reading of the registry.
constexpr const char* TRIGGER_MISSING_NAME = "\x01";

bool TriggerKeyMissing(const Vector3& v)
{
    // NaN compares unequal even to itself, so the marker has to be found with isnan. One component
    // is enough, since the preset fills all three.
    return std::isnan(v.x);
}

Vector3 TriggerMissingVector3()
{
    return Vector3(NAN, NAN, NAN);
}

// The editor's buttons; the game never presses them.
bool TriggerShapeAddBox(Object* object, int)
{
    auto* multi = dynamic_cast<TriggerShape::TriggerMultiShape*>(object);
    return multi != nullptr && multi->AddMultiShape(TriggerShape::TYPE_BOX);
}

bool TriggerShapeAddSphere(Object* object, int)
{
    auto* multi = dynamic_cast<TriggerShape::TriggerMultiShape*>(object);
    return multi != nullptr && multi->AddMultiShape(TriggerShape::TYPE_SPHERE);
}

bool TriggerShapeDeleteMember(Object* object, int index)
{
    auto* multi = dynamic_cast<TriggerShape::TriggerMultiShape*>(object);
    if (multi == nullptr || index < 0)
        return false;
    multi->DeleteMultiShape(static_cast<unsigned>(index));
    return true;
}

// A shape of the type that reads its own keys, for a multi-shape member of a
// type a multi-shape cannot hold; null for types that have no keys.
std::unique_ptr<TriggerShape::Shape> TriggerShapeStandIn(int shapeType)
{
    // Box and sphere are left out because their Serialize reads no keys of its own, so nothing has
    // to be skipped for them.
    switch (shapeType)
    {
    case TriggerShape::TYPE_PLANE:
        return std::make_unique<TriggerShape::TriggerPlane>();
    case TriggerShape::TYPE_POLYGON:
        return std::make_unique<TriggerShape::TriggerPolygon>();
    case TriggerShape::TYPE_CYLINDER:
        return std::make_unique<TriggerShape::TriggerCylinder>();
    default:
        return nullptr;
    }
}

} // namespace

// ---- Shapes ------------------------------------------------------------------------------------

void TriggerShape::TriggerBox::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerBox", name);
    serializer->SectionEnd();
}

void TriggerShape::TriggerBox::UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                                           const Vector3& offset)
{
    // The scale is the caller's own and is changed in place. A plane leaves z at 0, so a trigger
    // turned from plane to box would otherwise be flat: (2, 3, 0) becomes (2, 3, 1).
    if (scale.z == 0.0f)
        scale.z = 1.0f;
    box.Set(Matrix4(position + offset, rotation), scale);
}

bool TriggerShape::TriggerBox::Pick(const Ray& ray, Vector3& hit)
{
    return box.Intersects(ray, hit, false);
}

void TriggerShape::TriggerSphere::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerSphere", name);
    serializer->SectionEnd();
}

// Takes the length of the scale as radius and writes back an even scale of the same length. For
// (1, 2, 2) the radius is 3 and each component becomes the root of 3, about 1.73, whose vector is
// again 3 long. Repeated updates therefore keep the size.
void TriggerShape::TriggerSphere::UpdateShape(const Vector3& position, const Quaternion&, Vector3& scale,
                                              const Vector3& offset)
{
    const float radius = scale.Length();
    sphere.Set(position + offset, radius);
    const float k = std::sqrt(radius * radius / 3.0f);
    scale = Vector3(k, k, k);
}

bool TriggerShape::TriggerSphere::Pick(const Ray& ray, Vector3& hit)
{
    return sphere.Intersects(ray, hit);
}

void TriggerShape::TriggerPlane::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerPlane", name);
    serializer->Update("TriggerWhenMovingBackwards", &triggerWhenMovingBackwards);
    serializer->SectionEnd();
}

void TriggerShape::TriggerPlane::UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                                             const Vector3& offset)
{
    // A plane has no depth; z is cleared in the caller's scale too, so the length below counts
    // only width and height.
    scale.z = 0.0f;
    // The sphere serves Pick alone and reaches the corners of the rectangle: with a scale of (3,
    // 4) its radius is 5.
    sphere.Set(position + offset, scale.Length());
    const Matrix4 matrix(position + offset, rotation);
    // Three corners fix the plane, and their order fixes which way its normal points. CrossesPlane
    // builds its corners in the same order, so the two have to change together.
    const Vector3 a = matrix * Vector3(-scale.x, -scale.y, 0.0f);
    const Vector3 b = matrix * Vector3(-scale.x, scale.y, 0.0f);
    const Vector3 c = matrix * Vector3(scale.x, scale.y, 0.0f);
    plane.Set(a, b, c);
}

// Inside means the whole half-space on the positive side, without regard to the rectangle's edges.
// Update uses it only to notice a change of side; CrossesPlane then tests the edges.
bool TriggerShape::TriggerPlane::IsInside(const Vector3& point) const
{
    return plane.WhichSide(point) == Plane::POSITIVE_SIDE;
}

bool TriggerShape::TriggerPlane::Pick(const Ray& ray, Vector3& hit)
{
    return sphere.Intersects(ray, hit);
}

void TriggerShape::TriggerPolygon::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerPolygon", name);
    const bool reading = serializer->IsReading();
    // The file holds the number of cells along an edge, the member the number of vertices, one
    // more. A stored 4 gives 5 vertices along each edge and 25 in all.
    int stored = numSubdivisions - 1;
    serializer->Update("Subdivisions", &stored);
    if (reading)
    {
        // At least one cell is kept, which makes 2 by 2 vertices.
        if (stored < 1)
            stored = 1;
        if (stored > MAX_SUBDIVISIONS)
        {
            Error("TriggerPolygon '%s': \"Subdivisions\" %d is above %d; %d are read\n", name ? name : "", stored,
                  MAX_SUBDIVISIONS, MAX_SUBDIVISIONS);
            stored = MAX_SUBDIVISIONS;
        }
        // The grid is made anew only when its size changes. With an equal size the old vertices
        // stay and the keys below overwrite those they name.
        if (stored + 1 != numSubdivisions)
        {
            numSubdivisions = stored + 1;
            vertices.assign(static_cast<size_t>(numSubdivisions) * static_cast<size_t>(numSubdivisions), Vertex());
        }
    }
    char key[32];
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // On reading, the position starts as NaN so that a missing key can be told from a real
        // coordinate. The first missing one ends the loop, and the vertices from there on keep
        // what they had.
        Vector3 position = reading ? TriggerMissingVector3() : vertices[i].position;
        std::snprintf(key, sizeof(key), "Vertex pos %d", static_cast<int>(i));
        serializer->Hint(key, "hide");
        serializer->Update(key, &position);
        if (reading && TriggerKeyMissing(position))
            break;
        vertices[i].position = position;
        std::snprintf(key, sizeof(key), "Vertex uv %d", static_cast<int>(i));
        serializer->Hint(key, "hide");
        serializer->Update(key, &vertices[i].uv);
    }
    serializer->Update("Raycast offset", &offset);
    serializer->SectionEnd();
}

// Ignores position, rotation, scale and offset: the vertices are taken as they are, so moving the
// trigger does not move the polygon.
void TriggerShape::TriggerPolygon::UpdateShape(const Vector3&, const Quaternion&, Vector3&, const Vector3&)
{
    aabb.Reset();
    // Level ground would give a box without height. Each vertex therefore counts 0.2 above and
    // below itself, so a polygon at height 1 spans 0.8 to 1.2.
    const Vector3 lift(0.0f, 0.2f, 0.0f);
    for (const Vertex& vertex : vertices)
    {
        aabb.AddVertex(vertex.position + lift);
        aabb.AddVertex(vertex.position - lift);
    }
}

bool TriggerShape::TriggerPolygon::Pick(const Ray& ray, Vector3& hit)
{
    return sphere.Intersects(ray, hit);
}

void TriggerShape::TriggerCylinder::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerCylinder", name);
    serializer->SectionEnd();
}

// Uses x of the scale as radius and y as height. An x of zero or less falls back to a radius of 1,
// and z is set to the radius, while x itself stays as given. The positioning offset is not applied
// here.
void TriggerShape::TriggerCylinder::UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                                                const Vector3&)
{
    const float radius = scale.x > 0.0f ? scale.x : 1.0f;
    scale.z = radius;
    cylinder.SetCenter(position);
    cylinder.SetAxis(rotation * Vector3::Y_AXIS);
    cylinder.SetRadius(radius);
    cylinder.SetHeight(scale.y);
}

bool TriggerShape::TriggerCylinder::Pick(const Ray& ray, Vector3& hit)
{
    float t[2] = {0.0f, 0.0f};
    const int count = cylinder.GetIntersection(ray, t);
    if (count <= 0)
        return false;
    // The two hits may come in either order, so the smaller is taken: 5 and 3 give 3. With a
    // single hit only t[0] is looked at.
    const float nearest = count == 2 && t[1] < t[0] ? t[1] : t[0];
    hit = ray.origin + ray.direction * nearest;
    return true;
}

// Handles two cases. To or from disk, the count and each member's type are keys, and reading
// builds the list anew. Otherwise the existing members are updated in place and the buttons add or
// delete them.
void TriggerShape::TriggerMultiShape::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerMultiShape", name);
    serializer->Update("Add Box", &TriggerShapeAddBox, this, 0);
    serializer->Update("Add Sphere", &TriggerShapeAddSphere, this, 0);
    const bool reading = serializer->IsReading();
    const bool onDisk = serializer->IsSerializingToDisk();
    int count = static_cast<int>(shapes.size());
    if (onDisk)
    {
        if (reading)
            count = TRIGGER_MISSING_INT;
        serializer->Update("ShapeCount", &count);
        if (reading)
        {
            // Frees the old members before the new ones are added; the list holds plain pointers
            // that nothing else here deletes.
            Clear();
            if (count == TRIGGER_MISSING_INT || count < 0)
                count = 0;
            // Capped before the reserve, so a damaged count cannot ask for a huge block of memory.
            if (count > MAX_SHAPES)
            {
                Error("TriggerMultiShape '%s': \"ShapeCount\" %d is above %d; %d are read\n", name ? name : "",
                      count, MAX_SHAPES, MAX_SHAPES);
                count = MAX_SHAPES;
            }
            shapes.reserve(static_cast<size_t>(count));
        }
    }
    for (int i = 0; i < count; ++i)
    {
        if (onDisk)
        {
            int shapeType = reading ? TRIGGER_MISSING_INT : static_cast<int>(shapes[static_cast<size_t>(i)].shape->GetType());
            serializer->Update("ShapeType", &shapeType);
            if (reading)
            {
                // A missing type means the data has run out, whatever the count promised.
                if (shapeType == TRIGGER_MISSING_INT)
                    break;
                const bool knownType = shapeType >= TYPE_BOX && shapeType < TYPE_COUNT;
                // AddMultiShape appends the member when it can, so a successful call leaves the
                // new one at the back of the list.
                if (!knownType || !AddMultiShape(static_cast<Type>(shapeType)))
                {
                    // A member that cannot be made: its keys are read into a
                    // stand-in and dropped, so the members after it stay in step.
                    std::unique_ptr<Shape> standIn = TriggerShapeStandIn(shapeType);
                    if (standIn != nullptr)
                        standIn->Serialize(serializer, name);
                    Vector3 position;
                    Quaternion rotation;
                    Vector3 memberScale;
                    serializer->Update("Position", &position);
                    serializer->Update("Rotation", &rotation);
                    serializer->Update("Scale", &memberScale);
                    continue;
                }
            }
        }
        // The count was taken before the loop. Should the list have become shorter since, for
        // instance through the delete button, the loop ends here.
        if (!(reading && onDisk) && static_cast<size_t>(i) >= shapes.size())
            break;
        // While reading from disk a skipped member makes i run ahead of the list. If one of three
        // was dropped, the last has i = 2 but sits at index 1, so it is fetched from the back.
        MultiShape& current = reading && onDisk ? shapes.back() : shapes[static_cast<size_t>(i)];
        current.shape->Serialize(serializer, name);
        serializer->Update("Position", &current.position);
        serializer->Update("Rotation", &current.rotation);
        serializer->Update("Scale", &current.scale);
        // Members hold their own world positions, so the trigger's positioning offset is not
        // added. The update comes after all three values are in, and may adjust the scale as the
        // member's shape requires.
        current.shape->UpdateShape(current.position, current.rotation, current.scale, Vector3::ZERO);
        serializer->Update("Delete this Shape", &TriggerShapeDeleteMember, this, i);
    }
    serializer->SectionEnd();
}

// The trigger's own transform is ignored: moving the trigger leaves the members where they are,
// and only their own values are passed on to their shapes.
void TriggerShape::TriggerMultiShape::UpdateShape(const Vector3&, const Quaternion&, Vector3&, const Vector3&)
{
    for (MultiShape& member : shapes)
        member.shape->UpdateShape(member.position, member.rotation, member.scale, Vector3::ZERO);
}

bool TriggerShape::TriggerMultiShape::Pick(const Ray& ray, Vector3& hit)
{
    // The first member hit in list order wins, which need not be the one nearest to the ray's
    // origin.
    for (MultiShape& member : shapes)
        if (member.shape->Pick(ray, hit))
            return true;
    return false;
}

// The volume is the union of its members, so passing from one into an overlapping one is neither a
// leave nor an enter. Without members nothing is inside.
bool TriggerShape::TriggerMultiShape::IsInside(const Vector3& point) const
{
    for (const MultiShape& member : shapes)
        if (member.shape->IsInside(point))
            return true;
    return false;
}

bool TriggerShape::TriggerMultiShape::AddMultiShape(Type shapeType)
{
    // Only boxes and spheres can be members; for other types nothing is allocated and false tells
    // the caller to skip the member's keys.
    MultiShape member;
    if (shapeType == TYPE_BOX)
        member.shape = new TriggerBox();
    else if (shapeType == TYPE_SPHERE)
        member.shape = new TriggerSphere();
    else
        return false;
    if (owningTriggerShape != nullptr)
    {
        // A new member starts where its trigger stands; without an owner it keeps the defaults of
        // MultiShape.
        member.position = owningTriggerShape->GetPosition();
        member.rotation = owningTriggerShape->GetRotation();
    }
    member.shape->UpdateShape(member.position, member.rotation, member.scale, Vector3::ZERO);
    // The entry is copied into the list, and with it the pointer. From here on the list owns the
    // shape, and DeleteMultiShape or Clear must free it.
    shapes.push_back(member);
    return true;
}

void TriggerShape::TriggerMultiShape::DeleteMultiShape(unsigned index)
{
    if (index >= shapes.size())
        return;
    // Erasing the entry does not free its shape, so that comes first. Members behind it move down
    // by one index, and pointers from GetMember no longer hold.
    delete shapes[index].shape;
    shapes.erase(shapes.begin() + index);
}

void TriggerShape::TriggerMultiShape::Clear()
{
    for (MultiShape& member : shapes)
        delete member.shape;
    shapes.clear();
}

// ---- The trigger -------------------------------------------------------------------------------

TriggerShape::TriggerShape(int allowedTypes_)
{
    // This picks the type and already makes the shape, so the call after it finds a matching one
    // and changes nothing.
    SetAllowedTypes(allowedTypes_);
    CreateShape();
}

TriggerShape::~TriggerShape()
{
    // The report needs the name and the counters, so it is made while the trigger is still whole.
    // The emptied registry then lets UpdateListening end the listening before the shape is freed.
    ReportDelivered();
    registry.clear();
    UpdateListening();
    delete shape;
}

void TriggerShape::SetAllowedTypes(int mask)
{
    allowedTypes = mask;
    // The lowest allowed type in the order of the enum becomes the current one, even when the old
    // type is allowed too. A mask without a known bit leaves the type alone.
    for (int t = TYPE_BOX; t <= TYPE_CYLINDER; ++t)
        if ((mask & (1 << t)) != 0)
        {
            type = static_cast<Type>(t);
            break;
        }
    CreateShape();
}

void TriggerShape::SetType(Type newType)
{
    if (newType < TYPE_BOX || newType >= TYPE_COUNT)
        return;
    type = newType;
    CreateShape();
}

// Keeps shape and type in agreement, on which the static casts in GetMember, CrossesPlane and
// Update rely. Whoever sets type must call this next. Returns true only when the shape was
// replaced, which Serialize passes on as a change of type.
bool TriggerShape::CreateShape()
{
    if (shape != nullptr && shape->GetType() == type)
        return false;
    delete shape;
    switch (type)
    {
    case TYPE_SPHERE:
        shape = new TriggerSphere();
        break;
    case TYPE_PLANE:
        shape = new TriggerPlane();
        break;
    case TYPE_POLYGON:
        shape = new TriggerPolygon();
        break;
    case TYPE_CYLINDER:
        shape = new TriggerCylinder();
        break;
    case TYPE_MULTISHAPE:
        shape = new TriggerMultiShape(this);
        break;
    default:
        // An unknown type is turned into a box in the member too, not just in the shape, so that
        // the two still agree.
        type = TYPE_BOX;
        shape = new TriggerBox();
        break;
    }
    UpdateShape();
    return true;
}

void TriggerShape::UpdateShape()
{
    const Vector3 offset = GetPositioningOffset();
    // The shape may rewrite scale, as the sphere and the plane do, so the bounding sphere is made
    // afterwards from the adjusted value. Its centre is the offset alone, without the trigger's
    // position.
    shape->UpdateShape(GetPosition(), GetRotation(), scale, offset);
    boundingSphere = Sphere(offset, scale.Length());
}

Vector3 TriggerShape::GetPositioningOffset() const
{
    // With the base as origin the centre is lifted by scale.y along the world's y axis: a trigger
    // at height 0 with scale.y = 2 has its centre at 2. The trigger's rotation does not tilt this
    // lift.
    return positioning == POSITIONING_BASEORIGIN ? Vector3(0.0f, scale.y, 0.0f) : Vector3::ZERO;
}

void TriggerShape::SetScale(const Vector3& newScale)
{
    scale = newScale;
    UpdateShape();
}

bool TriggerShape::Pick(const Ray& ray, Vector3& hit)
{
    return shape->Pick(ray, hit);
}

// Sets only the member; the caller has to follow with CreateShape before the shape is used. A
// value out of range keeps the old type, so the old shape stays valid.
void TriggerShape::ApplyReadType(int readType, const char* name)
{
    if (readType < TYPE_BOX || readType >= TYPE_COUNT)
    {
        Error("TriggerShape '%s': \"Type\" %d is not a volume type; the volume stays\n", name ? name : "", readType);
        return;
    }
    type = static_cast<Type>(readType);
}

void TriggerShape::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerShape", name);
    GameElement::Serialize(serializer, name);
    const bool reading = serializer->IsReading();
    // Taken from the type at entry, before a new one is read. The keys stay in place for a
    // multi-shape and are merely hinted as hidden, as its members carry their own transforms.
    const bool multi = type == TYPE_MULTISHAPE;
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    if (multi)
        serializer->Hint("Position", "hide");
    serializer->Update("Position", &position);
    if (multi)
        serializer->Hint("Rotation", "hide");
    serializer->Update("Rotation", &rotation);
    // Read through a plain int so that a bad number can be checked before it becomes a Type.
    int typeValue = type;
    serializer->Update("Type", &typeValue);
    int positioningValue = positioning;
    if (multi)
        serializer->Hint("Positioning", "hide");
    serializer->Update("Positioning", &positioningValue);
    // Anything other than the base origin counts as centred, so an unknown number does no more
    // than fall back.
    if (reading)
        positioning = positioningValue == POSITIONING_BASEORIGIN ? POSITIONING_BASEORIGIN : POSITIONING_CENTERED;
    if (multi)
        serializer->Hint("Scale", "hide");
    serializer->Update("Scale", &scale);
    if (reading)
    {
        ApplyReadType(typeValue, name);
        // The shape must have its new type before its keys are read just below, or the wrong class
        // would read them.
        if (CreateShape())
            serializer->Hint("Type", "changed");
    }
    // A multi-shape goes under a key of its own, while the other shapes put their section straight
    // into this one.
    if (type == TYPE_MULTISHAPE)
        serializer->Update("MultiShape", shape);
    else
        shape->Serialize(serializer, name);
    const bool lookAtBefore = triggerOnLookAt;
    // The distance key exists only while this flag is on, so the flag is handled first.
    serializer->Update("Trigger on Look-At", &triggerOnLookAt);
    if (triggerOnLookAt != lookAtBefore)
        serializer->Hint("Trigger on Look-At", "changed");
    if (triggerOnLookAt)
        serializer->Update("Trigger Look-At Distance", &triggerLookAtDistance);
    serializer->SectionEnd();
    if (reading)
    {
        // The transform was read into locals and is applied last, when the final shape exists. The
        // update that follows brings it into the shape, which CreateShape had set up with the old
        // one.
        SetPosition(position);
        SetRotation(rotation);
        UpdateShape();
    }
}

const char* TriggerShape::SaveName(const GameElement* element)
{
    if (element == nullptr)
        return "";
    if (element->GetName() != nullptr)
        return element->GetName();
    return element == Player::singletonPointer ? TRIGGER_PLAYER_SAVE_NAME : "";
}

GameElement* TriggerShape::FindBySaveName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // Real names come first, so an element that is truly called "Player" wins over the unnamed
    // player. A player with a name is found only by that name.
    if (GameElement* found = GameElementContainer::Instance().Find(name))
        return found;
    Player* player = Player::singletonPointer;
    if (player != nullptr && player->GetName() == nullptr && std::strcmp(name, TRIGGER_PLAYER_SAVE_NAME) == 0)
        return player;
    return nullptr;
}

void TriggerShape::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerShape", name);
    const bool reading = serializer->IsReading();
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    char key[48];
    if (!reading)
    {
        int numElements = static_cast<int>(registry.size());
        serializer->Update("NumElements", &numElements);
        for (size_t i = 0; i < registry.size(); ++i)
        {
            String notifyName(SaveName(registry[i].notify));
            std::snprintf(key, sizeof(key), "GameElement%d", static_cast<int>(i));
            serializer->Update(key, notifyName);
            int numTriggering = static_cast<int>(registry[i].elements.size());
            serializer->Update("NumTriggeringElements", &numTriggering);
            for (size_t j = 0; j < registry[i].elements.size(); ++j)
            {
                String elementName(SaveName(registry[i].elements[j].triggeringGameElement));
                std::snprintf(key, sizeof(key), "TriggeringElement%d", static_cast<int>(j));
                serializer->Update(key, elementName);
            }
        }
        serializer->SectionEnd();
        return;
    }

    // The registry is rebuilt directly and not through RegisterNotify, so a registration lock does
    // not hinder the restore.
    statusFlags = static_cast<unsigned>(status);
    registry.clear();
    int numElements = TRIGGER_MISSING_INT;
    serializer->Update("NumElements", &numElements);
    if (numElements == TRIGGER_MISSING_INT || numElements < 0)
        numElements = 0;
    if (numElements > MAX_REGISTRY_ENTRIES)
    {
        Error("TriggerShape '%s': \"NumElements\" %d is above %d; %d are read\n", name ? name : "", numElements,
              MAX_REGISTRY_ENTRIES, MAX_REGISTRY_ENTRIES);
        numElements = MAX_REGISTRY_ENTRIES;
    }
    // Counts the triggering elements over all notify entries together, found or not. The limit
    // thus holds for the whole registry: with 10 already read, the next entry may add at most
    // MAX_REGISTRY_ENTRIES - 10.
    int entries = 0;
    bool ended = false;
    for (int i = 0; i < numElements && !ended; ++i)
    {
        String notifyName;
        std::snprintf(key, sizeof(key), "GameElement%d", i);
        serializer->Update(key, notifyName);
        int numTriggering = TRIGGER_MISSING_INT;
        serializer->Update("NumTriggeringElements", &numTriggering);
        // A list without its count cannot be read any further, so the rest is dropped and what was
        // restored so far stays.
        if (numTriggering == TRIGGER_MISSING_INT)
            break;
        if (numTriggering < 0)
            numTriggering = 0;
        if (numTriggering > MAX_REGISTRY_ENTRIES - entries)
        {
            Error("TriggerShape '%s': \"NumTriggeringElements\" %d is above the %d entries left; those are read\n",
                  name ? name : "", numTriggering, MAX_REGISTRY_ENTRIES - entries);
            numTriggering = MAX_REGISTRY_ENTRIES - entries;
        }
        // An unnamed element was written as an empty name: its keys are read
        // all the same, so that what follows is read in step.
        GameElement* notify = FindBySaveName(notifyName.c_str());
        for (int j = 0; j < numTriggering; ++j)
        {
            String elementName(TRIGGER_MISSING_NAME);
            std::snprintf(key, sizeof(key), "TriggeringElement%d", j);
            serializer->Update(key, elementName);
            if (elementName == TRIGGER_MISSING_NAME)
            {
                // The break leaves only the inner loop; the flag stops the outer one as well.
                ended = true;
                break;
            }
            ++entries;
            GameElement* element = FindBySaveName(elementName.c_str());
            // The name has been read by now, so skipping the pair does not shift the keys after
            // it.
            if (notify == nullptr || element == nullptr)
                continue;
            // An entry is made only once a pair resolves, so no entry stays empty, and a notify
            // name that appears twice is merged into one.
            NotifyEntry* entry = FindEntry(notify);
            if (entry == nullptr)
            {
                registry.push_back(NotifyEntry{notify, {}});
                entry = &registry.back();
            }
            // The present position serves as the last one, so an element restored inside the
            // volume causes no second enter event on the next Update.
            entry->elements.push_back({element, element->GetPosition()});
        }
    }
    serializer->SectionEnd();
    // The registry was filled past RegisterNotify, so listening has to be brought in line by hand.
    UpdateListening();
    SetPosition(GetPosition());
    SetRotation(GetRotation());
    UpdateShape();
}

void TriggerShape::Reset()
{
    GameElement::Reset();
    // Drops every registration regardless of the lock; elements have to be registered again to be
    // heard of.
    ClearRegistry();
}

void TriggerShape::OnEvent(const GameEvent& event)
{
    if (event.type != GameEvent::TYPE_INIT)
        return;
    UpdateShape();
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && GetName() != nullptr)
        account.Note(String::Create("trigger %s (%s)", GetName(), GetClassName()).c_str());
}

void TriggerShape::CountDelivered(int eventType)
{
    // Event types are counted by their distance from TYPE_TRIGGERENTER; those outside the counted
    // range are passed over.
    const int index = eventType - GameEvent::TYPE_TRIGGERENTER;
    if (index < 0 || index >= COUNTED_EVENT_TYPES)
        return;
    // The counter rises on every call, but only the first delivery of a type goes on to write a
    // note.
    if (delivered[index]++ != 0)
        return;
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && GetName() != nullptr)
        account.Note(String::Create("trigger %s delivered %d first", GetName(), eventType).c_str());
}

void TriggerShape::ReportDelivered() const
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled() || GetName() == nullptr)
        return;
    // Builds one line with each event type that occurred and its count; three deliveries of a type
    // add its number followed by x3. A trigger that delivered nothing writes no line.
    String line = String::Create("trigger %s events:", GetName());
    bool any = false;
    for (int i = 0; i < COUNTED_EVENT_TYPES; ++i)
        if (delivered[i] != 0)
        {
            line += String::Create(" %d x%u", GameEvent::TYPE_TRIGGERENTER + i, delivered[i]);
            any = true;
        }
    if (any)
        account.Note(line.c_str());
}

// ---- Sub-objects -------------------------------------------------------------------------------

unsigned TriggerShape::GetNumPositionableSubObjects() const
{
    // A multi-shape without members has no sub-objects at all, while any other type counts as one.
    if (type == TYPE_MULTISHAPE)
        return static_cast<unsigned>(static_cast<const TriggerMultiShape*>(shape)->shapes.size());
    return 1;
}

// The pointer leads into the member list and holds only until a member is added or deleted. Null
// means another type or an index past the end, and the sub-object getters then fall back to the
// trigger's own values.
TriggerShape::TriggerMultiShape::MultiShape* TriggerShape::GetMember(unsigned index) const
{
    if (type != TYPE_MULTISHAPE)
        return nullptr;
    auto* multi = static_cast<TriggerMultiShape*>(shape);
    return index < multi->shapes.size() ? &multi->shapes[index] : nullptr;
}

void TriggerShape::SetSubPosition(const Vector3& position, unsigned index)
{
    if (TriggerMultiShape::MultiShape* member = GetMember(index))
    {
        member->position = position;
        member->shape->UpdateShape(member->position, member->rotation, member->scale, Vector3::ZERO);
    }
    // Index 0 stands for the trigger as well, so moving the first member of a multi-shape takes
    // the trigger's own position along, which the look-at test uses. For other types a higher
    // index does nothing.
    if (index == 0)
        SetPosition(position);
}

void TriggerShape::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    if (TriggerMultiShape::MultiShape* member = GetMember(index))
    {
        member->rotation = rotation;
        member->shape->UpdateShape(member->position, member->rotation, member->scale, Vector3::ZERO);
    }
    if (index == 0)
        SetRotation(rotation);
}

void TriggerShape::SetSubScale(const Vector3& newScale, unsigned index)
{
    if (TriggerMultiShape::MultiShape* member = GetMember(index))
    {
        member->scale = newScale;
        member->shape->UpdateShape(member->position, member->rotation, member->scale, Vector3::ZERO);
    }
    // SetScale updates the trigger's shape, which for a multi-shape refreshes its members once
    // more from their own values.
    if (index == 0)
        SetScale(newScale);
}

Vector3 TriggerShape::GetSubPosition(unsigned index) const
{
    const TriggerMultiShape::MultiShape* member = GetMember(index);
    return member != nullptr ? member->position : GetPosition();
}

Quaternion TriggerShape::GetSubRotation(unsigned index) const
{
    const TriggerMultiShape::MultiShape* member = GetMember(index);
    return member != nullptr ? member->rotation : GetRotation();
}

Vector3 TriggerShape::GetSubScale(unsigned index) const
{
    const TriggerMultiShape::MultiShape* member = GetMember(index);
    return member != nullptr ? member->scale : scale;
}

// ---- Registry ----------------------------------------------------------------------------------

TriggerShape::NotifyEntry* TriggerShape::FindEntry(GameElement* notify)
{
    for (NotifyEntry& entry : registry)
        if (entry.notify == notify)
            return &entry;
    return nullptr;
}

// Listening is needed while the registry holds pointers and also while events are being delivered.
// A handler may empty the registry, yet the queue still names elements whose deletion must be
// heard of. Call this after every direct change to either.
void TriggerShape::UpdateListening()
{
    const bool needed = !registry.empty() || delivering != nullptr;
    if (needed && !IsListening())
        StartListening();
    else if (!needed && IsListening())
        StopListening();
}

void TriggerShape::RegisterNotify(GameElement* notify, GameElement* element)
{
    if (lockRegistration || notify == nullptr || element == nullptr)
        return;
    NotifyEntry* entry = FindEntry(notify);
    if (entry == nullptr)
    {
        registry.push_back(NotifyEntry{notify, {}});
        entry = &registry.back();
    }
    // The element is not looked up first: registered twice, it is tested and reported twice, and
    // each unregister takes one away. Its present position is the starting point, so an element
    // already inside gets inside events but no enter until it has left and come back.
    entry->elements.push_back({element, element->GetPosition()});
    UpdateListening();
}

void TriggerShape::RegisterNotify(GameElement* notify, const ScriptParameter& parameter)
{
    // The unresolved bit is masked out, so a parameter is treated alike before and after its
    // elements were resolved.
    const int kind = parameter.GetType() & ~ScriptParameter::TYPE_UNRESOLVED_BIT;
    switch (kind)
    {
    case ScriptParameter::TYPE_PLAYERGAMEELEMENT:
        if (Player::singletonPointer != nullptr)
            RegisterNotify(notify, Player::singletonPointer);
        break;
    case ScriptParameter::TYPE_GAMEELEMENT:
    case ScriptParameter::TYPE_MULTIPLEGAMEELEMENTS:
    case ScriptParameter::TYPE_GROUP:
    case ScriptParameter::TYPE_GAMEELEMENTCLASS:
        parameter.ResolveGameElements();
        for (GameElement* element : parameter.GetAllGameElements())
            if (element != nullptr)
                RegisterNotify(notify, element);
        break;
    default:
        break;
    }
}

// Removes one pairing. A notify element has only one entry, so the search ends with it, and an
// entry that runs empty is removed because the registry keeps none without elements.
void TriggerShape::UnregisterNotify(GameElement* notify, GameElement* element)
{
    if (lockRegistration)
        return;
    for (size_t i = 0; i < registry.size(); ++i)
    {
        if (registry[i].notify != notify)
            continue;
        std::vector<TriggeringGameElement>& elements = registry[i].elements;
        for (size_t j = 0; j < elements.size(); ++j)
            if (elements[j].triggeringGameElement == element)
            {
                elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(j));
                break;
            }
        if (elements.empty())
            registry.erase(registry.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    UpdateListening();
}

// Takes the element out of every entry, whoever is notified, one occurrence in each. Entries that
// notify the element itself stay. Unlike the overload above, it works under the registration lock
// too.
void TriggerShape::UnregisterNotify(GameElement* element)
{
    for (size_t i = 0; i < registry.size();)
    {
        std::vector<TriggeringGameElement>& elements = registry[i].elements;
        for (size_t j = 0; j < elements.size(); ++j)
            if (elements[j].triggeringGameElement == element)
            {
                elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(j));
                break;
            }
        // After an erase the next entry has moved to index i, so i advances only when nothing was
        // removed.
        if (elements.empty())
            registry.erase(registry.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    UpdateListening();
}

void TriggerShape::UnregisterNotify(const ScriptParameter& parameter)
{
    const int kind = parameter.GetType() & ~ScriptParameter::TYPE_UNRESOLVED_BIT;
    if (kind == ScriptParameter::TYPE_PLAYERGAMEELEMENT)
    {
        // The player is handled through its pointer, so nothing has to be resolved for it.
        if (Player::singletonPointer != nullptr)
            UnregisterNotify(static_cast<GameElement*>(Player::singletonPointer));
        return;
    }
    parameter.ResolveGameElements();
    for (GameElement* element : parameter.GetAllGameElements())
        if (element != nullptr)
            UnregisterNotify(element);
}

void TriggerShape::ClearRegistry()
{
    registry.clear();
    UpdateListening();
}

// Removes all traces of an element that is going away: the entry it is notified by, and every
// occurrence among the watched elements, duplicates included. Otherwise Update would ask a deleted
// element for its position.
void TriggerShape::OnGameElementDeleted(GameElement* element)
{
    for (size_t i = 0; i < registry.size();)
    {
        NotifyEntry& entry = registry[i];
        if (entry.notify != element)
        {
            std::erase_if(entry.elements,
                          [element](const TriggeringGameElement& e) { return e.triggeringGameElement == element; });
        }
        if (entry.notify == element || entry.elements.empty())
            registry.erase(registry.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Queued events for the element are cancelled by clearing the pointer. The queue must not
    // shrink, since Update is walking it by index at this moment.
    if (delivering != nullptr)
        for (PendingEvents& pending : *delivering)
            if (pending.notify == element)
                pending.notify = nullptr;
    UpdateListening();
}

// ---- Per-frame tests ---------------------------------------------------------------------------

bool TriggerShape::IsBeingLookedAt() const
{
    if (!triggerOnLookAt)
        return false;
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (camera == nullptr)
        return false;
    const Vector3 position = GetPosition();
    const Matrix4 viewProjection = camera->viewMatrix * camera->projectionMatrix;
    const Vector4 projected = viewProjection * Vector4(position.x, position.y, position.z, 1.0f);
    float x = projected.x;
    float y = projected.y;
    // Dividing by w gives screen coordinates, and a w near zero or below is left undivided. The
    // facing test at the end rejects points behind the camera.
    if (projected.w > Math::FLOAT_EPSILON)
    {
        x /= projected.w;
        y /= projected.w;
    }
    // The trigger's position has to lie within 0.5 of the screen's centre on both axes: x = 2 with
    // w = 5 gives 0.4 and passes, x = 3 gives 0.6 and fails. Written as a negated whole, the test
    // also turns NaN away.
    if (!(x > -0.5f && x < 0.5f && y > -0.5f && y < 0.5f))
        return false;
    const Vector3 toTrigger = position - camera->position;
    return camera->direction.DotProduct(toTrigger) > 0.0f && toTrigger.Length() < triggerLookAtDistance;
}

// Decides whether the step from prev to cur went through the rectangle and, unless moving
// backwards is allowed, whether the element faced the way it went. The current shape must be a
// plane.
bool TriggerShape::CrossesPlane(const GameElement* element, const Vector3& prev, const Vector3& cur) const
{
    const auto* planeShape = static_cast<const TriggerPlane*>(shape);
    const Matrix4 matrix(GetPosition(), GetRotation());
    const Vector3 corners[4] = {matrix * Vector3(-scale.x, -scale.y, 0.0f), matrix * Vector3(-scale.x, scale.y, 0.0f),
                                matrix * Vector3(scale.x, scale.y, 0.0f), matrix * Vector3(scale.x, -scale.y, 0.0f)};
    const Vector3 d = cur - prev;
    const Vector3& n = planeShape->plane.GetNormal();
    const bool alongNormal = d.DotProduct(n) > 0.0f;
    // Without movement there is no direction for the ray, so this ends before one is built.
    const float length = d.Length();
    if (length <= 0.0f)
        return false;
    // The ray runs against the normal in both cases. A step along the normal is cast in reverse
    // from cur, any other from prev, so the triangles are met from the same side whichever way the
    // element goes.
    const Ray ray = alongNormal ? Ray(cur, d * -1.0f, length, true) : Ray(prev, d, length, true);
    // The rectangle is split along the diagonal from corner 0 to corner 2, and one hit in either
    // half is enough.
    const bool hits = CollisionUtil::IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
                      CollisionUtil::IntersectRayTriangle(ray, corners[2], corners[3], corners[0]);
    if (!hits)
        return false;
    if (planeShape->triggerWhenMovingBackwards)
        return true;
    // The element's z axis must not point against the step. Going along the normal with a dot
    // product of -0.7 is walking backwards and gives no crossing, while moving exactly sideways,
    // at 0, still counts.
    const Vector3 facing = element->GetRotation() * Vector3::Z_AXIS;
    return alongNormal ? facing.DotProduct(n) >= 0.0f : facing.DotProduct(n * -1.0f) >= 0.0f;
}

void TriggerShape::Update(float)
{
    Player* player = Player::singletonPointer;
    // Everything rests while the player is dead, the stored positions included. A change of side
    // that happens meanwhile shows up as one step on the first Update afterwards.
    if (player != nullptr && !player->isAlive)
        return;
    const bool lookedAt = IsBeingLookedAt();
    const bool snapped = player != nullptr && player->HasSnapped();
    std::vector<PendingEvents> queue;
    for (NotifyEntry& entry : registry)
    {
        std::vector<GameEvent> events;
        // Sent anew in each frame the look lasts, to every notify entry and ahead of its other
        // events, with the player as the one who looks.
        if (lookedAt && player != nullptr)
        {
            ScriptParameter who;
            who.SetGameElement(player);
            events.emplace_back(GameEvent::TYPE_TRIGGERLOOKEDAT, who);
        }
        for (TriggeringGameElement& watched : entry.elements)
        {
            const Vector3 cur = watched.triggeringGameElement->GetPosition();
            const bool wasInside = shape->IsInside(watched.prevPosition);
            const bool isInside = shape->IsInside(cur);
            // After a snap of the player no position events are made for any watched element, but
            // the positions are still stored. An element that lands inside this way gets inside
            // events from the next frame on, without an enter.
            if (!snapped)
            {
                ScriptParameter who;
                who.SetGameElement(watched.triggeringGameElement);
                if (type == TYPE_PLANE)
                {
                    // A change of side alone is not enough, as the plane goes on beyond the
                    // rectangle; the costlier test runs only once the side has changed.
                    if (wasInside != isInside &&
                        CrossesPlane(watched.triggeringGameElement, watched.prevPosition, cur))
                    {
                        const Vector3& n = static_cast<const TriggerPlane*>(shape)->plane.GetNormal();
                        // A crossing gives two events: the general one first, then the direction,
                        // which is back for a step along the normal and front for one against it.
                        events.emplace_back(GameEvent::TYPE_TRIGGERCROSSED, who);
                        events.emplace_back((cur - watched.prevPosition).DotProduct(n) > 0.0f
                                                ? GameEvent::TYPE_TRIGGERCROSSED_BACK
                                                : GameEvent::TYPE_TRIGGERCROSSED_FRONT,
                                            who);
                    }
                }
                else
                {
                    // The frame of entry sends enter and then inside, the frames after it inside
                    // alone, and the frame of leaving only leave.
                    if (wasInside != isInside)
                        events.emplace_back(isInside ? GameEvent::TYPE_TRIGGERENTER : GameEvent::TYPE_TRIGGERLEAVE,
                                            who);
                    if (isInside)
                        events.emplace_back(GameEvent::TYPE_TRIGGERINSIDE, who);
                }
            }
            // Stored in every case, with or without events, or the same change of side would be
            // reported again in the next frame.
            watched.prevPosition = cur;
        }
        if (!events.empty())
            queue.push_back(PendingEvents{entry.notify, std::move(events)});
    }
    if (queue.empty())
        return;

    // Handlers may change the registry or delete elements: the queue is theirs no longer.
    delivering = &queue;
    UpdateListening();
    for (size_t i = 0; i < queue.size(); ++i)
        for (size_t e = 0; e < queue[i].events.size() && queue[i].notify != nullptr; ++e)
        {
            const GameEvent event = queue[i].events[e];
            CountDelivered(event.type);
            queue[i].notify->OnEvent(event);
        }
    // Cleared before the update, so that listening can end if the handlers left the registry
    // empty. The queue is a local, and the pointer must not outlive it.
    delivering = nullptr;
    UpdateListening();
}
