/*
 * Holds one typed script value, either a number, a string or a reference to game elements, and
 * turns references into element pointers when they are needed. The type decides which member of
 * the value is in use and whether it owns heap memory, so the old value must be freed while its
 * type still stands. References read from data begin as names, and the first query that needs
 * elements replaces them with pointers. While a parameter holds such pointers it listens for
 * deletions, and UpdateListening brings that into line after a change.
 */
#include "Library/GameElements/ScriptParameter.h"

#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/Serializer.h"
#include "Library/Main/SerializerUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Constant-initialised: the game sets them from a static initialiser.
ScriptParameter::ElementQuery g_player = nullptr;
ScriptParameter::ElementQuery g_running = nullptr;

// With no query set there is no player, and parameters that refer to it select nothing.
GameElement* PlayerElement()
{
    return g_player ? g_player() : nullptr;
}

GameElement* RunningElement()
{
    return g_running ? g_running() : nullptr;
}
} // namespace

void ScriptParameter::SetElementQueries(ElementQuery player, ElementQuery running)
{
    g_player = player;
    g_running = running;
}

// The listener base starts fresh instead of being copied, since listening belongs to the
// individual object; CopyValue starts it for this one if the copied value holds elements.
ScriptParameter::ScriptParameter(const ScriptParameter& other) : Object(other), GameElementDeletionListener()
{
    CopyValue(other);
}

ScriptParameter& ScriptParameter::operator=(const ScriptParameter& other)
{
    // Without this test, FreeValue would delete the very value that CopyValue is about to read.
    if (this == &other)
        return *this;
    Object::operator=(other);
    FreeValue();
    CopyValue(other);
    return *this;
}

// Listening must end before the object goes, or a later element deletion would be reported to a
// destroyed parameter.
ScriptParameter::~ScriptParameter()
{
    FreeValue();
    StopListening();
}

// For these five types value.string points to a String on the heap that the parameter owns.
// Freeing, copying and storing depend on this test, so a new string type has to be added here.
bool ScriptParameter::HasStringValue(Type t)
{
    return t == TYPE_STRING || t == TYPE_PROPERTYNAME || t == TYPE_GROUP || t == TYPE_GAMEELEMENTCLASS ||
           t == TYPE_DYNAMICENUMERATION;
}

// The unresolved types are not listed, so a caller has to pass the plain element type to get true.
bool ScriptParameter::IsElementKind(int kind)
{
    switch (kind)
    {
    case TYPE_GAMEELEMENT:
    case TYPE_MULTIPLEGAMEELEMENTS:
    case TYPE_THISGAMEELEMENT:
    case TYPE_GROUP:
    case TYPE_GAMEELEMENTCLASS:
    case TYPE_PLAYERGAMEELEMENT:
        return true;
    default:
        return false;
    }
}

// Deletes by the current type, so it has to run before type is changed: with the type already set
// to TYPE_INT, an old string would not be deleted. The type itself is left standing, and the
// caller sets the new one.
void ScriptParameter::FreeValue()
{
    if (HasStringValue(type))
        delete value.string;
    else if (type == TYPE_MULTIPLEGAMEELEMENTS)
        delete value.gameElements;
    else if (type == TYPE_UNRESOLVED_GAMEELEMENT || type == TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS)
        delete value.unresolvedGameElements;
    value.gameElement = nullptr;
    UpdateListening();
}

// Expects the previous value to be freed already. Strings and vectors are duplicated so that both
// parameters can delete their own; the elements inside a vector stay shared, as they are not
// owned.
void ScriptParameter::CopyValue(const ScriptParameter& other)
{
    type = other.type;
    if (HasStringValue(type))
        value.string = other.value.string != nullptr ? new String(*other.value.string) : nullptr;
    else if (type == TYPE_MULTIPLEGAMEELEMENTS)
        value.gameElements = other.value.gameElements != nullptr
                                 ? new std::vector<GameElement*>(*other.value.gameElements)
                                 : nullptr;
    else if (type == TYPE_UNRESOLVED_GAMEELEMENT || type == TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS)
        value.unresolvedGameElements = other.value.unresolvedGameElements != nullptr
                                           ? new std::vector<String>(*other.value.unresolvedGameElements)
                                           : nullptr;
    else
        value = other.value;
    UpdateListening();
}

void ScriptParameter::UpdateListening()
{
    // Names, groups, classes and the player or running element hold no element pointers, so a
    // deletion cannot leave them with a stale one.
    const bool holdsElements =
        (type == TYPE_GAMEELEMENT && value.gameElement != nullptr) ||
        (type == TYPE_MULTIPLEGAMEELEMENTS && value.gameElements != nullptr && !value.gameElements->empty());
    if (holdsElements)
        StartListening();
    else
        StopListening();
}

