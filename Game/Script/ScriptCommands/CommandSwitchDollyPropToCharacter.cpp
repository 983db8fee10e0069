/*
 * Replaces a dolly prop with a character at the same position and rotation. Execute resolves both
 * elements before it changes anything, so a failure leaves the scene as it was. The actor then
 * gets the prop's transform, with an extra step for the player and for enemies, and is enabled and
 * shown before the prop is disabled.
 */
#include "Game/Script/ScriptCommands/CommandSwitchDollyPropToCharacter.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Player/Player.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

static FactoryRegister<ScriptCommand, CommandSwitchDollyPropToCharacter>
    registerCommandSwitchDollyPropToCharacter("CommandSwitchDollyPropToCharacter");

CommandSwitchDollyPropToCharacter::CommandSwitchDollyPropToCharacter()
{
    // By default TYPE_THISGAMEELEMENT is the prop and the player the character.
    dollyProp.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    character.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
}

void CommandSwitchDollyPropToCharacter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSwitchDollyPropToCharacter", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("DollyProp", &dollyProp);
    serializer->Update("Character", &character);
    serializer->SectionEnd();
}

String CommandSwitchDollyPropToCharacter::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Switch Dolly-Prop ";
    text += ScriptItemText::Field(dollyProp, ScriptItemText::TYPE_TOOLTIP);
    text += " to Character ";
    text += ScriptItemText::Field(character, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandSwitchDollyPropToCharacter::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Two fields, the prop and the character.
    fieldIndex -= 2;
    return false;
}

// The character is checked first, so its message wins when both parameters are at fault.
String CommandSwitchDollyPropToCharacter::Validate(const Script*, int&) const
{
    String result = ScriptItemText::Check(character, "CL2|");
    if (!result.IsEmpty())
        return result;
    return ScriptItemText::Check(dollyProp, "CL1|");
}

ScriptCommand::CommandResult CommandSwitchDollyPropToCharacter::Execute()
{
    // The prop must be TYPE_THISGAMEELEMENT or one named element; another kind fails here, before
    // anything is resolved. The character's kind is not restricted this way.
    const int dollyKind = GetKind(dollyProp);
    if (dollyKind != ScriptParameter::TYPE_THISGAMEELEMENT && dollyKind != ScriptParameter::TYPE_GAMEELEMENT)
        return COMMAND_FAILED;
    GameElement* dolly = GetSingleElement(dollyProp);
    GameElement* actor = GetSingleElement(character);
    if (dolly == nullptr || actor == nullptr)
        return COMMAND_FAILED;

    // Held as local values, so that each placement call below uses the same transform.
    const Vector3 position = dolly->GetPosition();
    const Quaternion rotation = dolly->GetRotation();
    actor->SetPosition(position);
    actor->SetRotation(rotation);
    // The player also needs its own forced placement. ForceAngleY takes just the turn about the
    // vertical axis, so any tilt of the prop is dropped there.
    if (auto* player = dynamic_cast<Player*>(actor))
    {
        player->ForcePosition(position);
        player->ForceAngleY(Math::GetAngleY(rotation));
    }
    else if (dynamic_cast<Enemy*>(actor) != nullptr)
    {
        // Enemies place their movement on a second call.
        actor->SetPosition(position);
    }
    // Reached only with both elements found, so the prop is never disabled without a character to
    // take its place.
    actor->SetEnabled(true);
    actor->SetVisible(true);
    dolly->SetEnabled(false);
    return COMMAND_FINISHED;
}

// Either element may be deleted while the command exists, so both parameters are told.
void CommandSwitchDollyPropToCharacter::OnGameElementDeleted(GameElement* element)
{
    dollyProp.OnGameElementDeleted(element);
    character.OnGameElementDeleted(element);
}

// A new parameter must be copied here as well, or copied commands would fall back to its default.
ScriptCommand* CommandSwitchDollyPropToCharacter::Copy() const
{
    auto* copy = new CommandSwitchDollyPropToCharacter();
    copy->mIsActive = mIsActive;
    copy->dollyProp = dollyProp;
    copy->character = character;
    return copy;
}
