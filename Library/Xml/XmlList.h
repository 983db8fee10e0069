#pragma once
// The child or attribute list of an XML element. A parsed element's list lies
// in its tree's arena and is not the list's to free; it moves to memory of
// its own the first time it grows.

#include <cstddef>
#include <cstring>
#include <type_traits>

template <class T> class XmlList
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    XmlList() = default;
    ~XmlList()
    {
        if (owned)
            delete[] items;
    }
    XmlList(const XmlList&) = delete;
    XmlList& operator=(const XmlList&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* begin() const { return items; }
    T* end() const { return items + count; }
    T& operator[](size_t index) const { return items[index]; }
    T& back() const { return items[count - 1]; }

    void push_back(T item)
    {
        if (count == capacity)
        {
            const unsigned grown = count < 4 ? 4 : 2 * count;
            T* moved = new T[grown];
            if (count)
                std::memcpy(moved, items, count * sizeof(T));
            if (owned)
                delete[] items;
            items = moved;
            capacity = grown;
            owned = true;
        }
        items[count++] = item;
    }

    // Takes the first item equal to `item` out; false when there is none.
    bool Remove(T item)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            if (items[i] == item)
            {
                std::memmove(items + i, items + i + 1, (count - i - 1) * sizeof(T));
                --count;
                return true;
            }
        }
        return false;
    }

    // Takes items that live elsewhere for as long as the list (an empty list
    // only).
    void Borrow(T* borrowed, unsigned borrowedCount)
    {
        if (count != 0)
            return;
        if (owned)
            delete[] items;
        items = borrowed;
        count = capacity = borrowedCount;
        owned = false;
    }

private:
    T* items = nullptr;
    unsigned count = 0;
    unsigned capacity = 0;
    bool owned = false;
};
