#pragma once
// Mixed into placeable objects that can be put back at a start placement.

class RenderObject;

class RepositionableObject
{
public:
    // The render object it belongs to is not kept.
    explicit RepositionableObject(RenderObject*) {}
    virtual ~RepositionableObject() = default;
    RepositionableObject(const RepositionableObject&) = delete;
    RepositionableObject& operator=(const RepositionableObject&) = delete;

    // Called each time the placement has been read; the placement itself is kept by the element.
    void StoreStartPosition() {}
};
