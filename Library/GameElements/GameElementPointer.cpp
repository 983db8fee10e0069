/*
 * Refers to elements by name until they are needed and by pointer afterwards. Assigning a name or
 * reading settings empties the pointer list and stores names; ResolveGameElements looks these up
 * in the container, fills the list and then frees the names or sets them aside. Each change of the
 * list has to be followed by UpdateListening, which keeps the object among the container's
 * deletion listeners exactly while it holds a non-null pointer. That is how a deleted element
 * becomes a null entry instead of a dangling pointer.
 */
#include "Library/GameElements/GameElementPointer.h"

#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/Serializer.h"
#include "Library/Main/SerializerUtil.h"

#include <algorithm>
#include <cstdio>

GameElementPointer::GameElementPointer(const GameElementPointer& other)
    : Object(other), GameElementDeletionListener(), gameElements(other.gameElements)
{
    // Each object frees its own names, so the vector is duplicated; sharing the pointer would free
    // it twice.
    if (other.unresolvedGameElements != nullptr)
        unresolvedGameElements = new std::vector<String>(*other.unresolvedGameElements);
    // The listener base starts out not listening, even when the source listens, so the copy has to
    // join for itself.
    UpdateListening();
}

GameElementPointer::GameElementPointer(GameElement* element)
{
    if (element != nullptr)
        gameElements.push_back(element);
    UpdateListening();
}

GameElementPointer::~GameElementPointer()
{
    FreeNames();
    delete oneTimeInitNames;
    StopListening();
}

void GameElementPointer::UpdateListening() const
{
    // The resolved elements are a cache changed through const; so is listening.
    auto* self = const_cast<GameElementPointer*>(this);
    const bool holdsElements = std::any_of(gameElements.begin(), gameElements.end(),
                                           [](const GameElement* e) { return e != nullptr; });
    if (holdsElements)
        self->StartListening();
    else
        self->StopListening();
}

void GameElementPointer::OnGameElementDeleted(GameElement* element)
{
    // The entry becomes null rather than going away, so that the other
    // entries keep their indices (as the writer keeps them).
    std::replace(gameElements.begin(), gameElements.end(), element, static_cast<GameElement*>(nullptr));
    // When the last pointer has gone, this leaves the container's listener list from inside the
    // deletion callback.
    UpdateListening();
}

void GameElementPointer::FreeNames() const
{
    delete unresolvedGameElements;
    unresolvedGameElements = nullptr;
}

GameElementPointer& GameElementPointer::operator=(const GameElementPointer& other)
{
    // Without this test, FreeNames would delete the very names that are copied below.
    if (this == &other)
        return *this;
    FreeNames();
    namesReadInOneTimeInit = false;
    SetName(other.GetName());
    gameElements = other.gameElements;
    if (other.unresolvedGameElements != nullptr)
        unresolvedGameElements = new std::vector<String>(*other.unresolvedGameElements);
    UpdateListening();
    return *this;
}

GameElementPointer& GameElementPointer::operator=(const String& name)
{
    SetName(nullptr);
    gameElements.clear();
    UpdateListening();
    FreeNames();
    namesReadInOneTimeInit = false;
    unresolvedGameElements = new std::vector<String>();
    unresolvedGameElements->push_back(name);
    return *this;
}

void GameElementPointer::ResolveGameElements() const
{
    // No pending names means the list is already current, so repeated calls cost little and keep
    // entries that deletion has set to null.
    if (unresolvedGameElements == nullptr)
        return;
    // Names that are not found get no entry, so later ones move up: if the second of three is
    // missing, the third ends up at index 1. The names are given up afterwards, so a failed lookup
    // is not tried again.
    gameElements.clear();
    const GameElementContainer& container = GameElementContainer::Instance();
    for (const String& name : *unresolvedGameElements)
    {
        GameElement* element = container.Find(name.c_str());
        if (element != nullptr)
            gameElements.push_back(element);
        else
            Message("Failed to resolve game element '%s'\n", name.c_str());
    }
    // Names read during one-time initialisation lie in the heaps' frozen
    // part, which a free after it would open again: they are kept.
    if (namesReadInOneTimeInit && oneTimeInitNames == nullptr)
    {
        // There is room for one kept set, which the destructor deletes; FreeNames does not touch
        // it.
        oneTimeInitNames = unresolvedGameElements;
        unresolvedGameElements = nullptr;
    }
    else
        FreeNames();
    UpdateListening();
}

void GameElementPointer::Serialize(Serializer* serializer, const char* name)
{
    char key[32];
    serializer->Section("GameElementPointer", name);
    if (serializer->IsWriting())
    {
        // Pending names are looked up first because only resolved elements are written.
        ResolveGameElements();
        int count = static_cast<int>(gameElements.size());
        serializer->Update("GameElementsCount", &count);
        // The count includes null entries. If the second of three elements was deleted, the count
        // is 3 and only Element0 and Element2 are written.
        for (int i = 0; i < count; ++i)
        {
            GameElement* element = gameElements[static_cast<size_t>(i)];
            if (element == nullptr)
                continue; // no key, so the other indices keep their places
            std::snprintf(key, sizeof(key), "Element%d", i);
            String elementName(element->GetName());
            serializer->Update(key, elementName);
        }
    }
    else
    {
        FreeNames();
        gameElements.clear();
        UpdateListening();
        int count = 0;
        serializer->Update("GameElementsCount", &count);
        if (count < 0 || count > MAX_NAMES)
        {
            String reader;
            reader.Format("GameElementPointer '%s'", name != nullptr ? name : "");
            ReportInvalidCount(serializer, reader.c_str(), "GameElementsCount", count, "it names no element");
            // Zero keeps a corrupt count from driving the reserve and the loop below.
            count = 0;
        }
        // Recorded now because the names are allocated just below, while ResolveGameElements may
        // run much later and must know when that was.
        namesReadInOneTimeInit = String::isInOTI.load(std::memory_order_relaxed);
        if (count != 0)
        {
            // Only the names are stored, so the elements they refer to may be created after this
            // read. With a count of 0 the vector stays null and nothing is left to resolve.
            unresolvedGameElements = new std::vector<String>();
            unresolvedGameElements->reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
            {
                std::snprintf(key, sizeof(key), "Element%d", i);
                String elementName;
                serializer->Update(key, elementName);
                unresolvedGameElements->push_back(elementName);
            }
        }
    }
    serializer->SectionEnd();
}

void GameElementPointer::SerializeSaveData(Serializer* serializer, const char* name)
{
    // Saved games use the same form as settings, names rather than pointers, so a loaded reference
    // also waits for ResolveGameElements.
    Serialize(serializer, name);
}
