/*
 * Gives placed elements their shared behaviour: status bits, shadow settings, sector lookup,
 * sounds and the start event. Construction enters the element in the container, and destruction
 * takes it out of there and out of the shadow manager. Serialize changes only the start status,
 * and Reset copies that over the current status, which SetVisible, SetActive and SetEnabled change
 * and report through OnEvent. After a read, the start bits also decide whether the element is
 * registered as shadow caster or receiver. DeclareAllGameElementsInitialized reaches elements
 * through the casts, not through the container.
 */
#include "Library/GameElements/GameElement.h"

#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/SectorLocator.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Distance.h"
#include "Library/Math/Ray.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// How far the shadow box reaches beyond the sphere along the light, on each side.
constexpr float SHADOW_BOX_REACH = 2.5f;
} // namespace

GameElement::GameElement()
{
    listenerId = 0;
    GameElementContainer::Instance().Add(this);
}

GameElement::~GameElement()
{
    // The derived parts are already destroyed here, so a virtual call made on the element during
    // these steps reaches this class's version at most. The managers are given the bare pointer
    // and must let go of it before the memory does.
    RunAccount::Instance().ElementGone(this);
    delete shadowData;
    shadowData = nullptr;
    ShadowManager::Instance().RemoveReceiver(this);
    ShadowManager::Instance().RemoveCaster(this);
    GameElementContainer::Instance().Delete(this);
}

void GameElement::SetStatus(unsigned flags, bool alsoStart)
{
    statusFlags |= flags;
    if (alsoStart)
        startStatusFlags |= flags;
}

void GameElement::ClearStatus(unsigned flags, bool alsoStart)
{
    statusFlags &= ~flags;
    if (alsoStart)
        startStatusFlags &= ~flags;
}

void GameElement::Reset()
{
    // The whole word is replaced, so bits set only at run time are lost. STATUS_INITIALIZED is one
    // of them: after a reset, DeclareAllGameElementsInitialized sends the element TYPE_INIT again.
    statusFlags = startStatusFlags;
}

void GameElement::ChangeStatusWithEvent(unsigned flag, bool on, int eventType)
{
    // The flag must be a single bit, since HasStatus is already true when one bit of a mask is
    // set. Returning here also keeps a repeated call from sending a second event.
    if (HasStatus(flag) == on)
        return;
    if (on)
        SetStatus(flag, false);
    else
        ClearStatus(flag, false);

    if (flag == STATUS_ENABLED)
    {
        // Pose the model at once when it comes back; let it release its
        // deformed vertex buffers while it is off.
        if (GrannyModel* model = GetModel())
        {
            if (on)
                model->Update(0.0f);
            else
                model->FreeVertexUnit();
        }
    }

    // Sent last, so that a handler which asks for the status or the model finds the new state. The
    // start status is untouched, and Reset therefore undoes the change.
    ScriptParameter parameter;
    parameter.SetBool(on);
    OnEvent(GameEvent(static_cast<GameEvent::Type>(eventType), parameter));
}

void GameElement::SetVisible(bool visible)
{
    ChangeStatusWithEvent(STATUS_VISIBLE, visible, GameEvent::TYPE_VISIBILITY_CHANGED);
}

void GameElement::SetActive(bool active)
{
    ChangeStatusWithEvent(STATUS_ACTIVE, active, GameEvent::TYPE_ACTIVE_CHANGED);
}

void GameElement::SetEnabled(bool enabled)
{
    ChangeStatusWithEvent(STATUS_ENABLED, enabled, GameEvent::TYPE_ENABLED_CHANGED);
}

void GameElement::OnEvent(const GameEvent&) {}

int GameElement::OnMessage(int, void*)
{
    return 0;
}

void GameElement::SerializeFlag(unsigned flag, Serializer* serializer, const char* key)
{
    // Serves both directions: the bool starts from the stored bit, and whatever Update leaves in
    // it goes back, so a write that does not alter it keeps the bit.
    bool value = (startStatusFlags & flag) != 0;
    serializer->Update(key, &value);
    if (value)
        startStatusFlags |= flag;
    else
        startStatusFlags &= ~flag;
}

