#pragma once
// Sets, adds to or raises by a fraction one named value in the parameter
// tables of the elements it names. Older files name the parameter by its
// position among the first target's serialized parameters and keep the
// operand in one of three typed members; that form is converted on first use.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

#include <vector>

class Parameters;

class CommandSetParameter : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_SET = 0,
        ACTION_ADD = 1,
        ACTION_RAISE = 2,
    };

    CommandSetParameter();

    const char* GetClassName() const override { return "CommandSetParameter"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Parameter Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    // The legacy form made current (when the first target has a table and the
    // position names one of its parameters; else it stays as it is).
    void FixLegacyParameterName() const;
    static Parameters* GetParameters(GameElement* element);
    // The table of the first target, or null.
    Parameters* GetCurrentParameters() const;
    String GetCurrentParameter() const;
    // The table index of the n-th serialized parameter, -1 when there is none.
    static int ParamNameIndexToParam(Parameters* parameters, int n);
    void BuildListOfCurrentParameterNames(Parameters* parameters) const;

    ScriptParameter targetName;
    // Changed by the legacy conversion, which runs from const editor hooks.
    mutable ScriptParameter parameterName;
    mutable ScriptParameter parameterValue;
    ScriptParameter valueFloat;
    ScriptParameter valueInteger;
    ScriptParameter valueBool;
    ScriptParameter action;
    // The editor's choice list for parameterName.
    mutable std::vector<String> currentParameterNames;

private:
    bool HasMixedClasses() const;
};
