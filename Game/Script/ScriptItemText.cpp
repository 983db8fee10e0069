/*
 * Builds the field markup by joining the text and tooltip between fixed control codes, and leaves
 * the checking to the parameter itself.
 */
#include "Game/Script/ScriptItemText.h"

#include "Library/GameElements/ScriptParameter.h"

String ScriptItemText::Field(const ScriptParameter& parameter, const char* tooltip)
{
    // The local keeps the text alive while the other overload reads it through the pointer.
    const String text = parameter.GetAsString();
    return Field(text.c_str(), tooltip);
}

String ScriptItemText::Field(const char* text, const char* tooltip)
{
    // 0x0D opens and closes a colour, 0x07 a link, 0x08 a font.
    String field("\x0D<2080e0>\x07\x08<DefaultFontUnderlined>");
    field += text != nullptr ? text : "";
    field += "\x07<";
    field += tooltip != nullptr ? tooltip : "";
    field += "|clickable>\x08<DefaultFont>\x0D<default>";
    return field;
}

String ScriptItemText::Check(const ScriptParameter& parameter, const char* prefix)
{
    return parameter.Validate(String(prefix));
}
