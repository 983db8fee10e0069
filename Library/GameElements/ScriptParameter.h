#pragma once
// The typed value of the scripting system: the settings of script commands
// and conditions and the payload of every game event. A parameter holds a
// number, a boolean, a string, or a reference to game elements (by name, by a
// list of names, by group, by class, the player, or the element whose script
// runs). Element names read from a file are looked up on first use.
//
// A parameter that holds element pointers listens for the deletion of
// elements and drops a deleted one, so that no pointer is left dangling.

#include "Library/Base/Object.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/Util/String.h"

#include <vector>

class GameElement;
class Serializer;

class ScriptParameter : public Object, public GameElementDeletionListener
{
public:
    enum Type
    {
        TYPE_NOTUSED = 0,
        TYPE_INT = 1,
        TYPE_BOOL = 2,
        TYPE_FLOAT = 3,
        TYPE_STRING = 4,
        TYPE_PROPERTYNAME = 5,
        TYPE_GAMEELEMENT = 6,
        TYPE_MULTIPLEGAMEELEMENTS = 7,
        TYPE_THISGAMEELEMENT = 8,
        TYPE_GROUP = 9,
        TYPE_GAMEELEMENTCLASS = 10,
        TYPE_PLAYERGAMEELEMENT = 11,
        TYPE_ENUMERATION = 12,
        TYPE_DYNAMICENUMERATION = 13,
        // The element types with this bit: names not yet looked up.
        TYPE_UNRESOLVED_BIT = 0x40,
        TYPE_UNRESOLVED_GAMEELEMENT = TYPE_GAMEELEMENT | TYPE_UNRESOLVED_BIT,
        TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS = TYPE_MULTIPLEGAMEELEMENTS | TYPE_UNRESOLVED_BIT,
    };

    // A parameter read with more element names than this is taken as corrupt.
    static constexpr int MAX_NAMES = 4096;

    // The player and the element whose script runs are the game's to tell;
    // it sets both at start-up (unset, they denote no element).
    using ElementQuery = GameElement* (*)();
    static void SetElementQueries(ElementQuery player, ElementQuery running);

    ScriptParameter() = default;
    ScriptParameter(const ScriptParameter& other);
    ScriptParameter& operator=(const ScriptParameter& other);
    ~ScriptParameter() override;

    const char* GetClassName() const override { return "ScriptParameter"; }
    // Reads the parameter; writing produces the same keys in the same order.
    void Serialize(Serializer* serializer, const char* name) override;

    // Turns an unresolved type into its resolved type; once, the names are
    // then discarded.
    void ResolveGameElements() const;
    // The elements the parameter denotes.
    std::vector<GameElement*> GetAllGameElements() const;
    // Whether the candidate is one of them; executing stands for
    // TYPE_THISGAMEELEMENT.
    bool DoesMatchGameElement(GameElement* candidate, GameElement* executing) const;
    // Frees a string and makes the parameter TYPE_INT 0.
    void SwitchStringToInt();
    // Drops the element from the resolved pointers.
    void OnGameElementDeleted(GameElement* element) override;
    // Editor texts.
    String GetAsString() const { return String(); }
    String Validate(const String&) const { return String(); }

    Type GetType() const { return type; }
    int GetInt() const { return value.integer; }
    bool GetBool() const { return value.integer != 0; }
    float GetFloat() const { return value.real; }
    // The text of a string type, "" for other types.
    const char* GetString() const;
    // TYPE_GAMEELEMENT after resolving; null for other types.
    GameElement* GetGameElement() const;

    void SetInt(int integer, Type intType = TYPE_INT);
    void SetBool(bool boolean);
    void SetFloat(float real);
    // For TYPE_STRING, TYPE_PROPERTYNAME, TYPE_GROUP, TYPE_GAMEELEMENTCLASS
    // and TYPE_DYNAMICENUMERATION.
    void SetString(const char* text, Type stringType = TYPE_STRING);
    void SetGameElement(GameElement* element);
    void SetGameElements(const std::vector<GameElement*>& elements);
    // An element reference by names (unresolved, as read from a file).
    void SetUnresolvedNames(const std::vector<String>& names, bool multiple);
    // TYPE_THISGAMEELEMENT, TYPE_PLAYERGAMEELEMENT or TYPE_NOTUSED.
    void SetType(Type valueLessType);

    // Whether the element belongs to the group: the name of the cast that
    // holds it, "|" and its own name begin with the group text.
    static bool IsInGroup(GameElement* element, const char* group);
    // Whether a parameter of this kind names game elements (resolved or not yet).
    static bool IsElementKind(int kind);

private:
    void FreeValue();
    void CopyValue(const ScriptParameter& other);
    static bool HasStringValue(Type type);
    // Listens for deletions exactly while element pointers are held.
    void UpdateListening();
    void WriteElementNames(Serializer* serializer);
    void ReadElementNames(Serializer* serializer, const char* name);

    union Value
    {
        int integer;
        float real;
        String* string;
        GameElement* gameElement;
        std::vector<GameElement*>* gameElements;
        std::vector<String>* unresolvedGameElements;
    };

    // Caches that change through a const parameter (resolution).
    mutable Type type = TYPE_NOTUSED;
    mutable Value value{.gameElement = nullptr};
};
