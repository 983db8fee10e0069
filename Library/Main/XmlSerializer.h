#pragma once
// Settings in XML: every element is one object (its class the element's
// name, its object name the "name" attribute) and its attributes are the
// object's values by key. A root element named "root" in any letter case is
// only the container of the objects. A child element belongs to the object
// whose name is the parent's full name, "|" and its own name.

#include "Library/Events/Delegate.h"
#include "Library/Main/Serializer.h"

#include <vector>

class Cast;
struct CastMember;
class XmlNode;

class XmlSerializer : public Serializer
{
public:
    using CreateDelegate = Delegate<Object*, Cast*, const char*, const char*>;

    // A writing serializer builds its elements under a root element
    // "ROOT" (see GetRoot); a reading one reads the cast given to ReadTree.
    explicit XmlSerializer(bool isWriting);
    XmlSerializer(Cast* cast, CreateDelegate* callback);
    ~XmlSerializer() override;

    static void ParseFile(const char* fileName, Cast* cast, CreateDelegate* callback);
    // Reads an XML text already in memory; sourceName names it in reports.
    static void ParseText(const char* text, int length, const char* sourceName, Cast* cast,
                          CreateDelegate* callback);
    // Reads a parsed tree (kept by the caller; nested objects read are taken
    // out of it and deleted).
    void ReadTree(XmlNode* root);
    void ParseNode(XmlNode* node, const String& namePrefix);

    // Writing: every member of the cast as a child element of the root.
    void WriteCast(Cast* cast);
    XmlNode* GetRoot() const { return root; }
    // Gives the built tree to the caller.
    XmlNode* TakeRoot();

    void AddAttribute(XmlNode* node, const String& name, const String& value) const;
    void SetSkipEmptyAttributes(bool skip) { skipEmptyAttributes = skip; }

    bool IsWriting() override { return isWriting; }

    void Update(const char* name, Object* object) override;
    void Update(const char* name, GameElementPointer& pointer) override;
    void Update(const char* name, int* value) override;
    void Update(const char* name, float* value) override;
    void Update(const char* name, half* value) override;
    void Update(const char* name, bool* value) override;
    void Update(const char* name, String& value) override;
    void Update(const char* name, String* value) override;
    void Update(const char* name, Vector3* value) override;
    void Update(const char* name, FRect* value) override;
    void Update(const char* name, Vector2* value) override;
    void Update(const char* name, Vector4* value) override;
    void Update(const char* name, Color* value) override;
    void Update(const char* name, Quaternion* value) override;
    void Update(const char* name, Matrix3* value) override;
    void Update(const char* name, Matrix4* value) override;
    using Serializer::Update;

    void Section(const char*, const char*) override {}
    void SectionEnd() override {}
    const char* GetSourceName() const override { return sourceName; }

private:
    // A math value as one attribute of comma-separated numbers.
    template <class T> void UpdateTuple(const char* name, T& value);
    // Reading: the attribute text of the top element, or null.
    const char* Attribute(const char* name) const;
    // Writing: stores the text on the top element.
    void Store(const char* name, const String& value);
    void ParseNodeAt(XmlNode* node, const String& namePrefix, int depth);

    bool isWriting;
    std::vector<XmlNode*> nodeStack;
    CastMember* currentCastMember = nullptr;
    bool skipEmptyAttributes = false;
    Cast* cast = nullptr;
    CreateDelegate* callback = nullptr;
    XmlNode* root = nullptr; // writing only, owned
    const char* sourceName = nullptr; // reading: the file or named text
};
