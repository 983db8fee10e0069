#pragma once
// One attribute of an XML element.

#include "Library/Util/String.h"

class XmlAttribute
{
public:
    XmlAttribute() = default;
    XmlAttribute(const char* name_, const char* value_) : name(name_), value(value_) {}

    String name;
    String value;
};
