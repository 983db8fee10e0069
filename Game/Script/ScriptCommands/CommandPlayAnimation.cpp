/*
 * Starts or resumes one animation on an element that implements Animatable, picked by its index
 * among the element's trackers. Execute either finishes at once or reports that it is not yet
 * finished, and IsFinished then tells when the wait is over. Both look the target up again instead
 * of keeping a pointer, and both treat a target that is missing or cannot be animated as finished,
 * so it does not block the script.
 */
#include "Game/Script/ScriptCommands/CommandPlayAnimation.h"

#include "Game/Gameplay/Animatable.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandPlayAnimation>
    registerCommandPlayAnimation("CommandPlayAnimation");

CommandPlayAnimation::CommandPlayAnimation()
{
    // A new command plays the first animation of the executing element from the start, at speed 1
    // and without waiting.
    targetName.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    animationName.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    type.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    loopCount.SetInt(0);
    speed.SetFloat(1.0f);
    waitUntilFinished.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void CommandPlayAnimation::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandPlayAnimation", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("TargetName", &targetName);
    serializer->Update("AnimationName", &animationName);
    serializer->Update("Speed", &speed);
    serializer->Update("Type", &type);
    serializer->Update("LoopCount", &loopCount);
    serializer->Update("WaitUntilFinished", &waitUntilFinished);
    serializer->SectionEnd();
}

Animatable* CommandPlayAnimation::GetCurrentAnimations() const
{
    GameElement* target = GetKind(targetName) == ScriptParameter::TYPE_THISGAMEELEMENT
                              ? GetExecutingElement()
                              : targetName.GetGameElement();
    // The cast gives null both for a null target and for an element that is not an Animatable, so
    // callers need a single test.
    return dynamic_cast<Animatable*>(target);
}

String CommandPlayAnimation::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Play the Animation of Element ";
    text += ScriptItemText::Field(targetName);
    const Animatable* animatable = GetCurrentAnimations();
    if (animatable == nullptr)
    {
        text += " -has no animations";
        return text;
    }
    currentAnimations.clear();
    for (unsigned i = 0; i < animatable->GetTrackerCount(); ++i)
    {
        const AnimationTracker* tracker = animatable->GetTracker(i);
        // A null tracker still adds an empty entry, which keeps positions in this list equal to
        // the tracker index held by animationName. If it were skipped with the middle of three
        // trackers null, the third name would move from index 2 to 1.
        currentAnimations.push_back(String(tracker != nullptr ? tracker->GetName() : ""));
    }
    text += " the animation ";
    text += ScriptItemText::Field(animationName);
    text += ", type: ";
    text += ScriptItemText::Field(type);
    text += ", loopCount: ";
    text += ScriptItemText::Field(loopCount);
    text += ", speed: ";
    text += ScriptItemText::Field(speed);
    text += ", ";
    text += ScriptItemText::Field(waitUntilFinished);
    return text;
}

bool CommandPlayAnimation::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // GetItemString writes six fields for an animatable target: target, animation, type, loop
    // count, speed and wait. Otherwise its text stops after the target, which leaves one. The two
    // methods have to stay in step.
    fieldIndex -= GetCurrentAnimations() != nullptr ? 6 : 1;
    return false;
}

String CommandPlayAnimation::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(animationName, "CL1|");
}

ScriptCommand::CommandResult CommandPlayAnimation::Execute()
{
    Animatable* animatable = GetCurrentAnimations();
    if (animatable == nullptr)
        return COMMAND_FINISHED;
    // A negative index is beyond every tracker list and plays nothing.
    const auto index = static_cast<unsigned>(animationName.GetInt());
    if (type.GetInt() == 0)
        animatable->PlayAnimation(index, speed.GetFloat(), loopCount.GetInt(), 0.0f);
    else
        animatable->ResumeAnimation(index, speed.GetFloat(), loopCount.GetInt(), 0.0f);
    // Only the value 1 asks for the wait.
    return waitUntilFinished.GetInt() == 1 ? COMMAND_NOTYETFINISHED : COMMAND_FINISHED;
}

bool CommandPlayAnimation::IsFinished()
{
    const Animatable* animatable = GetCurrentAnimations();
    // The null test comes first and ends the wait if the target no longer resolves. Otherwise the
    // element is asked about the index held now, so changing animationName during a wait would
    // change which animation is waited for.
    return animatable == nullptr || animatable->IsFinished(static_cast<unsigned>(animationName.GetInt()));
}

void CommandPlayAnimation::OnGameElementDeleted(GameElement* element)
{
    targetName.OnGameElementDeleted(element);
}

ScriptCommand* CommandPlayAnimation::Copy() const
{
    auto* copy = new CommandPlayAnimation();
    copy->mIsActive = mIsActive;
    copy->targetName = targetName;
    copy->animationName = animationName;
    copy->type = type;
    copy->loopCount = loopCount;
    copy->speed = speed;
    copy->waitUntilFinished = waitUntilFinished;
    return copy;
}
