/*
 * Gives the byte size of one element of an attribute type, and 0 for a value outside the
 * enumeration.
 */
#include "Library/Graphics/3d/AttributeDescription.h"

int AttributeDescription::GetSize(AttributeType type)
{
    switch (type)
    {
    case ATTRIBUTETYPE_FLOAT:
    case ATTRIBUTETYPE_U32:
    case ATTRIBUTETYPE_S32:
        return 4;
    case ATTRIBUTETYPE_U8:
    case ATTRIBUTETYPE_S8:
        return 1;
    case ATTRIBUTETYPE_U16:
    case ATTRIBUTETYPE_S16:
        return 2;
    }
    return 0;
}
