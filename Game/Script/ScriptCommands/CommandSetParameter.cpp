/*
 * Applies a set, an add or a fractional raise to one named parameter in the tables of the target
 * elements, and gives the script editor its text, field handling and checks. Item text, field
 * editing, validation, execution and saving first call FixLegacyParameterName, so the code after
 * it can work with a name and a single operand. The first target stands for the rest: its table
 * supplies the choice list and decodes legacy positions, and the other targets must have its
 * class. Execute then looks the name up again in each element's own table.
 */
#include "Game/Script/ScriptCommands/CommandSetParameter.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Util/Parameters.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

// The string equals GetClassName() and the section name in Serialize; change the three together.
static FactoryRegister<ScriptCommand, CommandSetParameter> registerCommandSetParameter("CommandSetParameter");

namespace
{
// Clamps to the int range, because converting an out-of-range double to int is undefined
// behaviour. A NaN fails both comparisons and would reach the cast, so the caller has to exclude
// it first.
int SaturatedInt(double value)
{
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Compares the most derived classes, so an element and one of a subclass count as different. Both
// pointers must be non-null.
bool SameClass(GameElement* a, GameElement* b)
{
    return typeid(*a) == typeid(*b);
}
} // namespace

CommandSetParameter::CommandSetParameter()
{
    targetName.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    // The type tells the two forms apart: TYPE_DYNAMICENUMERATION holds a name, TYPE_ENUMERATION a
    // legacy position. A new command therefore starts in the current form with no name chosen.
    parameterName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
    action.SetInt(ACTION_SET, ScriptParameter::TYPE_ENUMERATION);
}

void CommandSetParameter::Serialize(Serializer* serializer, const char* name)
{
    const bool writing = serializer->IsWriting();
    // Converting before the first Update lets a resolvable legacy command be saved by name.
    // Loading does not convert; that waits for the first use.
    if (writing)
        FixLegacyParameterName();
    serializer->Section("CommandSetParameter", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("TargetName", &targetName);
    serializer->Update("parameterName", &parameterName);
    serializer->Update("Action", &action);
    // Binary data never carry the legacy operands. Text that still holds the
    // legacy form (its position named no parameter) keeps them, so that the
    // operand is not lost on the way.
    const bool legacy = parameterName.GetType() == ScriptParameter::TYPE_ENUMERATION;
    // Reading text always asks for the three operands, since the file may be of either form.
    // Writing text emits them only while the position is still unconverted.
    if (!serializer->IsBinary() && (!writing || legacy))
    {
        serializer->Update("ValueFloat", &valueFloat);
        serializer->Update("ValueInt", &valueInteger);
        serializer->Update("ValueBool", &valueBool);
    }
    serializer->Update("parameterValue", &parameterValue);
    serializer->SectionEnd();
}

Parameters* CommandSetParameter::GetParameters(GameElement* element)
{
    return element != nullptr ? element->GetParameters() : nullptr;
}

// Only the first target is asked, so a null result says nothing about the tables of later targets.
Parameters* CommandSetParameter::GetCurrentParameters() const
{
    const std::vector<GameElement*> targets = targetName.GetAllGameElements();
    return targets.empty() ? nullptr : GetParameters(targets.front());
}

// Gives an empty string when the first target has no table, even if a name is stored.
String CommandSetParameter::GetCurrentParameter() const
{
    if (GetCurrentParameters() == nullptr)
        return String();
    return String(parameterName.GetString());
}

// Position and table index differ as soon as the filtered list skips an entry: with indices {0, 2,
// 5}, n = 1 gives 2 and n = 3 gives -1. Negative n is rejected before the cast to size_t, which
// would turn it into a huge value.
int CommandSetParameter::ParamNameIndexToParam(Parameters* parameters, int n)
{
    if (parameters == nullptr || n < 0)
        return -1;
    std::vector<int> indices;
    parameters->GetParameters(indices, true);
    return static_cast<size_t>(n) < indices.size() ? indices[static_cast<size_t>(n)] : -1;
}

// Uses the same filter as ParamNameIndexToParam, so the n-th name here belongs to legacy position
// n. The list is cleared first, so a null table leaves it empty instead of stale.
void CommandSetParameter::BuildListOfCurrentParameterNames(Parameters* parameters) const
{
    currentParameterNames.clear();
    if (parameters == nullptr)
        return;
    std::vector<int> indices;
    parameters->GetParameters(indices, true);
    for (int index : indices)
        currentParameterNames.push_back(String(parameters->GetName(index)));
}

// Does nothing once the name is stored as a string, so it can be called freely. If the position
// can't be resolved yet, nothing is changed and the next call tries again.
void CommandSetParameter::FixLegacyParameterName() const
{
    if (parameterName.GetType() != ScriptParameter::TYPE_ENUMERATION)
        return;
    Parameters* parameters = GetCurrentParameters();
    const int index = ParamNameIndexToParam(parameters, parameterName.GetInt());
    if (index < 0)
        return;
    // This changes the type, so the conversion won't run a second time; the operand has to be
    // moved over in the same call. The table's data type decides which of the three legacy members
    // holds it.
    parameterName.SetString(parameters->GetName(index), ScriptParameter::TYPE_DYNAMICENUMERATION);
    switch (parameters->GetDataType(index))
    {
    case Parameters::TYPE_BOOL:
        parameterValue = valueBool;
        break;
    case Parameters::TYPE_INT:
        parameterValue = valueInteger;
        break;
    case Parameters::TYPE_FLOAT:
        parameterValue = valueFloat;
        break;
    default:
        break;
    }
}

// An empty target list gives false, as the loop body that reads front() never runs.
bool CommandSetParameter::HasMixedClasses() const
{
    const std::vector<GameElement*> targets = targetName.GetAllGameElements();
    for (GameElement* element : targets)
        if (!SameClass(element, targets.front()))
            return true;
    return false;
}

// Rebuilds the choice list as a side effect, so currentParameterNames reflects the first target's
// table as of the last call that found one.
String CommandSetParameter::GetItemString() const
{
    FixLegacyParameterName();
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(action);
    Parameters* parameters = GetCurrentParameters();
    if (parameters != nullptr)
    {
        BuildListOfCurrentParameterNames(parameters);
        text += " in Element ";
        text += ScriptItemText::Field(targetName);
        text += " the parameter ";
        text += ScriptItemText::Field(parameterName);
    }
    else
    {
        text += "Parameter in Element ";
        text += ScriptItemText::Field(targetName);
        text += " (no parameters found)";
    }
    const char* current = parameterName.GetString();
    if (current[0] != '\0' && parameters != nullptr)
    {
        if (parameters->FindParameterByName(current) >= 0)
        {
            text += " to ";
            text += ScriptItemText::Field(parameterValue);
        }
        else
        {
            text += " (invalid parameter)";
        }
    }
    return text;
}

bool CommandSetParameter::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    FixLegacyParameterName();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Counts this command's own fields: action and target, then the name once a table exists, then
    // the value once a name is set. Subtracting them leaves the index relative to what follows;
    // index 5 with 4 fields becomes 1.
    int fields = 2;
    if (GetCurrentParameters() != nullptr)
        fields = parameterName.GetString()[0] != '\0' ? 4 : 3;
    fieldIndex -= fields;
    return false;
}

// Reports the first problem only, in the order table, name, mixed classes, value. The table check
// looks at the first target alone, while Execute checks each one.
String CommandSetParameter::Validate(const Script*, int&) const
{
    FixLegacyParameterName();
    if (GetCurrentParameters() == nullptr)
        return String("CL1|You need to select a game-element with parameters");
    String result = ScriptItemText::Check(parameterName, "CL2|");
    if (!result.IsEmpty())
        return result;
    if (HasMixedClasses())
        return String("CL1|You are using mixed types of game-elements");
    return ScriptItemText::Check(parameterValue, "CL3|");
}

// An empty target list finishes without doing anything.
ScriptCommand::CommandResult CommandSetParameter::Execute()
{
    FixLegacyParameterName();
    const std::vector<GameElement*> targets = targetName.GetAllGameElements();
    for (GameElement* element : targets)
    {
        if (!SameClass(element, targets.front()))
        {
            Error("Using mixed types of game-elements\n");
            return COMMAND_FAILED;
        }
        Parameters* parameters = GetParameters(element);
        if (parameters == nullptr)
        {
            Error("Parameters of gameelement not found\n");
            return COMMAND_FAILED;
        }
        // A legacy position that named no parameter leaves no name either.
        const char* name =
            parameterName.GetType() == ScriptParameter::TYPE_ENUMERATION ? "" : parameterName.GetString();
        if (name[0] == '\0')
        {
            Error("No valid parameter found\n");
            return COMMAND_FAILED;
        }
        // The index is looked up per element and not reused from the first target. An element
        // whose table lacks the name is skipped and does not fail the command.
        const int index = parameters->FindParameterByName(name);
        if (index < 0)
            continue;
        const int how = action.GetInt();
        switch (parameters->GetDataType(index))
        {
        // A bool is simply set, whichever action is chosen.
        case Parameters::TYPE_BOOL:
            parameters->SetValue(index, parameterValue.GetBool());
            break;
        case Parameters::TYPE_FLOAT:
        {
            const float current = parameters->GetFloat(index);
            const float operand = parameterValue.GetFloat();
            float result = operand;
            if (how == ACTION_ADD)
                result = current + operand;
            else if (how == ACTION_RAISE)
                result = current * (1.0f + operand);
            parameters->SetValue(index, result);
            break;
        }
        case Parameters::TYPE_INT:
        {
            const int current = parameters->GetInt(index);
            int result = parameterValue.GetInt();
            if (how == ACTION_ADD)
            {
                // A double holds the sum of two ints exactly, so 2147483647 + 1 is seen as too
                // large and clamped to 2147483647 instead of overflowing.
                result = SaturatedInt(static_cast<double>(current) + static_cast<double>(result));
            }
            else if (how == ACTION_RAISE)
            {
                // Saturated, and a NaN operand leaves the value.
                const double product =
                    static_cast<double>(current) * (1.0 + static_cast<double>(parameterValue.GetFloat()));
                result = std::isnan(product) ? current : SaturatedInt(std::trunc(product));
            }
            parameters->SetValue(index, result);
            break;
        }
        default:
            Error("Unsupported datatype for parameter\n");
            return COMMAND_FAILED;
        }
    }
    return COMMAND_FINISHED;
}

void CommandSetParameter::OnGameElementDeleted(GameElement* element)
{
    targetName.OnGameElementDeleted(element);
}

// Copies the legacy operands too, so that an unconverted copy can still be converted later. The
// choice list is left out because GetItemString rebuilds it. A new serialized member has to be
// added here as well.
ScriptCommand* CommandSetParameter::Copy() const
{
    auto* copy = new CommandSetParameter();
    copy->mIsActive = mIsActive;
    copy->targetName = targetName;
    copy->parameterName = parameterName;
    copy->parameterValue = parameterValue;
    copy->valueFloat = valueFloat;
    copy->valueInteger = valueInteger;
    copy->valueBool = valueBool;
    copy->action = action;
    return copy;
}
