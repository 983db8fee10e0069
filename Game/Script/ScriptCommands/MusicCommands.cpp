/*
 * Script commands that change what is heard: music, combat music, ambience, master volume, reverb
 * and the listener. Each Execute reads its parameters, makes its calls on a sound singleton and
 * returns COMMAND_FINISHED without waiting for a fade. The commands with an action parameter use
 * it as index into a label table, as the choice of fields GetItemString shows and as the branch
 * taken in Execute, so a new action has to be added in all of these places. The event name lists
 * are static, shared by the instances of a class, and refilled when editing starts.
 */
#include "Game/Script/ScriptCommands/MusicCommands.h"

#include "Game/Script/ScriptCommands/SoundCommandSupport.h"
#include "Game/Script/ScriptItemText.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/Sound/SoundListenerController.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"

// These registrations run during static initialisation, so nothing has to call them. Each string
// is the one the class also uses as its section name in Serialize, and the two should change
// together.
static FactoryRegister<ScriptCommand, CommandChangeMusic> registerCommandChangeMusic("CommandChangeMusic");
static FactoryRegister<ScriptCommand, CommandChangeCombatMusic>
    registerCommandChangeCombatMusic("CommandChangeCombatMusic");
static FactoryRegister<ScriptCommand, CommandChangeAmbience> registerCommandChangeAmbience("CommandChangeAmbience");
static FactoryRegister<ScriptCommand, CommandChangeMasterVolume>
    registerCommandChangeMasterVolume("CommandChangeMasterVolume");
static FactoryRegister<ScriptCommand, CommandChangeReverb> registerCommandChangeReverb("CommandChangeReverb");
static FactoryRegister<ScriptCommand, CommandChangeListener> registerCommandChangeListener("CommandChangeListener");

// Static, so one list serves every command of the class and the const BuildAllEventNames can
// refill it.
std::vector<String> CommandChangeMusic::eventNames;
std::vector<String> CommandChangeCombatMusic::eventNames;
std::vector<String> CommandChangeAmbience::eventNames;

namespace
{
// Indexed by the action value of CommandChangeMusic. Rows 3 and 4 are the volume and pitch choices
// that CheckValueAndFade tests by number.
const char* const MUSIC_ACTION_LABELS[] = {"Do not change music", "Stop music",    "Set music to",
                                           "Set volume to",       "Set pitch to",  "Leave special mode"};
const char* const COMBAT_ACTION_LABELS[] = {"Set combat music to", "Reset combat music to level settings"};
// Rows 3 and 4 hold volume and pitch as in the music table, which lets both commands share
// CheckValueAndFade.
const char* const AMBIENCE_ACTION_LABELS[] = {"Do not change ambience", "Stop ambience", "Set ambience to",
                                              "Set ambience volume to", "Set pitch volume to"};
// Row order must follow the listener values of SoundListenerController, since the item text uses
// the value as index.
const char* const LISTENER_LABELS[] = {"Active Camera", "Player", "Camera Element", "GameElement"};

// N is taken from the table, so the range check follows its size. The sign is tested before the
// cast to size_t, and a value outside the table gets an empty label: with the six music labels, 5
// gives Leave special mode and 6 gives no text.
template <size_t N> String MusicLabelField(const char* const (&labels)[N], int value)
{
    return ScriptItemText::Field(value >= 0 && static_cast<size_t>(value) < N ? labels[value] : "", "");
}

// For Copy methods that start from a default-constructed command; without it the copy would keep
// the active state its constructor gave it.
void CopyActive(const ScriptCommand& from, ScriptCommand& to)
{
    to.SetActive(from.IsActive());
}

// The checks shared by music and ambience: volume 0..1, pitch -1..1, no negative fade.
String CheckValueAndFade(int choice, float value, float fade)
{
    // The choices are compared as plain numbers, so 3 and 4 must stay volume and pitch for both
    // callers. A value of -0.5 fails for 3, whose range starts at 0, and passes for 4.
    if (choice == 3 && (value < 0.0f || value > 1.0f))
        return String("CL1|Value has to be between 0.0f and 1.0f");
    if (choice == 4 && (value < -1.0f || value > 1.0f))
        return String("CL1|Value has to be between -1.0f and 1.0f");
    // The fade is checked after the value, so with both out of range only the CL1 text is
    // returned. A fade of 0 passes.
    if ((choice == 3 || choice == 4) && fade < 0.0f)
        return String("CL2|FadeTime has to be bigger or equal to zero");
    return String();
}
} // namespace