const char* ScriptParameter::GetString() const
{
    if (!HasStringValue(type) || value.string == nullptr)
        return "";
    return value.string->c_str();
}

// Gives null for a list, even one with a single element, and for the player or running element
// too; GetAllGameElements covers those.
GameElement* ScriptParameter::GetGameElement() const
{
    ResolveGameElements();
    return type == TYPE_GAMEELEMENT ? value.gameElement : nullptr;
}

// A type other than TYPE_ENUMERATION becomes TYPE_INT, so SetInt(5, TYPE_STRING) stores the
// integer 5.
void ScriptParameter::SetInt(int integer, Type intType)
{
    FreeValue();
    type = intType == TYPE_ENUMERATION ? TYPE_ENUMERATION : TYPE_INT;
    value.integer = integer;
}

void ScriptParameter::SetBool(bool boolean)
{
    FreeValue();
    type = TYPE_BOOL;
    // True is stored as -1, the same form Serialize produces on reading, so set and loaded values
    // compare equal as integers.
    value.integer = boolean ? -1 : 0;
}

void ScriptParameter::SetFloat(float real)
{
    FreeValue();
    type = TYPE_FLOAT;
    value.real = real;
}

// A type that holds no string becomes TYPE_STRING. The text must not come from this parameter's
// own GetString, because the old string is deleted before the new one is made.
void ScriptParameter::SetString(const char* text, Type stringType)
{
    FreeValue();
    type = HasStringValue(stringType) ? stringType : TYPE_STRING;
    value.string = new String(text);
}

void ScriptParameter::SetGameElement(GameElement* element)
{
    FreeValue();
    type = TYPE_GAMEELEMENT;
    value.gameElement = element;
    UpdateListening();
}

void ScriptParameter::SetGameElements(const std::vector<GameElement*>& elements)
{
    FreeValue();
    type = TYPE_MULTIPLEGAMEELEMENTS;
    // An empty list is kept as null, the same state that OnGameElementDeleted leaves after the
    // last element has gone.
    value.gameElements = elements.empty() ? nullptr : new std::vector<GameElement*>(elements);
    UpdateListening();
}

// Needs no UpdateListening at the end: FreeValue has already stopped listening, and names hold no
// element pointers.
void ScriptParameter::SetUnresolvedNames(const std::vector<String>& names, bool multiple)
{
    FreeValue();
    type = multiple ? TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS : TYPE_UNRESOLVED_GAMEELEMENT;
    value.unresolvedGameElements = names.empty() ? nullptr : new std::vector<String>(names);
}

// Accepts the two types that need no value; others become TYPE_NOTUSED, so a parameter cannot get
// a type whose value was not set.
void ScriptParameter::SetType(Type valueLessType)
{
    FreeValue();
    type = valueLessType == TYPE_THISGAMEELEMENT || valueLessType == TYPE_PLAYERGAMEELEMENT ? valueLessType
                                                                                            : TYPE_NOTUSED;
}

// Does not convert the text: whatever value was held is freed and the result is the integer 0.
void ScriptParameter::SwitchStringToInt()
{
    FreeValue();
    type = TYPE_INT;
    value.integer = 0;
}

// Works once per set of names, because the type changes to the resolved one and the names are
// deleted. An element created afterwards is not found by a later call, so the named elements must
// exist before the first query.
void ScriptParameter::ResolveGameElements() const
{
    if (type != TYPE_UNRESOLVED_GAMEELEMENT && type != TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS)
        return;
    std::vector<String>* names = value.unresolvedGameElements;
    const GameElementContainer& container = GameElementContainer::Instance();
    if (type == TYPE_UNRESOLVED_GAMEELEMENT)
    {
        // Only the first name counts.
        value.gameElement =
            names != nullptr && !names->empty() ? container.Find((*names)[0].c_str()) : nullptr;
        type = TYPE_GAMEELEMENT;
    }
    else
    {
        // The vector is created at the first element found, so names that all fail leave null.
        // With "A", "B" and "C" named and "B" absent, the result holds A and C in that order.
        std::vector<GameElement*>* elements = nullptr;
        if (names != nullptr)
        {
            for (const String& elementName : *names)
            {
                GameElement* element = container.Find(elementName.c_str());
                if (element == nullptr)
                    continue;
                if (elements == nullptr)
                    elements = new std::vector<GameElement*>();
                elements->push_back(element);
            }
        }
        value.gameElements = elements;
        type = TYPE_MULTIPLEGAMEELEMENTS;
    }
    // The pointer was taken at the start because the value now refers to elements.
    delete names;
    // The resolved pointers are a cache of this parameter, changed through const.
    const_cast<ScriptParameter*>(this)->UpdateListening();
}

