/*
 * Fills cast members from the attributes of a binary XML tree. ParseFile and ParseDocument both
 * have the tree checked, then ParseChecked walks it with ParseNodeAt, which builds an object's
 * full name from its ancestors, finds or creates the member and calls its Serialize. During that
 * call the element lies on top of nodeStack, where Attribute looks up each key for the Update
 * overloads. A missing attribute leaves the value alone, so the order of keys does not matter. The
 * visit budget is shared by the whole walk and ends it when a tree is larger than its bytes allow.
 */
#include "Library/Main/BinaryXmlSerializer.h"

#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/FloatTuple.h"
#include "Library/Util/Half.h"

#include <cstdlib>
#include <cstring>

// Without a cast ParseNodeAt returns at once, and with isWriting set Attribute answers null, so
// the attribute-based Update overloads change nothing.
BinaryXmlSerializer::BinaryXmlSerializer(bool isWriting_) : isWriting(isWriting_) {}

BinaryXmlSerializer::BinaryXmlSerializer(Cast* cast_, CreateDelegate* callback_)
    : isWriting(false), cast(cast_), callback(callback_)
{
}

bool BinaryXmlSerializer::ParseFile(const char* fileName, Cast* cast, CreateDelegate* callback)
{
    BinaryXml document; // its buffer comes from the temporary heap
    if (!ReadFile(fileName, document))
        return false;
    // ReadFile has already checked the tree, so this goes straight to ParseChecked and avoids the
    // second check that ParseDocument would make.
    ParseChecked(document, fileName, cast, callback);
    return true;
}

namespace
{
// A damaged tree is refused whole rather than read as part of itself.
bool BinaryXmlSerializerCheck(const BinaryXml& document, const char* sourceName)
{
    String fault;
    if (document.Check(fault))
        return true;
    Error("BinaryXmlSerializer: '%s' is corrupt: %s; nothing is read\n", sourceName, fault.c_str());
    return false;
}
} // namespace

bool BinaryXmlSerializer::ReadFile(const char* fileName, BinaryXml& document)
{
    FileSystem& fileSystem = FileSystem::Instance();
    File* file = fileSystem.OpenRead(fileName, FileSystem::OPEN_DIRECT);
    if (file == nullptr)
    {
        Warning("Failed to load settings from '%s'!\n", fileName);
        return false;
    }
    const bool read = document.Read(file);
    // Closed before the result is looked at, so a failed read does not leave the file open.
    fileSystem.Close(file);
    if (!read)
    {
        Error("BinaryXmlSerializer: '%s' could not be read\n", fileName);
        return false;
    }
    return BinaryXmlSerializerCheck(document, fileName);
}

bool BinaryXmlSerializer::ParseDocument(const BinaryXml& document, const char* sourceName, Cast* cast,
                                        CreateDelegate* callback)
{
    if (!BinaryXmlSerializerCheck(document, sourceName))
        return false;
    ParseChecked(document, sourceName, cast, callback);
    return true;
}

void BinaryXmlSerializer::ParseChecked(const BinaryXml& document, const char* sourceName, Cast* cast,
                                       CreateDelegate* callback)
{
    const BinaryXmlNode root = document.GetRoot();
    BinaryXmlSerializer serializer(cast, callback);
    serializer.sourceName = sourceName;
    // Each node takes at least one header, so a sound tree cannot hold more nodes than this. With
    // 12-byte headers, 1200 bytes allow 100 visits.
    serializer.visitBudget = document.GetLength() / BinaryXmlNode::HEADER_SIZE;
    // Only the first four letters count: "root" and "rootNode" are containers, "Root" is not. A
    // container is no cast member; its attributes are not read and its name does not prefix its
    // children.
    if (std::strncmp(root.GetNodeName(), "root", 4) == 0)
    {
        const int count = root.GetNumChildren();
        BinaryXmlNode child = root.GetChild(0);
        // The count limits the walk even if the sibling links form a ring, and IsValid ends it if
        // they stop early.
        for (int i = 0; i < count && child.IsValid(); ++i)
        {
            serializer.ParseNodeAt(child, String(), 1);
            child = child.GetNextSibling();
        }
    }
    else
    {
        // Any other top element is itself a cast member, so it starts at depth 0 with no prefix.
        serializer.ParseNodeAt(root, String(), 0);
    }
}