void GameElement::Serialize(Serializer* serializer, const char* name)
{
    Object::Serialize(serializer, name);
    serializer->Section("GameElement", name);

    SerializeFlag(STATUS_ENABLED, serializer, "Enabled");
    SerializeFlag(STATUS_VISIBLE, serializer, "Visible");
    SerializeFlag(STATUS_ACTIVE, serializer, "Active");
    SerializeFlag(STATUS_CAST_SHADOW, serializer, "Cast Shadow");

    // These defaults are what is written for an element without shadow data, so the same keys
    // appear for every element.
    int resolution = DEFAULT_SHADOW_RESOLUTION;
    Vector3 spherePosition = Vector3::ZERO;
    float radius = 1.0f;
    int updateInterval = 1;
    const bool reading = serializer->IsReading();
    if (!reading && shadowData != nullptr)
    {
        resolution = shadowData->shadowMapResolution;
        spherePosition = shadowData->shadowSphere.position;
        radius = shadowData->shadowSphere.radius;
        updateInterval = shadowData->shadowUpdateRate;
    }

    serializer->Update("Shadow Resolution", &resolution);
    serializer->Section("Shadow Sphere", "Unknown");
    serializer->Update("Position", &spherePosition);
    serializer->Update("Radius", &radius);
    serializer->SectionEnd();
    SerializeFlag(STATUS_RECEIVE_SHADOW, serializer, "Receive Shadow");
    serializer->Update("Shadow Update Interval", &updateInterval);

    // Both shadow bits have been read by now, which is why this waits until after "Receive
    // Shadow". Shadow data from an earlier read is reused, not allocated anew.
    if (reading && (startStatusFlags & (STATUS_CAST_SHADOW | STATUS_RECEIVE_SHADOW)) != 0)
    {
        if (shadowData == nullptr)
            shadowData = new ShadowData();
        shadowData->shadowMapResolution = resolution;
        // Written this way so that a NaN radius also ends in range.
        if (!(radius >= MIN_SHADOW_RADIUS))
            radius = MIN_SHADOW_RADIUS;
        else if (radius > MAX_SHADOW_RADIUS)
            radius = MAX_SHADOW_RADIUS;
        shadowData->shadowSphere.Set(spherePosition, radius);
        // An interval of 0 or less becomes 1, which keeps the minimum that ShadowData promises.
        shadowData->shadowUpdateRate = std::max(updateInterval, 1);
    }

    serializer->SectionEnd();

    if (!reading)
        return;
    // Other reads, such as an edit, leave the current status alone. Reset is virtual, so a derived
    // version runs here, before anything a derived Serialize reads after calling this one.
    if (serializer->IsSerializingToDisk())
        Reset();

    ShadowManager& shadows = ShadowManager::Instance();
    // A negative resolution is raised to 0 before the cast, because -1 would turn into a huge
    // unsigned number.
    if (HasStartStatus(STATUS_CAST_SHADOW))
        shadows.AddCaster(this, static_cast<unsigned>(std::max(resolution, 0)));
    else
        shadows.RemoveCaster(this);
    if (HasStartStatus(STATUS_RECEIVE_SHADOW))
        shadows.AddReceiver(this);
    else
        shadows.RemoveReceiver(this);
}

void GameElement::DetermineSectorId()
{
    if (!HasStatus(STATUS_SECTOR_BOUND))
    {
        sectorId = 0;
        return;
    }
    const SectorLocator* locator = SectorLocator::Get();
    // Without a locator, or when it finds no sector, the element keeps its previous id instead of
    // falling back to 0.
    if (locator == nullptr)
        return;
    const Vector3 position = GetPosition();
    // Only the position is added to the sphere; the element's rotation and scale do not enter into
    // it.
    const Sphere worldSphere(boundingSphere.position + position, boundingSphere.radius);
    unsigned found = 0;
    if (locator->FindSectorId(worldSphere, position, found))
        sectorId = found;
}

