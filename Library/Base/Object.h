#pragma once
// The base of every named, serialisable thing. Its name is a path whose parts
// are separated by "|" (a parent's full name, the separator, then the child's
// own part). The name is an exact-size block in the string heap; an empty or
// null name leaves the object unnamed.

#include <atomic>

class Serializer;

class Object
{
public:
    Object() = default;
    Object(const Object& other);
    Object& operator=(const Object& other);
    virtual ~Object();

    virtual void Serialize(Serializer* serializer, const char* name);
    virtual void SerializeSaveData(Serializer* serializer, const char* name);
    virtual bool IsUsingSaveData() const;
    // The class's own name, equal to its factory name: settings files store
    // it, so every serializable class names itself explicitly (never the
    // compiler's type names).
    virtual const char* GetClassName() const { return "Object"; }

    void SetName(const char* name);
    // Null when unnamed.
    const char* GetName() const { return objectName; }
    // Counts every change of any object's name, so that an index of names
    // knows when it may be out of date.
    static unsigned GetRenameCount() { return renameCount.load(std::memory_order_relaxed); }
    bool HasName(const char* name) const;
    // The text after the last "|", the whole name without one, "" when unnamed.
    const char* GetNameOnly() const;

private:
    static std::atomic<unsigned> renameCount;
    char* objectName = nullptr;
};
