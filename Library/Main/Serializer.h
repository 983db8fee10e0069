#pragma once
// The one interface through which every object reads and writes its
// properties. An object's Serialize makes the same calls in the same order
// whether the serializer reads or writes: writing stores each value, reading
// overwrites it with the stored value or leaves it untouched when the data
// has none. Objects never test the file form.

#include "Library/Util/String.h"

class Object;
class GameElementPointer;
struct half;
class Vector2;
class Vector3;
class Vector4;
struct FRect;
struct Color;
class Quaternion;
class Matrix3;
class Matrix4;

class Serializer
{
public:
    virtual ~Serializer() = default;

    virtual bool IsWriting() = 0;
    virtual bool IsReading() { return !IsWriting(); }
    virtual bool IsUpdating() const { return false; }

    // A nested object.
    virtual void Update(const char* name, Object* object) = 0;
    // References to game elements (stored by name).
    virtual void Update(const char* name, GameElementPointer& pointer) = 0;
    virtual void Update(const char* name, int* value) = 0;
    virtual void Update(const char* name, float* value) = 0;
    virtual void Update(const char* name, half* value) = 0;
    virtual void Update(const char* name, bool* value) = 0;
    virtual void Update(const char* name, String& value) = 0;
    virtual void Update(const char* name, String* value) = 0;
    virtual void Update(const char* name, Vector3* value) = 0;
    virtual void Update(const char* name, FRect* value) = 0;
    virtual void Update(const char* name, Vector2* value) = 0;
    virtual void Update(const char* name, Vector4* value) = 0;
    virtual void Update(const char* name, Color* value) = 0;
    virtual void Update(const char* name, Quaternion* value) = 0;
    virtual void Update(const char* name, Matrix3* value) = 0;
    virtual void Update(const char* name, Matrix4* value) = 0;

    // While reading: the type of the section at the read position under that
    // name. Only the text form answers.
    virtual String GetSectionType(const char* name);
    // While reading: whether Section(type, name) would find its section from
    // the read position. Only the text form answers.
    virtual bool HasSection(const char* type, const char* name);
    // Section(type, name), except while reading data that holds only the
    // section an earlier build wrote in its place, Section(earlierType,
    // earlierName): saves of that build still load whole. A file holding
    // both is read in today's layout. True when the earlier one was opened.
    bool SectionOrEarlier(const char* type, const char* name, const char* earlierType, const char* earlierName);

    // An editor button; no serializer of this program acts on it.
    virtual void Update(const char* name, bool (*action)(Object*, int), Object* target, int argument);

    virtual void Section(const char* type, const char* name) = 0;
    virtual void SectionEnd() = 0;

    // A presentation hint for an editor; no effect here.
    virtual void Hint(const char* name, const char* hint);

    virtual bool IsSerializingToDisk() const { return true; }
    virtual bool IsBinary() const { return false; }

    // Reading: the file (or named buffer) the values come from, and the
    // object in it where the form tells, for reports; null when unknown.
    virtual const char* GetSourceName() const { return nullptr; }
};
