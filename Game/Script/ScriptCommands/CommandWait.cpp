/*
 * Script command that delays its script. Execute starts the wait by drawing a length into timer,
 * and IsFinished takes Script::mElapsedTime off that timer on each call until it reaches zero. The
 * type of delayInSeconds, tested by HasFloatDelay, selects between this countdown and the
 * enumeration modes, where timer plays no part in the answer.
 */
#include "Game/Script/ScriptCommands/CommandWait.h"

#include "Game/Script/Script.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Menu/MenuManager.h"

static FactoryRegister<ScriptCommand, CommandWait> registerCommandWait("CommandWait");

CommandWait::CommandWait()
{
    delayInSeconds.SetFloat(0.0f);
    doAfterForever.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    variance.SetFloat(0.0f);
}

void CommandWait::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandWait", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("DelayInSeconds", &delayInSeconds);
    serializer->Update("DoAfterForever", &doAfterForever);
    serializer->Update("Variance", &variance);
    serializer->SectionEnd();
}

String CommandWait::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Wait ";
    text += ScriptItemText::Field(delayInSeconds, ScriptItemText::TYPE_TOOLTIP);
    text += ", variance: ";
    text += ScriptItemText::Field(variance, "plus/minus random value");
    if (HasFloatDelay())
    {
        text += " seconds";
    }
    else
    {
        text += ", and then ";
        text += ScriptItemText::Field(doAfterForever);
    }
    return text;
}

bool CommandWait::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // A float delay shows delay and variance; otherwise doAfterForever is shown as well. The split
    // must match the branches in GetItemString.
    fieldIndex -= HasFloatDelay() ? 2 : 3;
    return false;
}

String CommandWait::Validate(const Script*, int&) const
{
    if (HasFloatDelay())
    {
        const float delay = delayInSeconds.GetFloat();
        if (delay < 0.0f || delay > 100.0f)
            return String("CL1|Delay needs to be between 0 and 100 seconds");
    }
    return String();
}

ScriptCommand::CommandResult CommandWait::Execute()
{
    if (!HasFloatDelay())
        return COMMAND_NOTYETFINISHED;
    const float spread = variance.GetFloat();
    // Maps a unit random number onto the range from delay minus spread to delay plus spread. With
    // delay 2 and variance 0.5, a draw of 0 gives 1.5, 0.5 gives 2 and 1 gives 2.5.
    timer = delayInSeconds.GetFloat() + Random::Unit() * 2.0f * spread - spread;
    // A spread larger than the delay can go below zero; the clamp turns that into no wait, and
    // COMMAND_FINISHED is returned at once.
    if (timer < 0.0f)
        timer = 0.0f;
    return timer <= 0.0f ? COMMAND_FINISHED : COMMAND_NOTYETFINISHED;
}

bool CommandWait::IsFinished()
{
    timer -= Script::mElapsedTime;
    if (HasFloatDelay())
        return timer <= 0.0f;
    if (delayInSeconds.GetInt() == 0)
        return !MenuManager::Instance().IsMenuVisible();
    return true;
}

ScriptCommand* CommandWait::Copy() const
{
    auto* copy = new CommandWait();
    copy->mIsActive = mIsActive;
    copy->delayInSeconds = delayInSeconds;
    copy->doAfterForever = doAfterForever;
    copy->variance = variance;
    copy->timer = timer;
    return copy;
}