// ---- Music -------------------------------------------------------------------------------------

CommandChangeMusic::CommandChangeMusic()
{
    action.SetInt(ACTION_NOTHING, ScriptParameter::TYPE_ENUMERATION);
    musicEventName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
    specialMusic.SetBool(true);
    value.SetFloat(1.0f);
    fadeTime.SetFloat(1.0f);
}

// Members are listed by hand, so a parameter added to the class has to be added here too, or a
// copy would hold it in its default state.
CommandChangeMusic::CommandChangeMusic(const CommandChangeMusic& other)
    : ScriptCommand(other), action(other.action), musicEventName(other.musicEventName),
      specialMusic(other.specialMusic), value(other.value), fadeTime(other.fadeTime)
{
}

void CommandChangeMusic::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeMusic", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("musicEventName", &musicEventName);
    serializer->Update("specialMusic", &specialMusic);
    serializer->Update("value", &value);
    serializer->Update("fadeTime", &fadeTime);
    serializer->SectionEnd();
    // Comes after the updates so that, when the serializer is reading, the action and event name
    // tested and logged are the ones just read. Other actions do not play the named event and log
    // nothing.
    if (SoundCommandSupport::ShouldLog(serializer, mIsActive) && action.GetInt() == ACTION_SWITCH)
        SoundCommandSupport::Log("CommandChangeMusic", musicEventName.GetString());
}

String CommandChangeMusic::GetItemString() const
{
    const int choice = action.GetInt();
    String text = GetActiveBoxString() + MusicLabelField(MUSIC_ACTION_LABELS, choice) + " ";
    if (choice == ACTION_STOP || choice == ACTION_SWITCH || choice == ACTION_LEAVE_SPECIAL)
        text += ScriptItemText::Field(musicEventName) + " specialMusic: " + ScriptItemText::Field(specialMusic) +
                ", fadeTime: " + ScriptItemText::Field(fadeTime);
    else if (choice == ACTION_VOLUME || choice == ACTION_PITCH)
        text += ScriptItemText::Field(value) + ", fadeTime: " + ScriptItemText::Field(fadeTime);
    return text;
}

bool CommandChangeMusic::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // Refilled ahead of the base call, which may return true and end the method, so the names are
    // up to date by the time a field is edited.
    BuildAllEventNames();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    const int choice = action.GetInt();
    const bool named = choice == ACTION_STOP || choice == ACTION_SWITCH || choice == ACTION_LEAVE_SPECIAL;
    const bool valued = choice == ACTION_VOLUME || choice == ACTION_PITCH;
    // One field for the action, then event, special flag and fade for the named actions, or value
    // and fade for volume and pitch. An index still at 5 after the base call leaves as 1 for a
    // switch, 2 for a volume change and 4 for an action without further fields.
    fieldIndex -= 1 + (named ? 3 : valued ? 2 : 0);
    return false;
}

String CommandChangeMusic::Validate(const Script*, int&) const
{
    return CheckValueAndFade(action.GetInt(), value.GetFloat(), fadeTime.GetFloat());
}

void CommandChangeMusic::BuildAllEventNames() const
{
    SoundCommandSupport::CollectEventNames(eventNames, {"stream", "music"});
}

