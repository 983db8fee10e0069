#pragma once
// The base of every placed object of a level. To the render object it adds a
// status word (current and start), a local bounding sphere, a sector id and
// optional shadow settings, and the hooks through which the element
// container updates and draws it and game events reach it. Every element is
// in the element container from its construction to its destruction.

#include "Library/Math/Sphere.h"
#include "Library/Message/MessageListener.h"
#include "Library/Render/RenderObject.h"

class Box;
struct Color;
class Counter;
class Fader;
class Flags;
class GameEvent;
class GrannyModel;
class Parameters;
class Plane;
class Scripts;
class Serializer;
class String;

// Shadow settings of an element that casts or receives shadows.
struct ShadowData
{
    // The volume the shadow must cover; centre relative to the element.
    Sphere shadowSphere;
    // Frames between shadow-map updates, at least 1.
    int shadowUpdateRate = 1;
    // Texel size of the shadow map.
    int shadowMapResolution = 64;
};

class GameElement : public RenderObject, public MessageListener
{
public:
    enum StatusFlag : unsigned
    {
        STATUS_ENABLED = 0x1,
        STATUS_VISIBLE = 0x2,
        STATUS_SKIP_CONTAINER = 0x8,
        STATUS_TRANSPARENT = 0x10,
        STATUS_FLAG_20 = 0x20,
        STATUS_FLAG_40 = 0x40,
        STATUS_FLAG_80 = 0x80,
        STATUS_FLAG_100 = 0x100,
        STATUS_CAST_SHADOW = 0x200,
        STATUS_RECEIVE_SHADOW = 0x400,
        STATUS_ACTIVE = 0x800,
        STATUS_SECTOR_BOUND = 0x1000,
        STATUS_FLAG_2000 = 0x2000,
        STATUS_RENDER_FRUSTUM_TEST = 0x4000,
        STATUS_INITIALIZED = 0x10000,
        STATUS_CULLED = 0x20000,
        STATUS_RENDERING_SHADOW = 0x40000,
        STATUS_UPDATE_FRUSTUM_TEST = 0x80000,
    };

    static constexpr unsigned DEFAULT_STATUS = STATUS_ENABLED | STATUS_VISIBLE | STATUS_FLAG_20 |
                                               STATUS_FLAG_40 | STATUS_FLAG_2000 | STATUS_RENDER_FRUSTUM_TEST;
    static constexpr int DEFAULT_SHADOW_RESOLUTION = 64;
    static constexpr float MIN_SHADOW_RADIUS = 0.1f;
    static constexpr float MAX_SHADOW_RADIUS = 40.0f;
    static constexpr int PRIORITY_DEFAULT = 15;

    GameElement();
    ~GameElement() override;
    GameElement(const GameElement&) = delete;
    GameElement& operator=(const GameElement&) = delete;

    const char* GetClassName() const override { return "GameElement"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // (Render and Update stay pure: every concrete element supplies both.)

    // Status := start status. Derived classes call it first, then reset their own state.
    virtual void Reset();
    // A change of the bit sends the element TYPE_VISIBILITY_CHANGED,
    // TYPE_ACTIVE_CHANGED or TYPE_ENABLED_CHANGED with the new state; the
    // current value sends nothing. Only the current status changes.
    virtual void SetVisible(bool visible);
    virtual void SetActive(bool active);
    virtual void SetEnabled(bool enabled);
    virtual Sphere GetBoundingSphere() const { return boundingSphere; }
    virtual void OnEvent(const GameEvent& event);
    // The components of an element: null unless the element class has one.
    virtual Flags* GetFlags() { return nullptr; }
    virtual Fader* GetFader() { return nullptr; }
    virtual Parameters* GetParameters() { return nullptr; }
    virtual Counter* GetCounter() { return nullptr; }
    virtual Scripts* GetScripts() { return nullptr; }
    virtual GrannyModel* GetModel() { return nullptr; }
    // Lower priorities are drawn first.
    virtual int GetPriority() const { return PRIORITY_DEFAULT; }
    int OnMessage(int id, void* data) override;

    // Only called for elements with shadow data: the box around the shadow sphere.
    virtual Box CalcShadowBox(const Vector3& lightDir) const;
    virtual bool GetShadowClipPlane(Plane& plane, const Vector3& lightDir) const;
    virtual void GetShadowTriangles(const Box& box, const Vector3& lightDir, bool useClipPlane,
                                    Plane* clipPlane);
    virtual void OverrideShadowColor(Color& color) const;

    // An element is by default its own single positionable sub-object; the
    // index is ignored.
    virtual unsigned GetNumPositionableSubObjects() const { return 1; }
    virtual void SetSubPosition(const Vector3& position, unsigned index);
    virtual void SetSubRotation(const Quaternion& rotation, unsigned index);
    virtual Vector3 GetSubPosition(unsigned index) const;
    virtual Quaternion GetSubRotation(unsigned index) const;
    virtual Vector3 GetSubScale(unsigned index) const;
    virtual void SetSubScale(const Vector3& scale, unsigned index);

    // Sets the bits in the current status and, when alsoStart, in the start status.
    void SetStatus(unsigned flags, bool alsoStart);
    void ClearStatus(unsigned flags, bool alsoStart);
    bool HasStatus(unsigned flag) const { return (statusFlags & flag) != 0; }
    bool HasStartStatus(unsigned flag) const { return (startStatusFlags & flag) != 0; }
    unsigned GetStatusFlags() const { return statusFlags; }
    unsigned GetStartStatusFlags() const { return startStatusFlags; }
    bool IsEnabled() const { return HasStatus(STATUS_ENABLED); }
    bool IsVisible() const { return HasStatus(STATUS_VISIBLE); }
    bool IsActive() const { return HasStatus(STATUS_ACTIVE); }

    // One start-status bit as a bool under the key; the current status is untouched.
    void SerializeFlag(unsigned flag, Serializer* serializer, const char* key);

    // The sector of the element in the active level's visibility set; 0
    // without STATUS_SECTOR_BOUND.
    void DetermineSectorId();
    unsigned GetSectorId() const { return sectorId; }

    // TYPE_INIT once to every element held by a cast that has not had it.
    static void DeclareAllGameElementsInitialized();

    // False for an empty name or "None", else plays the event at the element.
    bool PlaySoundFx(const String& eventName);
    // False for a negative id.
    bool PlaySoundFx(int eventId);

    Vector3 GetStartPosition() const { return GetPosition(); }

    // The shadow box of the sphere (centre relative to the element) for a
    // light direction: it reaches 5 units further along the light.
    Box CalcShadowBox(const Vector3& lightDir, const Sphere& sphere) const;

    const ShadowData* GetShadowData() const { return shadowData; }
    void SetBoundingSphere(const Sphere& sphere) { boundingSphere = sphere; }

protected:
    ShadowData* shadowData = nullptr;
    // Local frame: the centre is an offset from the element position.
    Sphere boundingSphere{Vector3::ZERO, 1.0f};
    unsigned sectorId = 0;
    unsigned startStatusFlags = DEFAULT_STATUS;
    unsigned statusFlags = DEFAULT_STATUS;

private:
    void ChangeStatusWithEvent(unsigned flag, bool on, int eventType);
};