void BinaryXmlSerializer::ParseNode(const BinaryXmlNode& node, const String& namePrefix)
{
    ParseNodeAt(node, namePrefix, 0);
}

// Handles an element before its children, so a parent is created and filled before anything below
// it is looked up.
void BinaryXmlSerializer::ParseNodeAt(const BinaryXmlNode& node, const String& namePrefix, int depth)
{
    if (!node.IsValid() || cast == nullptr)
        return;
    if (visitBudget == 0 || depth >= MAX_DEPTH)
    {
        if (!reportedBudget)
            Error("BinaryXmlSerializer: '%s' is corrupt (nodes overlap or nest too deep); the rest is not "
                  "read\n",
                  sourceName);
        reportedBudget = true;
        // Setting the budget to 0 makes every later call return here too, including those from the
        // loop in ParseChecked, which does not test reportedBudget. The flag keeps it to one
        // report.
        visitBudget = 0;
        return;
    }
    --visitBudget;

    const char* className = node.GetNodeName();
    String objectName;
    const char* ownName = node.GetAttributeValue("name", "");
    // The 1 is for the "|" separator. Returning also drops the children, whose names would start
    // with this one and be longer still.
    if (std::strlen(namePrefix.c_str()) + 1 + std::strlen(ownName) >
        static_cast<size_t>(MAX_SERIALIZED_STRING))
    {
        Error("BinaryXmlSerializer: '%s': an object name is longer than %d characters; the element is not "
              "read\n",
              sourceName, MAX_SERIALIZED_STRING);
        return;
    }
    objectName = ownName;
    // A "Door" inside "Level" becomes "Level|Door", and a "Lock" inside that "Level|Door|Lock".
    // The parent's name is part of the key, so equal names under different parents stay apart.
    if (namePrefix.Length() > 0)
    {
        String full(namePrefix);
        full += "|";
        full += objectName.c_str();
        objectName = full;
    }
    const bool dynamic = node.GetAttributeValueBool("dynamic", false);

    CastMember* member = cast->FindMember(objectName.c_str(), 0);
    // An existing member wins over the dynamic flag, so an object already in the cast is updated
    // and not created a second time.
    if (member == nullptr && dynamic && callback != nullptr)
    {
        Object* created = callback->Call(cast, className, objectName.c_str());
        // Looked up by address, since the callback returns the object and not its cast entry. If
        // the cast does not hold it, its attributes are left unread.
        if (created != nullptr)
            member = cast->FindMember(created);
        else
            Error("BinaryXmlSerializer: '%s': the object '%s' of class [%s] could not be created\n",
                  sourceName, objectName.c_str(), className);
    }
    if (member != nullptr)
    {
        // Attribute sees only the top of the stack, so the element must be there for exactly as
        // long as its object serializes. It is gone again before the children push themselves.
        nodeStack.push_back(node);
        member->object->Serialize(this, objectName.c_str());
        nodeStack.pop_back();
    }

    // The children are visited even when no member was found, with this element's name still in
    // their prefix.
    const int count = node.GetNumChildren();
    BinaryXmlNode child = node.GetChild(0);
    for (int i = 0; i < count && child.IsValid() && !reportedBudget; ++i)
    {
        ParseNodeAt(child, objectName, depth + 1);
        child = child.GetNextSibling();
    }
}

// Null stands for "keep the value" in all callers. It is returned when writing, outside an
// element, for a null key and for an attribute the element lacks.
const char* BinaryXmlSerializer::Attribute(const char* name) const
{
    if (isWriting || nodeStack.empty() || name == nullptr)
        return nullptr;
    const BinaryXmlNode& node = nodeStack.back();
    const int index = node.FindAttribute(name);
    return index >= 0 ? node.GetAttributeValue(index) : nullptr;
}