ScriptCommand::CommandResult CommandChangeMusic::Execute()
{
    MusicPlayer& music = MusicPlayer::Instance();
    const float t = fadeTime.GetFloat();
    switch (action.GetInt())
    {
    case ACTION_STOP:
        music.Switch("", t, t, specialMusic.GetBool());
        break;
    case ACTION_SWITCH:
        // Special settings are entered before the switch, and only while none are set, so a second
        // special switch does not enter again while the first is in force. ACTION_LEAVE_SPECIAL is
        // the matching exit.
        if (specialMusic.GetBool() && music.numSpecialSettingsSet <= 0)
            music.EnterSpecialSettings();
        music.Switch(musicEventName.GetString(), t, t, specialMusic.GetBool());
        break;
    case ACTION_VOLUME:
        music.SetVolume(value.GetFloat(), t, false);
        break;
    case ACTION_PITCH:
        music.SetPitch(value.GetFloat(), t);
        break;
    case ACTION_LEAVE_SPECIAL:
        // Guarded by the count, so leaving when no special settings are set does nothing and the
        // action can be run more than once.
        if (music.numSpecialSettingsSet > 0)
            music.LeaveSpecialSettings();
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

// ---- Combat music ------------------------------------------------------------------------------

CommandChangeCombatMusic::CommandChangeCombatMusic()
{
    action.SetInt(ACTION_SET, ScriptParameter::TYPE_ENUMERATION);
    combatMusicEventName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
}

CommandChangeCombatMusic::CommandChangeCombatMusic(const CommandChangeCombatMusic& other)
    : ScriptCommand(other), action(other.action), combatMusicEventName(other.combatMusicEventName)
{
}

void CommandChangeCombatMusic::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeCombatMusic", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("combatMusic", &combatMusicEventName);
    serializer->SectionEnd();
    if (SoundCommandSupport::ShouldLog(serializer, mIsActive) && action.GetInt() == ACTION_SET)
        SoundCommandSupport::Log("CommandChangeCombatMusic", combatMusicEventName.GetString());
}

String CommandChangeCombatMusic::GetItemString() const
{
    const int choice = action.GetInt();
    String text = GetActiveBoxString() + MusicLabelField(COMBAT_ACTION_LABELS, choice) + " ";
    if (choice == ACTION_SET)
        text += ScriptItemText::Field(combatMusicEventName);
    return text;
}

bool CommandChangeCombatMusic::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    BuildAllEventNames();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Setting shows the action and the event name, resetting the action alone.
    fieldIndex -= action.GetInt() == ACTION_SET ? 2 : 1;
    return false;
}

void CommandChangeCombatMusic::BuildAllEventNames() const
{
    SoundCommandSupport::CollectEventNames(eventNames, {"stream", "music", "ambience"});
}

ScriptCommand::CommandResult CommandChangeCombatMusic::Execute()
{
    // Set and reset use the same MusicPlayer setter and differ only in the name passed; another
    // action value makes no call at all.
    if (action.GetInt() == ACTION_SET)
        MusicPlayer::Instance().SetSpecialCombatMusic(combatMusicEventName.GetString());
    else if (action.GetInt() == ACTION_RESET)
        MusicPlayer::Instance().SetSpecialCombatMusic("");
    return COMMAND_FINISHED;
}

// ---- Ambience ----------------------------------------------------------------------------------

CommandChangeAmbience::CommandChangeAmbience()
{
    action.SetInt(ACTION_NOTHING, ScriptParameter::TYPE_ENUMERATION);
    ambienceEventName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
    value.SetFloat(1.0f);
    fadeTime.SetFloat(1.0f);
}

CommandChangeAmbience::CommandChangeAmbience(const CommandChangeAmbience& other)
    : ScriptCommand(other), action(other.action), ambienceEventName(other.ambienceEventName), value(other.value),
      fadeTime(other.fadeTime)
{
}

void CommandChangeAmbience::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeAmbience", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("ambienceEventName", &ambienceEventName);
    serializer->Update("value", &value);
    serializer->Update("fadeTime", &fadeTime);
    serializer->SectionEnd();
    if (SoundCommandSupport::ShouldLog(serializer, mIsActive) && action.GetInt() == ACTION_SWITCH)
        SoundCommandSupport::Log("CommandChangeAmbience", ambienceEventName.GetString());
}