void GameElement::DeclareAllGameElementsInitialized()
{
    const GameEvent event(GameEvent::TYPE_INIT);
    for (Cast* cast : CastManager::Instance().GetAllCasts())
    {
        // The count is read at every step: an element's TYPE_INIT may add members.
        for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
        {
            // The cast yields null for a member whose object is missing or is not a game element,
            // and such members are skipped.
            GameElement* element = dynamic_cast<GameElement*>(cast->GetMember(i)->object);
            if (element == nullptr || element->HasStatus(STATUS_INITIALIZED))
                continue;
            RunAccount::Instance().InitSent(element);
            element->OnEvent(event);
            // Set only after the handler returns, so an element does not count as initialised
            // while it handles TYPE_INIT. An element held by two casts is skipped the second time.
            element->SetStatus(STATUS_INITIALIZED, false);
        }
    }
}

bool GameElement::PlaySoundFx(const String& eventName)
{
    if (eventName.IsEmpty() || eventName == "None")
        return false;
    SoundEngine::Instance().PlayEvent(eventName.c_str(), GetPosition());
    return true;
}

bool GameElement::PlaySoundFx(int eventId)
{
    // Id 0 is valid; only negative ids mean no sound.
    if (eventId < 0)
        return false;
    SoundEngine::Instance().PlayEvent(eventId, GetPosition());
    return true;
}

Box GameElement::CalcShadowBox(const Vector3& lightDir) const
{
    // Callers ask only elements with shadow data; the bounding sphere keeps
    // any other call safe.
    if (shadowData == nullptr)
        return CalcShadowBox(lightDir, boundingSphere);
    return CalcShadowBox(lightDir, shadowData->shadowSphere);
}

Box GameElement::CalcShadowBox(const Vector3& lightDir, const Sphere& sphere) const
{
    const Vector3 centre = sphere.position + GetPosition();
    Vector3 dir = lightDir;
    dir.Normalize();
    // The cross product with Y shrinks to nothing as the light nears the vertical, so Z takes over
    // within about 8 degrees of it. A light straight down has a dot product of -1 and takes the Z
    // branch.
    const Vector3 right = std::fabs(Vector3::Y_AXIS.DotProduct(dir)) > 0.99f
                              ? Vector3::Z_AXIS.UnitCrossProduct(dir)
                              : Vector3::Y_AXIS.UnitCrossProduct(dir);
    const Vector3 up = dir.UnitCrossProduct(right);

    Matrix4 matrix = Matrix4::IDENTITY;
    matrix.SetRight(right);
    matrix.SetUp(up);
    matrix.SetDir(dir);
    // Moving the centre and deepening the box by the same reach keeps the near face on the sphere.
    // With radius 2 the centre moves 2.5 along the light and the half depth is 4.5, so the box
    // runs from 2 before the sphere's centre to 7 behind it.
    const Vector3 boxCentre = centre + dir * SHADOW_BOX_REACH;
    matrix.SetTranslation(boxCentre.x, boxCentre.y, boxCentre.z);
    return Box(matrix, Vector3(sphere.radius, sphere.radius, sphere.radius + SHADOW_BOX_REACH));
}

bool GameElement::GetShadowClipPlane(Plane&, const Vector3&) const
{
    // The plane is left unwritten, so a caller may read it only after a true result.
    return false;
}

void GameElement::GetShadowTriangles(const Box&, const Vector3&, bool, Plane*) {}

void GameElement::OverrideShadowColor(Color&) const {}

void GameElement::SetSubPosition(const Vector3& position, unsigned)
{
    SetPosition(position);
}

void GameElement::SetSubRotation(const Quaternion& rotation, unsigned)
{
    SetRotation(rotation);
}

Vector3 GameElement::GetSubPosition(unsigned) const
{
    return GetPosition();
}

Quaternion GameElement::GetSubRotation(unsigned) const
{
    return GetRotation();
}

Vector3 GameElement::GetSubScale(unsigned) const
{
    return GetScale();
}

void GameElement::SetSubScale(const Vector3& scale, unsigned)
{
    SetScale(scale);
}
