#pragma once
// The editor's rich text of script commands and conditions: a clickable
// field is a colour, a link and an underlined font around the value's text,
// with a tooltip. The game never shows these texts; the level editor, which
// shares this code, does.

#include "Library/Util/String.h"

class ScriptParameter;

class ScriptItemText
{
public:
    // The tooltip of fields whose parameter kind the designer may switch.
    static constexpr const char* TYPE_TOOLTIP = "Right-click to change parameter type";

    // The field of a parameter, showing its editor text.
    static String Field(const ScriptParameter& parameter, const char* tooltip = "");
    // The field around any text (null counts as empty).
    static String Field(const char* text, const char* tooltip);
    // The check of one parameter with the "CL<n>|" prefix of its field.
    static String Check(const ScriptParameter& parameter, const char* prefix);
};