String CommandChangeAmbience::GetItemString() const
{
    const int choice = action.GetInt();
    String text = GetActiveBoxString() + MusicLabelField(AMBIENCE_ACTION_LABELS, choice) + " ";
    if (choice == ACTION_STOP || choice == ACTION_SWITCH)
        text += ScriptItemText::Field(ambienceEventName) + ", fadeTime: " + ScriptItemText::Field(fadeTime);
    else if (choice == ACTION_VOLUME || choice == ACTION_PITCH)
        text += ScriptItemText::Field(value) + ", fadeTime: " + ScriptItemText::Field(fadeTime);
    return text;
}

bool CommandChangeAmbience::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    BuildAllEventNames();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    const int choice = action.GetInt();
    // Relies on stop, switch, volume and pitch being consecutive values. Each of them shows two
    // fields beside the action, event or value and then the fade, which makes 3; outside that
    // range only the action is shown.
    fieldIndex -= choice >= ACTION_STOP && choice <= ACTION_PITCH ? 3 : 1;
    return false;
}

String CommandChangeAmbience::Validate(const Script*, int&) const
{
    return CheckValueAndFade(action.GetInt(), value.GetFloat(), fadeTime.GetFloat());
}

void CommandChangeAmbience::BuildAllEventNames() const
{
    SoundCommandSupport::CollectEventNames(eventNames, {"stream", "music", "ambience"});
}

ScriptCommand::CommandResult CommandChangeAmbience::Execute()
{
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    const float t = fadeTime.GetFloat();
    // The calls below all use this one slot, so the command does not address ambience in another
    // slot.
    constexpr auto slot = AmbiencePlayer::AMBIENCE_SLOT_0;
    switch (action.GetInt())
    {
    case ACTION_STOP:
        // The slot's name is cleared before the crossfade to -1, so both calls belong to stopping;
        // the fade time goes to the second.
        ambience.SetAmbience(slot, "");
        ambience.SetAndCrossfadeAmbience(slot, -1, t, false);
        break;
    case ACTION_SWITCH:
        ambience.SetAndCrossfadeAmbience(slot, ambienceEventName.GetString(), t, false);
        break;
    case ACTION_VOLUME:
        ambience.SetVolume(slot, value.GetFloat(), t);
        break;
    case ACTION_PITCH:
        ambience.SetPitch(slot, value.GetFloat(), t);
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

// ---- Master volume -----------------------------------------------------------------------------

CommandChangeMasterVolume::CommandChangeMasterVolume()
{
    volume.SetFloat(1.0f);
    fadeTime.SetFloat(1.0f);
}

void CommandChangeMasterVolume::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeMasterVolume", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("volume", &volume);
    serializer->Update("fadeTime", &fadeTime);
    serializer->SectionEnd();
}

String CommandChangeMasterVolume::GetItemString() const
{
    return GetActiveBoxString() + "Change MasterVolume to " + ScriptItemText::Field(volume) + " in fadetime " +
           ScriptItemText::Field(fadeTime);
}

ScriptCommand::CommandResult CommandChangeMasterVolume::Execute()
{
    SoundEngine::Instance().SetMasterVolume(volume.GetFloat(), fadeTime.GetFloat());
    return COMMAND_FINISHED;
}

ScriptCommand* CommandChangeMasterVolume::Copy() const
{
    // Built from the default constructor, so the active flag and each parameter are carried over
    // one by one; one left out would revert to its default, such as a volume of 1.0.
    auto* copy = new CommandChangeMasterVolume();
    CopyActive(*this, *copy);
    copy->volume = volume;
    copy->fadeTime = fadeTime;
    return copy;
}

// ---- Reverb ------------------------------------------------------------------------------------

CommandChangeReverb::CommandChangeReverb()
{
    reverbName.SetString("");
    reverbAmount.SetFloat(1.0f);
    fadeTime.SetFloat(0.0f);
}

void CommandChangeReverb::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeReverb", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("reverbName", &reverbName);
    serializer->Update("reverbAmount", &reverbAmount);
    serializer->Update("fadeTime", &fadeTime);
    serializer->SectionEnd();
}

String CommandChangeReverb::GetItemString() const
{
    return GetActiveBoxString() + " Set reverb to " + ScriptItemText::Field(reverbName) + ", amount " +
           ScriptItemText::Field(reverbAmount);
}

bool CommandChangeReverb::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 3;
    return false;
}