bool ScriptParameter::IsInGroup(GameElement* element, const char* group)
{
    if (element == nullptr)
        return false;
    const Cast* cast = CastManager::Instance().FindCastFromObject(element);
    if (cast == nullptr)
        return false;
    // A group is a prefix of the cast name, a bar and the element name. "Bat1" in the cast
    // "Enemies" gives "Enemies|Bat1", so both "Enemies|" and "Enemies|Bat" select it, while "Bat"
    // does not.
    String fullName(cast->GetName());
    fullName += "|";
    fullName += element->GetName() != nullptr ? element->GetName() : "";
    return fullName.StartsWith(group != nullptr ? group : "");
}

// Returns its own list, which the caller may change freely, though the elements in it are not
// owned. An element deleted later is not removed from that copy.
std::vector<GameElement*> ScriptParameter::GetAllGameElements() const
{
    ResolveGameElements();
    std::vector<GameElement*> result;
    switch (type)
    {
    case TYPE_GROUP:
    case TYPE_GAMEELEMENTCLASS:
    {
        const GameElementContainer& container = GameElementContainer::Instance();
        const GenericFactory<GameElement>* factory = GenericFactory<GameElement>::Instance();
        // Groups and classes are looked up anew on each call by walking the whole container, so
        // the result follows elements that come and go, at a cost that grows with their number.
        for (unsigned i = 0; i < container.GetGameElementsCount(); ++i)
        {
            GameElement* element = container.GetGameElement(i);
            if (element == nullptr)
                continue;
            const bool selected = type == TYPE_GROUP ? IsInGroup(element, GetString())
                                                     : factory->TypeEquals(GetString(), element);
            if (selected)
                result.push_back(element);
        }
        break;
    }
    case TYPE_GAMEELEMENT:
        if (value.gameElement != nullptr)
            result.push_back(value.gameElement);
        break;
    case TYPE_MULTIPLEGAMEELEMENTS:
        if (value.gameElements != nullptr)
            result = *value.gameElements;
        break;
    case TYPE_PLAYERGAMEELEMENT:
        if (GameElement* player = PlayerElement())
            result.push_back(player);
        break;
    // The running element comes from the query set by the game, whereas DoesMatchGameElement
    // compares with the one its caller passes in.
    case TYPE_THISGAMEELEMENT:
        if (GameElement* running = RunningElement())
            result.push_back(running);
        break;
    default:
        break;
    }
    return result;
}

// Tests one candidate without building the full list, so groups and classes need no walk through
// the container.
bool ScriptParameter::DoesMatchGameElement(GameElement* candidate, GameElement* executing) const
{
    ResolveGameElements();
    switch (type)
    {
    case TYPE_THISGAMEELEMENT:
        return candidate == executing;
    case TYPE_PLAYERGAMEELEMENT:
        // The null test keeps a null candidate from matching when there is no player.
        return candidate != nullptr && candidate == PlayerElement();
    case TYPE_GAMEELEMENT:
        return candidate == value.gameElement;
    case TYPE_MULTIPLEGAMEELEMENTS:
        return value.gameElements != nullptr &&
               std::find(value.gameElements->begin(), value.gameElements->end(), candidate) !=
                   value.gameElements->end();
    case TYPE_GROUP:
        return IsInGroup(candidate, GetString());
    case TYPE_GAMEELEMENTCLASS:
        return candidate != nullptr &&
               GenericFactory<GameElement>::Instance()->TypeEquals(GetString(), candidate);
    default:
        return false;
    }
}

void ScriptParameter::OnGameElementDeleted(GameElement* element)
{
    if (type == TYPE_GAMEELEMENT && value.gameElement == element)
    {
        value.gameElement = nullptr;
    }
    else if (type == TYPE_MULTIPLEGAMEELEMENTS && value.gameElements != nullptr)
    {
        std::vector<GameElement*>& elements = *value.gameElements;
        // Removes repeated entries of the element as well, and those behind it move up, so
        // positions in the list are not stable across deletions.
        elements.erase(std::remove(elements.begin(), elements.end(), element), elements.end());
        if (elements.empty())
        {
            delete value.gameElements;
            value.gameElements = nullptr;
        }
    }
    // With the last element gone the value is null, and this call ends the listening.
    UpdateListening();
}

void ScriptParameter::WriteElementNames(Serializer* serializer)
{
    std::vector<String> names;
    // Names still pending are written as they stand, without a lookup, so saving early does not
    // lose those whose elements do not exist yet. Resolved references are written with the
    // elements' current names.
    if (type == TYPE_UNRESOLVED_GAMEELEMENT || type == TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS)
    {
        if (value.unresolvedGameElements != nullptr)
            names = *value.unresolvedGameElements;
    }
    else
    {
        for (GameElement* element : GetAllGameElements())
            names.push_back(String(element->GetName()));
    }
    // The count goes first because the reader needs it to know how many keys follow: two names
    // give a count of 2, then Element0 and Element1.
    int count = static_cast<int>(names.size());
    serializer->Update("GameElementsCount", &count);
    char key[32];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof(key), "Element%d", i);
        serializer->Update(key, names[static_cast<size_t>(i)]);
    }
}

