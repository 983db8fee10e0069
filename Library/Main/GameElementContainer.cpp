/*
 * Runs the per-frame update and drawing passes over one flat array of game elements. Add and
 * Delete mark the order stale, and the next pass sorts it through Cleanup, which also sets
 * numOpaque, the split between the ranges of RenderOpaque and RenderTransparent. While a PassScope
 * exists no item changes place: deletions leave null entries and sorting waits, so a walk can hold
 * an index across calls into elements. Update decides the culled status first and the render
 * passes build on it, so it belongs before them in a frame.
 */
#include "Library/Main/GameElementContainer.h"

#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/SectorLocator.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Sphere.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <climits>
#include <cstring>

Vector3 GameElementContainer::sortRefPos = Vector3::ZERO;

GameElementContainer::GameElementContainer()
{
    PushHint(HEAPHINT_MEM1);
    BeginAllocGroup(ALLOCGROUP_SYSTEM);
    gameElements.reserve(INITIAL_CAPACITY);
    EndAllocGroup();
    PopHint();
}

GameElementContainer::~GameElementContainer()
{
    // Listeners that outlive the container must not reach back into it.
    GameElementDeletionListener* listener = firstListener;
    while (listener != nullptr)
    {
        GameElementDeletionListener* next = listener->nextListener;
        listener->previousListener = nullptr;
        listener->nextListener = nullptr;
        listener->listening = false;
        listener = next;
    }
    firstListener = nullptr;
}

// A nested walk, such as an event sent to all from within Update, takes the depth from 2 to 1 and
// leaves the holes alone, because the outer walk still relies on its index.
GameElementContainer::PassScope::~PassScope()
{
    if (--container.passDepth == 0 && container.hasHoles)
        container.CloseHoles();
}

// During a walk this may reallocate the array, which is why walks use indices and fetch the item
// anew. The new item lies past numOpaque until the next sort.
void GameElementContainer::Add(GameElement* element)
{
    gameElements.push_back({element, 0.0f});
    dirty = true;
}

void GameElementContainer::Delete(GameElement* element)
{
    if (element == nullptr)
        return;
    auto it = std::find_if(gameElements.begin(), gameElements.end(),
                           [element](const Item& item) { return item.element == element; });
    if (it == gameElements.end())
        return;
    if (passDepth > 0)
    {
        // A walk is running over the items: leave a hole that it skips, so
        // that no item moves under it.
        it->element = nullptr;
        hasHoles = true;
    }
    else
    {
        // Keeps the split at the same place between elements: with numOpaque 6, erasing item 2
        // leaves 5, erasing item 7 leaves 6.
        if (static_cast<unsigned>(it - gameElements.begin()) < numOpaque)
            --numOpaque;
        gameElements.erase(it);
    }
    dirty = true;
    NotifyDeletion(element);
}

// Moves the survivors forward in their order and recounts the split. With numOpaque 3, the items
// A, null, B, C, null become A, B, C with numOpaque 2.
void GameElementContainer::CloseHoles()
{
    unsigned kept = 0;
    unsigned keptOpaque = 0;
    for (unsigned i = 0; i < gameElements.size(); ++i)
    {
        if (gameElements[i].element == nullptr)
            continue;
        if (i < numOpaque)
            ++keptOpaque;
        gameElements[kept++] = gameElements[i];
    }
    gameElements.resize(kept);
    numOpaque = keptOpaque;
    hasHoles = false;
}

void GameElementContainer::Cleanup()
{
    // Items never move while a walk runs over them; the next pass sorts.
    if (!dirty || passDepth > 0)
        return;
    // No entry is null here, since the outermost walk closes its holes as it ends, so the
    // comparison may use every element.
    std::sort(gameElements.begin(), gameElements.end(), GreaterGameElement);
    numOpaque = 0;
    while (numOpaque < gameElements.size() &&
           !gameElements[numOpaque].element->HasStatus(GameElement::STATUS_TRANSPARENT))
        ++numOpaque;
    dirty = false;
}

