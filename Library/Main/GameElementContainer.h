#pragma once
// The registry of every live game element. Elements join in their
// constructor and leave in their destructor. Once per frame Update updates
// every enabled element and sends it the two per-frame events that drive the
// scripts; RenderOpaque and RenderTransparent draw them in render order
// (opaque before transparent, lower priority first, transparent elements of
// one priority far to near).
//
// An element may be deleted while a pass walks the elements (a script that
// removes an element, an element that removes itself): the pass leaves a
// hole that it skips, and the holes are closed when the outermost pass ends.
// Deleting an element also tells every live element reference
// (GameElementDeletionListener) so that none is left dangling.

#include "Library/Base/Singleton.h"
#include "Library/Math/Vector3.h"

#include <vector>

class Frustum;
class GameElement;
class GameElementDeletionListener;
class GameEvent;
class Sphere;

class GameElementContainer : public Singleton<GameElementContainer>
{
public:
    static constexpr unsigned INITIAL_CAPACITY = 2048;

    struct Item
    {
        GameElement* element;
        // Squared distance from the sort reference point (transparent items).
        float distance;
    };

    GameElementContainer();
    ~GameElementContainer() override;

    // Appends; duplicates are not detected. Marks the order stale.
    void Add(GameElement* element);
    // Removes the first item of the element and marks the order stale; null
    // and unregistered elements are ignored. Tells the deletion listeners.
    void Delete(GameElement* element);
    // Sorts into render order when the order is stale.
    void Cleanup();
    // Debug bookkeeping of which element classes a level uses; kept in
    // debug builds of the tools only, nothing to do in the game.
    void CheckUsedGameElements() {}
    void CleanUsedGameElements() {}

    void Update(float deltaTime);
    void RenderOpaque();
    void RenderTransparent();

    // The first element in the current order whose name equals name exactly.
    GameElement* Find(const char* name) const;
    // The current array. While a pass runs an entry may be null (an element
    // deleted during the pass).
    unsigned GetGameElementsCount() const { return static_cast<unsigned>(gameElements.size()); }
    GameElement* GetGameElement(unsigned index) const { return gameElements[index].element; }
    unsigned GetNumOpaque() const { return numOpaque; }

    // OnEvent on every element in array order, whatever its status.
    void SendEventToAllGameElements(GameEvent event);
    void DetermineSectorIds();

    // The transparent items sorted far to near within each priority.
    void SortTransparentItems(const Vector3& reference);

    // Render order: true when a goes before b.
    static bool GreaterGameElement(const Item& a, const Item& b);
    // True when a is farther than b.
    static bool DistanceSort(const Item& a, const Item& b);

    void AddDeletionListener(GameElementDeletionListener* listener);
    void RemoveDeletionListener(GameElementDeletionListener* listener);

    // The reference point of the last transparent sort.
    static Vector3 sortRefPos;

private:
    // Marks a walk over the items; holes left by deletions are closed when the
    // outermost walk ends.
    class PassScope
    {
    public:
        explicit PassScope(GameElementContainer& container_) : container(container_)
        {
            ++container.passDepth;
        }
        ~PassScope();
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        GameElementContainer& container;
    };

    void RenderRange(unsigned begin, unsigned end, const Frustum& frustum);
    // Culling before drawing: an element culled by this frame's update stays
    // culled and is not tested again.
    static void DoCulling(GameElement* element, const Frustum& frustum);
    static Sphere GetWorldSphere(const GameElement* element);
    static bool IsOutside(const GameElement* element, const Frustum& frustum);
    static void SetCulled(GameElement* element, bool culled);
    void CloseHoles();
    void NotifyDeletion(GameElement* element);

    std::vector<Item> gameElements;
    unsigned numOpaque = 0;
    bool dirty = false;
    // Walks in progress, and whether a deletion left a hole in them.
    int passDepth = 0;
    bool hasHoles = false;
    GameElementDeletionListener* firstListener = nullptr;
};