template <class T> void BinaryXmlSerializer::UpdateTuple(const char* name, T& value)
{
    if (const char* text = Attribute(name))
    {
        float values[FloatTuple::MAX_COUNT];
        // The present numbers are loaded first, so entries that the parser does not set go back
        // unchanged.
        const int count = FloatTuple::Pack(value, values);
        ParseCommaFloats(name, text, values, count);
        FloatTuple::Unpack(value, values);
    }
}

void BinaryXmlSerializer::Update(const char* name, GameElementPointer& pointer)
{
    pointer.Serialize(this, name);
}

void BinaryXmlSerializer::Update(const char* name, int* value)
{
    // Text that is not a number becomes 0 here, unlike the float overloads, which keep the value.
    // "12abc" gives 12 and "1.9" gives 1.
    if (const char* text = Attribute(name))
        *value = std::atoi(text);
}

void BinaryXmlSerializer::Update(const char* name, float* value)
{
    // A text that is not a number keeps the value.
    if (const char* text = Attribute(name))
        ParseFloatsSplit(name, text, " \t", value, 1);
}

void BinaryXmlSerializer::Update(const char* name, half* value)
{
    if (const char* text = Attribute(name))
    {
        // Parsing needs a float, so the current value is converted first; if the text is rejected,
        // that same value is converted back.
        float f = value->ToFloat();
        ParseFloatsSplit(name, text, " \t", &f, 1);
        *value = half::FromFloat(f);
    }
}

void BinaryXmlSerializer::Update(const char* name, bool* value)
{
    // "True", "1" and an empty text all give false; only a missing attribute keeps the old value.
    if (const char* text = Attribute(name))
        *value = std::strncmp(text, "true", 4) == 0;
}

void BinaryXmlSerializer::Update(const char* name, String& value)
{
    const char* text = Attribute(name);
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    // An overlong text is shortened and the reading goes on, since the next attribute is found by
    // key and not by position. A text of exactly the limit is kept whole.
    if (length > static_cast<size_t>(MAX_SERIALIZED_STRING))
    {
        Warning("BinaryXmlSerializer: '%s': the value of '%s' is cut to %d characters\n", sourceName, name,
                MAX_SERIALIZED_STRING);
        value.Assign(text, text + MAX_SERIALIZED_STRING);
        return;
    }
    value = text;
}

void BinaryXmlSerializer::Update(const char* name, String* value)
{
    Update(name, *value);
}

void BinaryXmlSerializer::Update(const char* name, Vector3* value)
{
    UpdateTuple(name, *value);
}

void BinaryXmlSerializer::Update(const char* name, FRect* value)
{
    UpdateTuple(name, *value);
}

void BinaryXmlSerializer::Update(const char* name, Vector2* value)
{
    UpdateTuple(name, *value);
}

void BinaryXmlSerializer::Update(const char* name, Vector4* value)
{
    UpdateTuple(name, *value);
}

void BinaryXmlSerializer::Update(const char* name, Color* value)
{
    // Colours do not pass through FloatTuple as the vectors do; ParseColorInts works on the
    // object's colour directly.
    if (const char* text = Attribute(name))
        ParseColorInts(text, value);
}

void BinaryXmlSerializer::Update(const char* name, Quaternion* value)
{
    UpdateTuple(name, *value);
}

void BinaryXmlSerializer::Update(const char* name, Matrix3* value)
{
    // The nine numbers are separated by spaces or tabs, not by commas as in the vector types, and
    // go straight into entry in its storage order.
    if (const char* text = Attribute(name))
        ParseFloatsSplit(name, text, " \t", value->entry, 9);
}

void BinaryXmlSerializer::Update(const char* name, Matrix4* value)
{
    // Same blank-separated form as Matrix3, with sixteen numbers.
    if (const char* text = Attribute(name))
        ParseFloatsSplit(name, text, " \t", value->entry, 16);
}