// Opaque with priority 9 still goes before transparent with priority 1; priority counts only
// within one kind. Equal items give false both ways, as std::sort requires.
bool GameElementContainer::GreaterGameElement(const Item& a, const Item& b)
{
    const bool aTransparent = a.element->HasStatus(GameElement::STATUS_TRANSPARENT);
    const bool bTransparent = b.element->HasStatus(GameElement::STATUS_TRANSPARENT);
    if (aTransparent != bTransparent)
        return !aTransparent;
    return a.element->GetPriority() < b.element->GetPriority();
}

bool GameElementContainer::DistanceSort(const Item& a, const Item& b)
{
    return a.distance > b.distance;
}

Sphere GameElementContainer::GetWorldSphere(const GameElement* element)
{
    const Sphere local = element->GetBoundingSphere();
    // Most spheres sit on the element's origin, which no rotation moves.
    if (local.position.x == 0.0f && local.position.y == 0.0f && local.position.z == 0.0f)
        return Sphere(element->GetPosition(), local.radius);
    return Sphere(element->GetRotation().Rotate(local.position) + element->GetPosition(), local.radius);
}

bool GameElementContainer::IsOutside(const GameElement* element, const Frustum& frustum)
{
    return frustum.Intersects(GetWorldSphere(element)) == Frustum::INTERSECT_OUTSIDE;
}

void GameElementContainer::SetCulled(GameElement* element, bool culled)
{
    if (culled)
        element->SetStatus(GameElement::STATUS_CULLED, true);
    else
        element->ClearStatus(GameElement::STATUS_CULLED, true);
}

// Without a camera frustum nothing is updated. Otherwise each enabled element that is not to be
// skipped has its culled status set anew, which also takes off a mark left by drawing; a culled
// one gets neither Update nor the two events.
void GameElementContainer::Update(float deltaTime)
{
    Cleanup();
    const GameEvent updateEvent(GameEvent::TYPE_UPDATE);
    const GameEvent stillExecutingEvent(GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS);

    const SectorLocator* world = SectorLocator::Get();
    const Frustum* cameraFrustum = world ? world->GetCameraFrustum() : nullptr;
    if (cameraFrustum == nullptr)
        return;
    // A copy: an element's update may end the level.
    const Frustum frustum = *cameraFrustum;

    PassScope pass(*this);
    // The size is read on every turn, so elements added by an update are reached in the same pass.
    for (unsigned i = 0; i < gameElements.size(); ++i)
    {
        GameElement* element = gameElements[i].element;
        if (element == nullptr || element->HasStatus(GameElement::STATUS_SKIP_CONTAINER) ||
            !element->IsEnabled())
            continue;
        if (element->HasStatus(GameElement::STATUS_UPDATE_FRUSTUM_TEST))
            SetCulled(element, IsOutside(element, frustum));
        else
            SetCulled(element, false);
        if (element->HasStatus(GameElement::STATUS_CULLED))
            continue;

        // Each call may delete the element: its item is then a hole.
        element->Update(deltaTime);
        // Checks the item, since element may already point to freed memory; index i still names
        // the same item because none moves during the pass.
        if (gameElements[i].element == nullptr)
            continue;
        element->OnEvent(updateEvent);
        if (gameElements[i].element == nullptr)
            continue;
        element->OnEvent(stillExecutingEvent);
    }
}

// An element with only the render test is updated even out of view, then culled here; the mark
// stays until an Update clears it.
void GameElementContainer::DoCulling(GameElement* element, const Frustum& frustum)
{
    if (element->HasStatus(GameElement::STATUS_CULLED))
        return;
    if (element->HasStatus(GameElement::STATUS_RENDER_FRUSTUM_TEST))
        SetCulled(element, IsOutside(element, frustum));
    else
        SetCulled(element, false);
}

void GameElementContainer::RenderRange(unsigned begin, unsigned end, const Frustum& frustum)
{
    PassScope pass(*this);
    // With UINT_MAX as end the size check sets the limit, and items added while drawing are
    // reached too.
    for (unsigned i = begin; i < end && i < gameElements.size(); ++i)
    {
        GameElement* element = gameElements[i].element;
        if (element == nullptr)
            continue;
        DoCulling(element, frustum);
        if (element->HasStatus(GameElement::STATUS_SKIP_CONTAINER | GameElement::STATUS_CULLED) ||
            !element->IsEnabled() || !element->IsVisible())
            continue;
        element->Render();
    }
}

