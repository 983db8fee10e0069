/*
 * Reads and writes objects as XML elements whose attributes hold their values. The element at the
 * top of nodeStack is the one that the value Updates read or write, so each Serialize call is
 * wrapped in a push and a pop. Writing grows a tree under a ROOT element, which TakeRoot hands
 * over. Reading walks a parsed tree, finds or creates the cast member for each element and lets
 * its Serialize fetch the attributes. A missing attribute leaves the value as it was.
 */
#include "Library/Main/XmlSerializer.h"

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
#include "Library/Xml/XmlAttribute.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"

#include <cstring>
#include <strings.h>

XmlSerializer::XmlSerializer(bool isWriting_) : isWriting(isWriting_)
{
    // Only a writer owns a tree. A reader's stack stays empty until ParseNodeAt pushes an element.
    if (isWriting)
    {
        root = new XmlNode("ROOT");
        nodeStack.push_back(root);
    }
}

XmlSerializer::XmlSerializer(Cast* cast_, CreateDelegate* callback_)
    : isWriting(false), cast(cast_), callback(callback_)
{
}

XmlSerializer::~XmlSerializer()
{
    delete root;
}

// The caller owns the returned tree and must delete it. The stack pointed into that tree, so it is
// cleared as well; after this WriteCast, Store and the object Update do nothing.
XmlNode* XmlSerializer::TakeRoot()
{
    XmlNode* taken = root;
    root = nullptr;
    nodeStack.clear();
    return taken;
}

void XmlSerializer::ParseFile(const char* fileName, Cast* cast, CreateDelegate* callback)
{
    FileSystem& fileSystem = FileSystem::Instance();
    File* file = fileSystem.OpenReadAscii(fileName, FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Warning("Failed to load settings from '%s'!\n", fileName);
        return;
    }
    XmlParser parser;
    XmlNode* tree = parser.ParseFile(file, false);
    // The file is closed before the result is checked, so a failed parse closes it too.
    fileSystem.Close(file);
    if (tree == nullptr)
        return;
    XmlSerializer serializer(cast, callback);
    serializer.sourceName = fileName;
    serializer.ReadTree(tree);
    delete tree;
}

void XmlSerializer::ParseText(const char* text, int length, const char* sourceName, Cast* cast,
                              CreateDelegate* callback)
{
    XmlParser parser;
    XmlNode* tree = parser.ParseBuffer(text, length);
    if (tree == nullptr)
        return;
    XmlSerializer serializer(cast, callback);
    serializer.sourceName = sourceName;
    serializer.ReadTree(tree);
    delete tree;
}

void XmlSerializer::ReadTree(XmlNode* tree)
{
    if (tree == nullptr)
        return;
    // A "root" element in any letter case is only a wrapper and adds nothing to the names below
    // it. Any other top element is read as an object itself.
    if (strcasecmp(tree->nodeName.c_str(), "root") == 0)
    {
        const std::vector<XmlNode*> children(tree->nodes.begin(), tree->nodes.end());
        for (XmlNode* child : children)
            ParseNodeAt(child, String(), 0);
    }
    else
    {
        ParseNodeAt(tree, String(), 0);
    }
}

void XmlSerializer::ParseNode(XmlNode* node, const String& namePrefix)
{
    ParseNodeAt(node, namePrefix, 0);
}

