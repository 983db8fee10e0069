#include "Library/Graphics/3d/AttributeStream.h"

AttributeStream::AttributeStream(void* handle_, const AttributeDescription& description_, int elementCount,
                                 bool directData_)
    : handle(handle_), size(elementCount), directData(directData_), description(description_)
{
}

AttributeStream::~AttributeStream()
{
    if (lockCount > 0)
    {
        lockCount = 1;
        Unlock();
    }
}

bool AttributeStream::Lock(int first, int /*count*/, LockFlag /*flag*/)
{
    if (lockCount++ > 0)
    {
        return true;
    }
    lockedData = static_cast<unsigned char*>(handle) + first * description.stride;
    return true;
}

void AttributeStream::Unlock()
{
    if (lockCount == 0)
    {
        return;
    }
    if (--lockCount == 0)
    {
        lockedData = nullptr;
    }
}
