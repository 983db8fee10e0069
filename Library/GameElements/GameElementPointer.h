#pragma once
// How an element's settings refer to other elements: a list of element names
// in the data, turned into element pointers on first use (the named elements
// may be created after the one that names them). A pointer that holds
// resolved elements listens for their deletion and drops a deleted one.

#include "Library/Base/Object.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/Util/String.h"

#include <vector>

class GameElement;
class Serializer;

class GameElementPointer : public Object, public GameElementDeletionListener
{
public:
    // A pointer read with more names than this is taken as corrupt data.
    static constexpr int MAX_NAMES = 4096;

    GameElementPointer() = default;
    // Refers to that one element, resolved; null refers to none.
    explicit GameElementPointer(GameElement* element);
    GameElementPointer(const GameElementPointer& other);
    ~GameElementPointer() override;
    GameElementPointer& operator=(const GameElementPointer& other);
    // Makes name the only pending name.
    GameElementPointer& operator=(const String& name);

    // Looks the pending names up in the element container, in order; a name
    // without an element is reported and skipped. Nothing without pending
    // names.
    void ResolveGameElements() const;

    // The deleted element's entries become null (the others keep their indices).
    void OnGameElementDeleted(GameElement* element) override;

    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // The pending names (null when everything is resolved).
    const std::vector<String>* GetUnresolvedNames() const { return unresolvedGameElements; }
    int GetCount() const { return static_cast<int>(gameElements.size()); }
    // Null for an element deleted since it was resolved.
    GameElement* GetGameElement(int index) const { return gameElements[static_cast<size_t>(index)]; }

private:
    void FreeNames() const;
    // Listens for deletions exactly while resolved elements are held.
    void UpdateListening() const;

    // Caches that change through a const pointer.
    mutable std::vector<String>* unresolvedGameElements = nullptr;
    // Resolved names read during one-time initialisation, kept for the
    // pointer's life.
    mutable std::vector<String>* oneTimeInitNames = nullptr;
    bool namesReadInOneTimeInit = false;
    mutable std::vector<GameElement*> gameElements;
};