String CommandChangeReverb::Validate(const Script*, int&) const
{
    const float amount = reverbAmount.GetFloat();
    // Both ends are allowed: 0 and 1 pass, 1.01 is reported. CL2 matches the amount's place as
    // second field of the item text.
    if (amount < 0.0f || amount > 1.0f)
        return String("CL2|illegal reverb amount value");
    return String();
}

ScriptCommand::CommandResult CommandChangeReverb::Execute()
{
    SoundEngine::Instance().SetReverb(reverbName.GetString(), reverbAmount.GetFloat());
    return COMMAND_FINISHED;
}

ScriptCommand* CommandChangeReverb::Copy() const
{
    auto* copy = new CommandChangeReverb();
    CopyActive(*this, *copy);
    copy->reverbName = reverbName;
    copy->reverbAmount = reverbAmount;
    copy->fadeTime = fadeTime;
    return copy;
}

// ---- Listener ----------------------------------------------------------------------------------

CommandChangeListener::CommandChangeListener()
{
    // Starts with the active camera, a choice that needs no element, so a fresh command passes
    // Validate while listenerGameElement is still null.
    newListener.SetInt(SoundListenerController::LISTENER_ACTIVE_CAMERA, ScriptParameter::TYPE_ENUMERATION);
    listenerGameElement.SetGameElement(nullptr);
}

void CommandChangeListener::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeListener", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Listener", &newListener);
    serializer->Update("GameElement", &listenerGameElement);
    serializer->SectionEnd();
}

String CommandChangeListener::GetItemString() const
{
    const int choice = newListener.GetInt();
    String text = GetActiveBoxString() + "Change Audio listener to " + MusicLabelField(LISTENER_LABELS, choice);
    // Only these two choices use the element, so it is left out of the text for the active camera
    // and the player.
    if (choice == SoundListenerController::LISTENER_CAMERA || choice == SoundListenerController::LISTENER_GAMEELEMENT)
        text += String(" camera ") + ScriptItemText::Field(listenerGameElement);
    return text;
}

String CommandChangeListener::Validate(const Script*, int&) const
{
    const GameElement* element = GetSingleElement(listenerGameElement);
    switch (newListener.GetInt())
    {
    case SoundListenerController::LISTENER_GAMEELEMENT:
        if (element == nullptr)
            return String("CL2|GameElement has to be chosen");
        break;
    case SoundListenerController::LISTENER_CAMERA:
        // A missing element and one of another kind both cast to null, so one test reports both.
        if (dynamic_cast<const CameraElement*>(element) == nullptr)
            return String("CL2|GameElement has to be camera element");
        break;
    default:
        break;
    }
    return String();
}

ScriptCommand::CommandResult CommandChangeListener::Execute()
{
    SoundListenerController& listener = SoundListenerController::Instance();
    switch (newListener.GetInt())
    {
    // This choice and the player pass null and do not read listenerGameElement, so an element left
    // over from another choice has no influence.
    case SoundListenerController::LISTENER_ACTIVE_CAMERA:
        listener.SetListener(SoundListenerController::LISTENER_ACTIVE_CAMERA, nullptr);
        break;
    case SoundListenerController::LISTENER_PLAYER:
        listener.SetListener(SoundListenerController::LISTENER_PLAYER, nullptr);
        break;
    case SoundListenerController::LISTENER_CAMERA:
        // Uses the SetListener overload that takes a camera alone. The cast gives null for an
        // element that is no camera, the case Validate reports.
        listener.SetListener(dynamic_cast<const CameraElement*>(GetSingleElement(listenerGameElement)));
        break;
    case SoundListenerController::LISTENER_GAMEELEMENT:
        listener.SetListener(SoundListenerController::LISTENER_GAMEELEMENT, GetSingleElement(listenerGameElement));
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

ScriptCommand* CommandChangeListener::Copy() const
{
    // Starts from the defaults like the other Copy methods here, so a new parameter needs its own
    // line.
    auto* copy = new CommandChangeListener();
    CopyActive(*this, *copy);
    copy->newListener = newListener;
    copy->listenerGameElement = listenerGameElement;
    return copy;
}
