#pragma once
// A game element with a volume that turns the movement and gaze of watched
// elements into game events. The registry says which elements (triggering
// elements) are watched on behalf of which elements (notify elements); every
// frame each watched element's previous and current position are tested
// against the volume, and the queued enter, leave, inside, crossing and
// looked-at events are handed to the notify elements once all tests are done.
//
// Notify elements keep the order of their first registration, so that event
// delivery and save data repeat from run to run; an element deleted while
// registered leaves the registry with all its entries.

#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Cylinder.h"
#include "Library/Math/Plane.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

#include <vector>

class Ray;
class ScriptParameter;

class TriggerShape : public GameElement, public GameElementDeletionListener
{
public:
    enum Type
    {
        TYPE_BOX = 0,
        TYPE_SPHERE = 1,
        TYPE_PLANE = 2,
        TYPE_POLYGON = 3,
        TYPE_CYLINDER = 4,
        TYPE_MULTISHAPE = 5,
        TYPE_COUNT = 6,
    };

    enum Positioning
    {
        POSITIONING_CENTERED = 0,
        POSITIONING_BASEORIGIN = 1,
    };

    static constexpr int ALL_TYPES = 63;
    static constexpr float DEFAULT_LOOK_AT_DISTANCE = 10.0f;
    // Counts read from level files and saves beyond these are taken as corrupt.
    static constexpr int MAX_SUBDIVISIONS = 64;
    static constexpr int MAX_SHAPES = 256;
    static constexpr int MAX_REGISTRY_ENTRIES = 4096;