// Expects Serialize to have just set the plain element type; it is switched to the unresolved one
// so that the lookup waits for the first query.
void ScriptParameter::ReadElementNames(Serializer* serializer, const char* name)
{
    const bool multiple = type == TYPE_MULTIPLEGAMEELEMENTS;
    type = multiple ? TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS : TYPE_UNRESOLVED_GAMEELEMENT;
    // Cleared before the count is checked, so the early returns below leave a valid reference that
    // names nothing.
    value.unresolvedGameElements = nullptr;
    int count = 0;
    serializer->Update("GameElementsCount", &count);
    // The count comes from data, so it is checked before it sizes the vector and drives the loop.
    if (count < 0 || count > MAX_NAMES)
    {
        String reader;
        reader.Format("ScriptParameter '%s'", name != nullptr ? name : "");
        ReportInvalidCount(serializer, reader.c_str(), "GameElementsCount", count, "it names no element");
        return;
    }
    if (count == 0)
        return;
    auto* names = new std::vector<String>();
    names->reserve(static_cast<size_t>(count));
    char key[32];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof(key), "Element%d", i);
        String elementName;
        serializer->Update(key, elementName);
        names->push_back(elementName);
    }
    value.unresolvedGameElements = names;
}

void ScriptParameter::Serialize(Serializer* serializer, const char* name)
{
    const bool writing = serializer->IsWriting();
    // The old value has to go while its type is still known, since reading replaces the type
    // further down.
    if (!writing)
        FreeValue();

    serializer->Section("ScriptParameter", name);

    // The unresolved types are stored as their element types.
    int typeNumber = static_cast<int>(type) & ~(writing ? TYPE_UNRESOLVED_BIT : 0);
    serializer->Update("Type", &typeNumber);

    // Numbers travel through one integer. A float is carried as its bit pattern, not rounded: 1.0
    // is stored as 1065353216, and reading copies the same bits back.
    int raw = 0;
    String text;
    if (writing)
    {
        if (type == TYPE_INT || type == TYPE_ENUMERATION || type == TYPE_BOOL)
            raw = value.integer;
        else if (type == TYPE_FLOAT)
            std::memcpy(&raw, &value.real, sizeof(raw));
        if (HasStringValue(type))
            text = GetString();
    }
    // Both keys are present whatever the type, with 0 and an empty text where they do not apply,
    // so the layout up to here does not depend on the type.
    serializer->Update("Value", &raw);
    serializer->Update("String", text);

    if (!writing)
    {
        // The type comes from outside data: an unresolved type (whose value is
        // a name list) is read as its element type, an unknown one as unused.
        if (typeNumber == TYPE_UNRESOLVED_GAMEELEMENT || typeNumber == TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS)
            typeNumber &= ~TYPE_UNRESOLVED_BIT;
        // Checked before the cast, because the type later decides which pointer is deleted, and an
        // unknown number would match no known value.
        if (typeNumber < TYPE_NOTUSED || typeNumber > TYPE_DYNAMICENUMERATION)
        {
            Warning("ScriptParameter '%s': unknown type %d\n", name != nullptr ? name : "", typeNumber);
            typeNumber = TYPE_NOTUSED;
        }
        type = static_cast<Type>(typeNumber);
        // Rebuilds the member that belongs to the type. For a bool, a stored 1 becomes -1, while
        // 256 becomes 0 because its lowest byte is 0. The two element types get no value here;
        // ReadElementNames sets it next.
        if (type == TYPE_FLOAT)
            std::memcpy(&value.real, &raw, sizeof(raw));
        else if (type == TYPE_BOOL)
            value.integer = (raw & 0xFF) != 0 ? -1 : 0; // the lowest byte decides
        else if (HasStringValue(type))
            value.string = new String(text);
        else if (type != TYPE_GAMEELEMENT && type != TYPE_MULTIPLEGAMEELEMENTS)
            value.integer = raw;
    }

    // The unresolved types matter for writing, where the parameter keeps its own type although the
    // plain one was stored; on reading they have already been reduced to the element types.
    if (type == TYPE_GAMEELEMENT || type == TYPE_MULTIPLEGAMEELEMENTS ||
        type == TYPE_UNRESOLVED_GAMEELEMENT || type == TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS)
    {
        if (writing)
            WriteElementNames(serializer);
        else
            ReadElementNames(serializer, name);
    }

    serializer->SectionEnd();
}
