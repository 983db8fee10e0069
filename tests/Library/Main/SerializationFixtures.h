/*
 * Gives the serialization tests an in-memory file, a set of objects to read and write, and a
 * creator for objects named in the data. An object's Serialize opens a section, hands each field
 * to Update under its key and closes the section; the same calls serve reading and writing, so the
 * serializer decides which way the data go. A key absent from the data leaves the field at the
 * value its initializer gave it, which is why the defaults here are part of what the tests check.
 * RecordingCreator turns class names back into objects and puts them in the Cast, where FindPair
 * looks them up.
 */
#pragma once
// Small settings classes and helpers shared by the serialization tests.

#include "Library/Base/Object.h"
#include "Library/File/File.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/Half.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace SerializationTest
{

// A file over a std::string that can be read and written (writes append at
// the position and grow the text).
class StringFile : public File
{
public:
    StringFile() = default;
    explicit StringFile(std::string text_) : text(std::move(text_)) {}

    bool Open(const char*, const char*) override { return true; }
    bool Close() override { return true; }
    bool IsValid() override { return true; }
    // Copies no more than what is left after pos and returns that count. With 5 bytes of text and
    // pos at 3, a read of 10 copies 2 and returns 2; at or past the end it returns 0 and leaves
    // dst alone.
    unsigned Read(void* dst, unsigned n) override
    {
        const size_t left = pos < text.size() ? text.size() - pos : 0;
        const size_t count = std::min<size_t>(n, left);
        if (count > 0)
            std::memcpy(dst, text.data() + pos, count);
        pos += count;
        return static_cast<unsigned>(count);
    }
    unsigned Write(const void* src, unsigned n) override
    {
        // Seek may have put pos past the end. The gap is filled with zero bytes first, because
        // replace throws when its start lies beyond the text.
        if (pos > text.size())
            text.resize(pos);
        // Overwrites what lies under the new bytes and appends the rest: writing "XY" at 3 into
        // "abcd" replaces one character and gives "abcXY".
        text.replace(pos, std::min<size_t>(n, text.size() - pos), static_cast<const char*>(src), n);
        pos += n;
        return n;
    }
    bool Eof() override { return pos >= text.size(); }
    unsigned Tell() override { return static_cast<unsigned>(pos); }
    // From the current position the offset counts as signed, so a negative value passed as
    // unsigned moves back. From the end it is subtracted: 2 on a 10-byte text gives position 8.
    void Seek(unsigned offset, int mode) override
    {
        if (mode == SEEK_FROM_START)
            pos = offset;
        else if (mode == SEEK_FROM_CURRENT)
            pos += static_cast<int>(offset);
        else if (mode == SEEK_FROM_END)
            pos = text.size() - static_cast<int>(offset);
    }
    unsigned Length() override { return static_cast<unsigned>(text.size()); }

    std::string text;
    size_t pos = 0;
};

// A nested settings object.
class TestChild : public Object
{
public:
    static constexpr const char* CLASS_NAME = "TestChild";
    const char* GetClassName() const override { return CLASS_NAME; }

    void Serialize(Serializer* s, const char* name) override
    {
        s->Section("TestChild", name);
        s->Update("depth", &depth);
        s->Update("label", label);
        s->SectionEnd();
    }

    int depth = 1;
    String label = "child";
};

// A settings object with one value of every kind.
class TestSettings : public Object
{
public:
    static constexpr const char* CLASS_NAME = "TestSettings";
    const char* GetClassName() const override { return CLASS_NAME; }

    TestSettings()
    {
        m3.entry[0] = m3.entry[4] = m3.entry[8] = 1.0f;
        // In a 4 by 4 matrix stored flat the diagonal lies at 0, 5, 10 and 15, the multiples of 5;
        // this makes an identity matrix.
        for (int i = 0; i < 16; ++i)
            m4.entry[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }

    void Serialize(Serializer* s, const char* name) override
    {
        s->Section("TestSettings", name);
        Object::Serialize(s, name);
        s->Update("count", &count);
        s->Update("speed", &speed);
        s->Update("small", &small);
        s->Update("enabled", &enabled);
        s->Update("title", title);
        s->Update("path", &path);
        // The vectors sit in a section inside the object's own, so this one must be closed before
        // "rect". The XML tests still find v2, v3 and v4 as attributes of the TestSettings element
        // itself.
        s->Section("camera distortion", "Unknown");
        s->Update("v2", &v2);
        s->Update("v3", &v3);
        s->Update("v4", &v4);
        s->SectionEnd();
        s->Update("rect", &rect);
        s->Update("color", &color);
        s->Update("rotation", &rotation);
        s->Update("m3", &m3);
        s->Update("m4", &m4);
        s->Update("child", &child);
        // The pointer stores keys of its own; the XML writing test finds GameElementsCount among
        // them.
        s->Update("target", target);
        s->SectionEnd();
    }

    int count = 7;
    float speed = 1.5f;
    half small = half::FromFloat(0.5f);
    bool enabled = false;
    String title = "default";
    String path = "none";
    Vector2 v2 = Vector2(1.0f, 2.0f);
    Vector3 v3 = Vector3(1.0f, 2.0f, 3.0f);
    Vector4 v4 = Vector4(1.0f, 2.0f, 3.0f, 4.0f);
    FRect rect = FRect(0.0f, 0.0f, 10.0f, 20.0f);
    Color color = Color(0.25f, 0.5f, 0.75f, 1.0f);
    Quaternion rotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix3 m3;
    Matrix4 m4;
    TestChild child;
    GameElementPointer target;
};

// A subclass, for type tests.
class DerivedSettings : public TestSettings
{
public:
    static constexpr const char* CLASS_NAME = "DerivedSettings";
    const char* GetClassName() const override { return CLASS_NAME; }

    void Serialize(Serializer* s, const char* name) override
    {
        s->Section("DerivedSettings", name);
        // The parent opens and closes its own section inside this one, so "extra" comes after the
        // whole TestSettings section.
        TestSettings::Serialize(s, name);
        s->Update("extra", &extra);
        s->SectionEnd();
    }

    int extra = 0;
};

// A small object with two keys, for the file-level tests.
class Pair : public Object
{
public:
    static constexpr const char* CLASS_NAME = "Pair";
    const char* GetClassName() const override { return CLASS_NAME; }

    void Serialize(Serializer* s, const char* name) override
    {
        s->Section("Pair", name);
        s->Update("a", &a);
        s->Update("b", &b);
        s->SectionEnd();
    }

    int a = 0;
    int b = 0;
};

// Creates Pair and TestSettings objects by class name and records the calls.
class RecordingCreator : public DynamicObjectCreator
{
public:
    Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) override
    {
        // Recorded before the class is looked up, so a request for an unknown class shows in calls
        // too. A Pair called New is kept as "Pair/New".
        calls.push_back(std::string(className) + "/" + objectName);
        Object* object = nullptr;
        if (std::strcmp(className, Pair::CLASS_NAME) == 0)
            object = new Pair();
        else if (std::strcmp(className, TestSettings::CLASS_NAME) == 0)
            object = new TestSettings();
        else if (std::strcmp(className, TestChild::CLASS_NAME) == 0)
            object = new TestChild();
        // The new object joins the cast as a dynamic member, the third argument. An unknown class
        // adds nothing and returns null.
        if (object != nullptr)
            cast->AddMember(object, objectName, true, false);
        return object;
    }

    // For the delegate form.
    Object* Create(Cast* cast, const char* className, const char* objectName)
    {
        return CreateDynamicObject(cast, className, objectName);
    }

    std::vector<std::string> calls;
};

// Null when the cast has no such member. The cast to Pair is unchecked, so the name must belong to
// a Pair.
inline Pair* FindPair(Cast& cast, const char* name, int n = 0)
{
    CastMember* member = cast.FindMember(name, n);
    return member != nullptr ? static_cast<Pair*>(member->object) : nullptr;
}

} // namespace SerializationTest