void GameElementContainer::RenderOpaque()
{
    Cleanup();
    const SectorLocator* world = SectorLocator::Get();
    const Frustum* cameraFrustum = world ? world->GetCameraFrustum() : nullptr;
    if (cameraFrustum == nullptr)
        return;
    const Frustum frustum = *cameraFrustum;
    RenderRange(0, numOpaque, frustum);
}

void GameElementContainer::RenderTransparent()
{
    // Goes first, as the distance sort needs the split and the priority groups it makes. Without
    // an active camera the items keep their order.
    Cleanup();
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        SortTransparentItems(camera->position);
    const SectorLocator* world = SectorLocator::Get();
    const Frustum* cameraFrustum = world ? world->GetCameraFrustum() : nullptr;
    if (cameraFrustum == nullptr)
        return;
    const Frustum frustum = *cameraFrustum;
    RenderRange(numOpaque, UINT_MAX, frustum);
}

void GameElementContainer::SortTransparentItems(const Vector3& reference)
{
    // During a walk items must stay put, and a hole has no element to measure.
    if (gameElements.size() <= 1 || passDepth > 0)
        return;
    sortRefPos = reference;
    const auto first = gameElements.begin() + numOpaque;
    for (auto it = first; it != gameElements.end(); ++it)
    {
        const Vector3 centre = it->element->GetPosition() + it->element->GetBoundingSphere().position;
        const Vector3 offset = centre - reference;
        it->distance = offset.DotProduct(offset);
    }
    // Far to near within each run of equal priority; priorities never mix.
    auto runStart = first;
    // Needs equal priorities side by side, as Cleanup leaves them. Squared distances 4 and 25 at
    // priority 1 and 100 at priority 3 end up as 25, 4, 100.
    while (runStart != gameElements.end())
    {
        const int priority = runStart->element->GetPriority();
        auto runEnd = runStart + 1;
        while (runEnd != gameElements.end() && runEnd->element->GetPriority() == priority)
            ++runEnd;
        std::sort(runStart, runEnd, DistanceSort);
        runStart = runEnd;
    }
}

// With equal names the result depends on the current sort; holes are skipped, so this works during
// a pass too.
GameElement* GameElementContainer::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Item& item : gameElements)
    {
        if (item.element == nullptr)
            continue;
        const char* elementName = item.element->GetName();
        if (elementName != nullptr && std::strcmp(elementName, name) == 0)
            return item.element;
    }
    return nullptr;
}

void GameElementContainer::SendEventToAllGameElements(GameEvent event)
{
    PassScope pass(*this);
    for (unsigned i = 0; i < gameElements.size(); ++i)
        if (GameElement* element = gameElements[i].element)
            element->OnEvent(event);
}

void GameElementContainer::DetermineSectorIds()
{
    PassScope pass(*this);
    for (unsigned i = 0; i < gameElements.size(); ++i)
        if (GameElement* element = gameElements[i].element)
            element->DetermineSectorId();
}

// The links live in the listener itself, so nothing is allocated and it can be in the list just
// once. A listener added during NotifyDeletion goes in at the head and is not told of that
// deletion.
void GameElementContainer::AddDeletionListener(GameElementDeletionListener* listener)
{
    if (listener == nullptr || listener->listening)
        return;
    listener->previousListener = nullptr;
    listener->nextListener = firstListener;
    if (firstListener != nullptr)
        firstListener->previousListener = listener;
    firstListener = listener;
    listener->listening = true;
}

void GameElementContainer::RemoveDeletionListener(GameElementDeletionListener* listener)
{
    if (listener == nullptr || !listener->listening)
        return;
    if (listener->previousListener != nullptr)
        listener->previousListener->nextListener = listener->nextListener;
    else
        firstListener = listener->nextListener;
    if (listener->nextListener != nullptr)
        listener->nextListener->previousListener = listener->previousListener;
    listener->previousListener = nullptr;
    listener->nextListener = nullptr;
    listener->listening = false;
}

// A callback may remove its own listener, but not the one after it, which next already points to.
void GameElementContainer::NotifyDeletion(GameElement* element)
{
    GameElementDeletionListener* listener = firstListener;
    while (listener != nullptr)
    {
        // A listener may stop listening when it drops its last reference.
        GameElementDeletionListener* next = listener->nextListener;
        listener->OnGameElementDeleted(element);
        listener = next;
    }
}
