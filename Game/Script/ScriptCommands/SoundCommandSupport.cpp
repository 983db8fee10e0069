/*
 * Writes the events named by sound commands to the engine's log and searches its event names for
 * the editor. Log does not test the setting itself, so callers ask ShouldLog first.
 */
#include "Game/Script/ScriptCommands/SoundCommandSupport.h"

#include "Game/Script/ScriptCommand.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/SoundEngine.h"

bool SoundCommandSupport::ShouldLog(Serializer* serializer, bool active)
{
    return serializer->IsReading() && active && CommonSettings::Instance().logSoundEvents;
}

void SoundCommandSupport::Log(const char* command, const char* eventName, const char* ending)
{
    const GameElement* reading = ScriptCommand::GetExecutingElement();
    // Either the element or its name may be missing; the empty text keeps a null pointer away from
    // %s.
    const char* element = reading != nullptr && reading->GetName() != nullptr ? reading->GetName() : "";
    const char* name = eventName != nullptr ? eventName : "";
    SoundEngine& engine = SoundEngine::Instance();
    engine.WriteSoundLogFile(String::Create(">>>>> Creating %s: %s  (%s)%s", command, name, element, ending).c_str());
    engine.LogAudioEventToPlay(name);
}

void SoundCommandSupport::CollectEventNames(std::vector<String>& out, std::initializer_list<const char*> parts)
{
    out.clear();
    std::vector<String> all;
    SoundEngine::Instance().GetAllEventNames(all, nullptr);
    for (const String& name : all)
        for (const char* part : parts)
            if (name.Find(part) >= 0)
            {
                out.push_back(name);
                // Stops at the first matching part, so a name is listed once: with "foot" and
                // "step", "footstep" is not added twice.
                break;
            }
}
