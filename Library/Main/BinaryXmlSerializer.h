#pragma once
// Settings from a binary XML tree, with the element and attribute
// conventions of the XML form. The differences from XML: a root element
// whose name begins with "root" (case-sensitive) is the container; a bool is
// true when its text begins with "true" (case-sensitive); nested objects are
// not read from child elements: every child element is a further cast member.
// The program only reads this form.

#include "Library/Events/Delegate.h"
#include "Library/Main/Serializer.h"
#include "Library/Xml/BinaryXml.h"

#include <cstdint>
#include <vector>

class Cast;
struct CastMember;

class BinaryXmlSerializer : public Serializer
{
public:
    using CreateDelegate = Delegate<Object*, Cast*, const char*, const char*>;

    // Elements deeper than this are not read (the tree is outside input).
    static constexpr int MAX_DEPTH = 256;

    explicit BinaryXmlSerializer(bool isWriting);
    BinaryXmlSerializer(Cast* cast, CreateDelegate* callback);

    // False, with a report naming the file, when it cannot be opened or
    // read or its tree is damaged (BinaryXml::Check); nothing is read then.
    static bool ParseFile(const char* fileName, Cast* cast, CreateDelegate* callback);
    // The first steps of ParseFile: the file read into document and checked.
    static bool ReadFile(const char* fileName, BinaryXml& document);
    // Reads a binary XML document already in memory; sourceName names it in
    // reports. False when its tree is damaged.
    static bool ParseDocument(const BinaryXml& document, const char* sourceName, Cast* cast,
                              CreateDelegate* callback);
    void ParseNode(const BinaryXmlNode& node, const String& namePrefix);

    bool IsWriting() override { return isWriting; }

    void Update(const char*, Object*) override {}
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
    // ParseDocument after the check.
    static void ParseChecked(const BinaryXml& document, const char* sourceName, Cast* cast,
                             CreateDelegate* callback);
    // A math value from one attribute of comma-separated numbers.
    template <class T> void UpdateTuple(const char* name, T& value);
    // Reading: the attribute text of the top node, or null.
    const char* Attribute(const char* name) const;
    void ParseNodeAt(const BinaryXmlNode& node, const String& namePrefix, int depth);

    bool isWriting;
    std::vector<BinaryXmlNode> nodeStack;
    Cast* cast = nullptr;
    CreateDelegate* callback = nullptr;
    const char* sourceName = "";
    // A valid tree has fewer nodes than its bytes / 12; overlapping nodes in
    // a corrupt file could otherwise be visited without end.
    uint32_t visitBudget = 0;
    bool reportedBudget = false;
};
