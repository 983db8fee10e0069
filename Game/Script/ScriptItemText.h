#pragma once
// The editor's rich text of script commands and conditions: a clickable
// field is a colour, a link and an underlined font around the value's text,
// with a tooltip. The game never shows these texts; the level editor, which
// shares this code, does.

#include "Library/Util/String.h"

#include <cstddef>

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
    // The field of an enumeration choice: its label, empty past the list.
    template <size_t N> static String ChoiceField(const char* const (&labels)[N], int choice)
    {
        return Field(choice >= 0 && static_cast<size_t>(choice) < N ? labels[choice] : "", "");
    }
    // The check of one parameter with the "CL<n>|" prefix of its field.
    static String Check(const ScriptParameter& parameter, const char* prefix);
};