    class Shape : public Object
    {
    public:
        // May rewrite the scale.
        virtual void UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                                 const Vector3& offset) = 0;
        virtual void Render(const Color&) {}
        virtual Type GetType() const = 0;
        virtual bool Pick(const Ray& ray, Vector3& hit) = 0;
        virtual bool IsInside(const Vector3& point) const = 0;
    };

    class TriggerBox : public Shape
    {
    public:
        const char* GetClassName() const override { return "TriggerBox"; }
        void Serialize(Serializer* serializer, const char* name) override;
        void UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                         const Vector3& offset) override;
        Type GetType() const override { return TYPE_BOX; }
        bool Pick(const Ray& ray, Vector3& hit) override;
        bool IsInside(const Vector3& point) const override { return box.IsInside(point); }

        Box box;
    };

    class TriggerSphere : public Shape
    {
    public:
        const char* GetClassName() const override { return "TriggerSphere"; }
        void Serialize(Serializer* serializer, const char* name) override;
        void UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                         const Vector3& offset) override;
        Type GetType() const override { return TYPE_SPHERE; }
        bool Pick(const Ray& ray, Vector3& hit) override;
        bool IsInside(const Vector3& point) const override { return sphere.IsInside(point); }

        Sphere sphere;
    };

    class TriggerPlane : public Shape
    {
    public:
        const char* GetClassName() const override { return "TriggerPlane"; }
        void Serialize(Serializer* serializer, const char* name) override;
        void UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                         const Vector3& offset) override;
        Type GetType() const override { return TYPE_PLANE; }
        bool Pick(const Ray& ray, Vector3& hit) override;
        // Strictly on the normal's side.
        bool IsInside(const Vector3& point) const override;

        Sphere sphere;
        Plane plane;
        bool triggerWhenMovingBackwards = true;
    };

    class TriggerPolygon : public Shape
    {
    public:
        struct Vertex
        {
            Vector3 position = Vector3::ZERO;
            Vector2 uv = Vector2(0.0f, 0.0f);
        };

        TriggerPolygon() : vertices(4) {}
        const char* GetClassName() const override { return "TriggerPolygon"; }
        void Serialize(Serializer* serializer, const char* name) override;
        // The vertices are world positions: the arguments are not used.
        void UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                         const Vector3& offset) override;
        Type GetType() const override { return TYPE_POLYGON; }
        bool Pick(const Ray& ray, Vector3& hit) override;
        bool IsInside(const Vector3& point) const override { return aabb.IsInside(point); }

        AABB aabb;
        Sphere sphere;
        // n x n records.
        std::vector<Vertex> vertices;
        int numSubdivisions = 2;
        float offset = 0.01f;
    };

    class TriggerCylinder : public Shape
    {
    public:
        const char* GetClassName() const override { return "TriggerCylinder"; }
        void Serialize(Serializer* serializer, const char* name) override;
        // The positioning offset does not move a cylinder.
        void UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                         const Vector3& offset) override;
        Type GetType() const override { return TYPE_CYLINDER; }
        bool Pick(const Ray& ray, Vector3& hit) override;
        bool IsInside(const Vector3& point) const override { return cylinder.IsInside(point); }

        Cylinder cylinder;
    };

    class TriggerMultiShape : public Shape
    {
    public:
        struct MultiShape
        {
            // Owned; a box or a sphere.
            Shape* shape = nullptr;
            Vector3 position = Vector3::ZERO;
            Quaternion rotation = Quaternion::IDENTITY;
            Vector3 scale = Vector3::ONE;
        };

        explicit TriggerMultiShape(TriggerShape* owner) : owningTriggerShape(owner) {}
        ~TriggerMultiShape() override { Clear(); }
        TriggerMultiShape(const TriggerMultiShape&) = delete;
        TriggerMultiShape& operator=(const TriggerMultiShape&) = delete;

        const char* GetClassName() const override { return "TriggerMultiShape"; }
        void Serialize(Serializer* serializer, const char* name) override;
        // Each member from its own placement; the arguments are not used.
        void UpdateShape(const Vector3& position, const Quaternion& rotation, Vector3& scale,
                         const Vector3& offset) override;
        Type GetType() const override { return TYPE_MULTISHAPE; }
        bool Pick(const Ray& ray, Vector3& hit) override;
        bool IsInside(const Vector3& point) const override;

        // Only boxes and spheres are added, placed at the owning trigger.
        bool AddMultiShape(Type type);
        void DeleteMultiShape(unsigned index);
        void Clear();

        std::vector<MultiShape> shapes;
        TriggerShape* owningTriggerShape;
    };

    // A watched element and where it was at the end of the last update.
    struct TriggeringGameElement
    {
        GameElement* triggeringGameElement = nullptr;
        Vector3 prevPosition = Vector3::ZERO;
    };

    // The watched elements of one notify element, in registration order.
    struct NotifyEntry
    {
        GameElement* notify = nullptr;
        std::vector<TriggeringGameElement> elements;
    };

    explicit TriggerShape(int allowedTypes = ALL_TYPES);
    ~TriggerShape() override;

    const char* GetClassName() const override { return "TriggerShape"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    Vector3 GetScale() const override { return scale; }
    void SetScale(const Vector3& newScale) override;
    void Render() override {}
    void Update(float deltaTime) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;

    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    Vector3 GetSubScale(unsigned index) const override;
    void SetSubScale(const Vector3& scale, unsigned index) override;

    virtual bool Pick(const Ray& ray, Vector3& hit);

    void OnGameElementDeleted(GameElement* element) override;

    void SetAllowedTypes(int mask);
    // False, with nothing changed, when the shape already has the type.
    bool CreateShape();
    void UpdateShape();
    Vector3 GetPositioningOffset() const;
    bool IsBeingLookedAt() const;

    void RegisterNotify(GameElement* notify, GameElement* element);
    void RegisterNotify(GameElement* notify, const ScriptParameter& parameter);
    void UnregisterNotify(GameElement* notify, GameElement* element);
    // From every notify list, whatever the lock.
    void UnregisterNotify(GameElement* element);
    void UnregisterNotify(const ScriptParameter& parameter);
    void ClearRegistry();

    const std::vector<NotifyEntry>& GetRegistry() const { return registry; }
    Shape* GetShape() const { return shape; }
    Type GetType() const { return type; }
    // Changes the type and recreates the shape (whatever the mask).
    void SetType(Type newType);
    int GetAllowedTypes() const { return allowedTypes; }

    // The class-wide hooks of the main program; nothing is shared.
    static void CreateStaticMembers() {}
    static void DestroyStaticMembers() {}

    Positioning positioning = POSITIONING_CENTERED;
    bool triggerOnLookAt = false;
    float triggerLookAtDistance = DEFAULT_LOOK_AT_DISTANCE;
    unsigned debugColor = 0;
    bool lockRegistration = false;

protected:
    // How save data names an element, and back (the unnamed player is "Player").
    static const char* SaveName(const GameElement* element);
    static GameElement* FindBySaveName(const char* name);

private:
    struct PendingEvents
    {
        GameElement* notify;
        std::vector<GameEvent> events;
    };

    NotifyEntry* FindEntry(GameElement* notify);
    // Member i of a multi-shape; null for other volumes and indices past the members.
    TriggerMultiShape::MultiShape* GetMember(unsigned index) const;
    bool CrossesPlane(const GameElement* element, const Vector3& prev, const Vector3& cur) const;
    void UpdateListening();
    // The volume type read from a file: refused outside the known range.
    void ApplyReadType(int readType, const char* name);

    // The run account: the trigger's events delivered, by type.
    void CountDelivered(int eventType);
    void ReportDelivered() const;

    static constexpr int COUNTED_EVENT_TYPES = GameEvent::TYPE_TRIGGERLOOKEDAT - GameEvent::TYPE_TRIGGERENTER + 1;

    Type type = TYPE_BOX;
    Vector3 scale = Vector3::ONE;
    unsigned delivered[COUNTED_EVENT_TYPES] = {};
    Shape* shape = nullptr;
    int allowedTypes = 0;
    std::vector<NotifyEntry> registry;
    // The events of the delivery in progress; a notify element deleted meanwhile is nulled.
    std::vector<PendingEvents>* delivering = nullptr;
};