// Reads one element and then its children. Members are looked up by their full path: element "b"
// inside "a" is sought as "a|b", so a child's name depends on the elements around it.
void XmlSerializer::ParseNodeAt(XmlNode* node, const String& namePrefix, int depth)
{
    if (node == nullptr || cast == nullptr)
        return;
    // The parser bounds the tree's depth; a tree built elsewhere is bounded
    // here the same way.
    if (depth >= XmlParser::MAX_DEPTH)
        return;
    const char* className = node->nodeName.c_str();
    const char* ownName = node->GetAttributeValue("name", "");
    // The 1 stands for the "|" and is counted even without a prefix. A refused element takes its
    // children with it, since their names would be longer still.
    if (std::strlen(namePrefix.c_str()) + 1 + std::strlen(ownName) >
        static_cast<size_t>(MAX_SERIALIZED_STRING))
    {
        Error("XmlSerializer: an object name is longer than %d characters; the element is not read\n",
              MAX_SERIALIZED_STRING);
        return;
    }
    String objectName(ownName);
    if (namePrefix.Length() > 0)
    {
        String full(namePrefix);
        full += "|";
        full += objectName.c_str();
        objectName = full;
    }
    const bool dynamic = node->GetAttributeValueBool("dynamic", false);

    CastMember* member = cast->FindMember(objectName.c_str(), 0);
    // An existing member wins over creation, so the callback runs only for a dynamic element whose
    // name the cast does not know.
    if (member == nullptr && dynamic && callback != nullptr)
    {
        Object* created = callback->Call(cast, className, objectName.c_str());
        // The callback has to add the object to the cast itself. An object that is not found there
        // is not serialized from this element.
        if (created != nullptr)
            member = cast->FindMember(created);
    }
    if (member != nullptr)
    {
        nodeStack.push_back(node);
        member->object->Serialize(this, objectName.c_str());
        nodeStack.pop_back();
    }

    // Nested objects read above have been taken out of the element.
    const std::vector<XmlNode*> children(node->nodes.begin(), node->nodes.end());
    // This also runs for an element without a member: its name still goes into the prefix, so
    // members further down can be found.
    for (XmlNode* child : children)
        ParseNodeAt(child, objectName, depth + 1);
}

void XmlSerializer::WriteCast(Cast* castToWrite)
{
    if (!isWriting || root == nullptr)
        return;
    for (unsigned i = 0; i < castToWrite->GetMemberCount(); ++i)
    {
        CastMember* member = castToWrite->GetMember(i);
        // Marks the object as a direct cast member, which makes the object Update write its
        // "dynamic" attribute. ParseNodeAt needs that attribute to create the object again.
        currentCastMember = member;
        Update(member->object->GetName(), member->object);
        currentCastMember = nullptr;
    }
}

void XmlSerializer::AddAttribute(XmlNode* node, const String& name, const String& value) const
{
    // Leaving out an empty text means that reading keeps the member's old value instead of
    // emptying it.
    if (skipEmptyAttributes && value.Length() == 0)
        return;
    node->AddAttribute(name.c_str(), value.c_str());
}

// Null means that the attribute is missing and the caller keeps its value. An empty attribute is
// not null, so a String is then set to empty.
const char* XmlSerializer::Attribute(const char* name) const
{
    if (nodeStack.empty() || name == nullptr)
        return nullptr;
    return nodeStack.back()->GetAttributeValue(name, nullptr);
}

void XmlSerializer::Store(const char* name, const String& value)
{
    if (nodeStack.empty() || name == nullptr)
        return;
    AddAttribute(nodeStack.back(), String(name), value);
}

template <class T> void XmlSerializer::UpdateTuple(const char* name, T& value)
{
    // The array starts with the current components, so a shorter text changes only the first ones:
    // 7, 8, 9 read from "1,2" becomes 1, 2, 9.
    float values[FloatTuple::MAX_COUNT];
    const int count = FloatTuple::Pack(value, values);
    if (isWriting)
        return Store(name, FormatCommaFloats(values, count));
    if (const char* text = Attribute(name))
    {
        ParseCommaFloats(name, text, values, count);
        FloatTuple::Unpack(value, values);
    }
}

