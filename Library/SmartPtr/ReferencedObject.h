#pragma once
// An intrusive reference count. A new object starts with one reference, its
// creator's; every further holder pairs AddReference with RemoveReference, and
// the object deletes itself when the count returns to 0.

class ReferencedObject
{
public:
    ReferencedObject() = default;
    virtual ~ReferencedObject() = default;
    // A copy is a new object with its creator's one reference; assignment
    // leaves the count alone.
    ReferencedObject(const ReferencedObject&) {}
    ReferencedObject& operator=(const ReferencedObject&) { return *this; }

    void AddReference() { ++referenceCount; }
    void RemoveReference()
    {
        if (--referenceCount == 0)
            delete this;
    }
    int GetReferenceCount() const { return referenceCount; }

private:
    int referenceCount = 1;
};