// Writes the object as a new child element, or reads it from the first child with that name.
// Reading compares the name only, not the class, and does nothing when no child matches.
void XmlSerializer::Update(const char* name, Object* object)
{
    if (object == nullptr || nodeStack.empty())
        return;
    if (isWriting)
    {
        XmlNode* child = new XmlNode(SerializedClassName(object));
        AddAttribute(child, String("name"), String(name != nullptr ? name : ""));
        if (currentCastMember != nullptr && currentCastMember->object == object)
            AddAttribute(child, String("dynamic"), String(currentCastMember->dynamic ? "true" : "false"));
        nodeStack.back()->AddChild(child);
        CastMember* outer = currentCastMember;
        // Cleared while the object writes itself, so that objects nested in it get no "dynamic"
        // attribute, and restored afterwards.
        currentCastMember = nullptr;
        nodeStack.push_back(child);
        object->Serialize(this, name);
        nodeStack.pop_back();
        currentCastMember = outer;
        return;
    }
    XmlNode* parent = nodeStack.back();
    for (XmlNode* child : parent->nodes)
    {
        if (std::strcmp(child->GetAttributeValue("name", ""), name != nullptr ? name : "") != 0)
            continue;
        // Taking the child out keeps ParseNodeAt from reading it again as a cast member, and lets
        // a second Update with the same name reach the next such child. RemoveChild changes the
        // list being looped over, so the loop must not go on after it.
        parent->RemoveChild(child);
        nodeStack.push_back(child);
        object->Serialize(this, name);
        nodeStack.pop_back();
        delete child;
        return;
    }
}

void XmlSerializer::Update(const char* name, GameElementPointer& pointer)
{
    pointer.Serialize(this, name);
}

void XmlSerializer::Update(const char* name, int* value)
{
    if (isWriting)
        return Store(name, String::Create("%d", *value));
    if (const char* text = Attribute(name))
        *value = String(text).ParseInt(nullptr);
}

void XmlSerializer::Update(const char* name, float* value)
{
    if (isWriting)
        return Store(name, String::Create("%f", static_cast<double>(*value)));
    // ParseCommaFloats refuses a count of one, so single floats use the split form; "2.5 7" gives
    // 2.5.
    if (const char* text = Attribute(name))
        ParseFloatsSplit(name, text, " \t", value, 1);
}

void XmlSerializer::Update(const char* name, half* value)
{
    if (isWriting)
        return Store(name, String::Create("%f", static_cast<double>(value->ToFloat())));
    if (const char* text = Attribute(name))
    {
        // Starts from the current value, so a token that is no number writes the same value back.
        float f = value->ToFloat();
        ParseFloatsSplit(name, text, " \t", &f, 1);
        *value = half::FromFloat(f);
    }
}

void XmlSerializer::Update(const char* name, bool* value)
{
    if (isWriting)
        return Store(name, String(*value ? "true" : "false"));
    if (const char* text = Attribute(name))
        *value = strcasecmp(text, "true") == 0;
}

void XmlSerializer::Update(const char* name, String& value)
{
    if (isWriting)
        return Store(name, value);
    if (const char* text = Attribute(name))
        value = text;
}

void XmlSerializer::Update(const char* name, String* value)
{
    Update(name, *value);
}

void XmlSerializer::Update(const char* name, Vector3* value)
{
    UpdateTuple(name, *value);
}

void XmlSerializer::Update(const char* name, FRect* value)
{
    UpdateTuple(name, *value);
}

void XmlSerializer::Update(const char* name, Vector2* value)
{
    UpdateTuple(name, *value);
}

void XmlSerializer::Update(const char* name, Vector4* value)
{
    UpdateTuple(name, *value);
}

void XmlSerializer::Update(const char* name, Color* value)
{
    // Colours do not go through UpdateTuple because their text holds integers: a channel of 1.0 is
    // written as 255.
    if (isWriting)
        return Store(name, FormatColorInts(*value));
    if (const char* text = Attribute(name))
        ParseColorInts(text, value);
}

void XmlSerializer::Update(const char* name, Quaternion* value)
{
    UpdateTuple(name, *value);
}

void XmlSerializer::Update(const char* name, Matrix3* value)
{
    // Matrices are separated by spaces, since the comma reader takes at most four numbers.
    if (isWriting)
        return Store(name, FormatFloats(value->entry, 9, " "));
    if (const char* text = Attribute(name))
        ParseFloatsSplit(name, text, " \t", value->entry, 9);
}

void XmlSerializer::Update(const char* name, Matrix4* value)
{
    if (isWriting)
        return Store(name, FormatFloats(value->entry, 16, " "));
    if (const char* text = Attribute(name))
        ParseFloatsSplit(name, text, " \t", value->entry, 16);
}
