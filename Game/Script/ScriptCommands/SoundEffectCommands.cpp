/*
 * Turns script settings into calls on the sound engine, on placed sound elements, on the player's
 * footsteps and on the inner monologue. Event names read from data become engine ids at once, and
 * a play command may preload its event then; Execute later creates, sets up and starts the event
 * and gives it away to the engine. For editing, the name lists are refilled before the base class
 * looks at the field index, and an index it does not take is lowered by the number of fields
 * shown. A monologue line is the one case that can return COMMAND_NOTYETFINISHED.
 */
#include "Game/Script/ScriptCommands/SoundEffectCommands.h"

#include "Game/GameSettings.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Script/ScriptCommands/SoundCommandSupport.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"

#include <climits>

// These static objects register the commands as they are constructed. Each string equals what
// GetClassName returns and what Serialize opens its section with, so the three have to be kept in
// step.
static FactoryRegister<ScriptCommand, CommandPlaySfx> registerCommandPlaySfx("CommandPlaySfx");
static FactoryRegister<ScriptCommand, CommandPreloadSfx> registerCommandPreloadSfx("CommandPreloadSfx");
static FactoryRegister<ScriptCommand, CommandControlSoundElement>
    registerCommandControlSoundElement("CommandControlSoundElement");
static FactoryRegister<ScriptCommand, CommandSetFootstepSound>
    registerCommandSetFootstepSound("CommandSetFootstepSound");
static FactoryRegister<ScriptCommand, CommandInnerMonologue> registerCommandInnerMonologue("CommandInnerMonologue");

// One list for all footstep commands. Being static, it can be refilled from the const
// BuildAllEventNames; the lists in the other commands are mutable for the same reason.
std::vector<String> CommandSetFootstepSound::eventNames;

namespace
{
// The label tables are indexed by the stored enumeration value, so their order has to follow the
// enums: here 0 is ACTION_PRELOAD and 1, shown as "Unload", is ACTION_RELEASE.
const char* const PRELOAD_ACTION_LABELS[] = {"Preload", "Unload"};
const char* const SOUND_ELEMENT_ACTION_LABELS[] = {"Start",    "Stop",      "Fade In", "Fade Out",
                                                   "Set Volume", "Set Pitch", "Key Off"};
const char* const FOOTSTEP_CHOICE_LABELS[] = {"Set to special", "Set to default"};
const char* const GROUND_LABELS[] = {"Carpet", "Mud",         "Wood",         "Gravel",
                                     "Stone",  "Snow Deep",   "Snow Compact", "Ice"};
const char* const WAIT_LABELS[] = {"dont wait", "wait until finished"};

template <size_t N> String SfxLabelField(const char* const (&labels)[N], int value)
{
    // A value outside the table gives an empty text instead of a read past its end: 2 with the two
    // preload labels shows nothing. The sign is tested before the cast, since -1 would turn into a
    // huge size_t.
    return ScriptItemText::Field(value >= 0 && static_cast<size_t>(value) < N ? labels[value] : "", "");
}

// Tells whether the parameter still holds a name. After TurnNameIntoId it is a TYPE_INT and this
// gives false.
bool HasStringKind(const ScriptParameter& parameter)
{
    switch (parameter.GetType())
    {
    case ScriptParameter::TYPE_STRING:
    case ScriptParameter::TYPE_DYNAMICENUMERATION:
    case ScriptParameter::TYPE_PROPERTYNAME:
        return true;
    default:
        return false;
    }
}

// The engine's id of a named event; "none", empty and unknown names give -1.
int EventIdOf(const char* name)
{
    if (name == nullptr || *name == '\0' || String(name) == "none")
        return -1;
    return SoundEngine::Instance().GetEventUniqueIdFromEventName(name);
}

// The event name read turned into its id: the game plays and preloads by id.
void TurnNameIntoId(ScriptParameter& soundId)
{
    // Replaces both value and type, so the name is gone afterwards and whatever needs it, such as
    // the log, has to run first. A second call changes nothing, because an int is no string kind.
    if (HasStringKind(soundId))
        soundId.SetInt(EventIdOf(soundId.GetString()), ScriptParameter::TYPE_INT);
}

// Accepts both states of the parameter: the id left by reading, or the name still held by a
// command that was built in code and never read.
int IdOfSound(const ScriptParameter& soundId)
{
    return soundId.GetType() == ScriptParameter::TYPE_INT ? soundId.GetInt() : EventIdOf(soundId.GetString());
}

// Truncation toward zero that stays defined for any float data holds.
int TruncateToInt(float value)
{
    // The test is negated so that NaN, for which every comparison is false, also lands here and
    // ends as 0. INT_MAX as a float rounds up to 2147483648, which the strict comparison keeps out
    // of the cast. So 3e9 gives INT_MAX, while 2.9 gives 2 and -2.9 gives -2.
    if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX)))
        return value > 0.0f ? INT_MAX : (value < 0.0f ? INT_MIN : 0);
    return static_cast<int>(value);
}

void CollectGroupNames(std::vector<String>& out)
{
    out.clear();
    SoundEngine::Instance().GetAllSoundGroups(out, 2, nullptr);
}

void CollectGroupEvents(std::vector<String>& out, const ScriptParameter& group)
{
    out.clear();
    // Passing the group narrows the list to its events; SoundCommandSupport::CollectEventNames
    // passes null there to get the names of all groups.
    SoundEngine::Instance().GetAllEventNames(out, group.GetString());
}
} // namespace

// ---- Play ---------------------------------------------------------------------------------------

CommandPlaySfx::CommandPlaySfx()
{
    // The dynamic enumeration type goes with a name picked from a list that is built when editing
    // starts.
    soundId.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
    loadOnInit.SetBool(false);
    groupName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
    // With both counts at 1 the draw can only give 1, so a new command plays its event once.
    minLoopCount.SetInt(1);
    maxLoopCount.SetInt(1);
    volume.SetFloat(1.0f);
    playAtListenerPosition.SetBool(false);
}

// Leaves out loadedSoundEvent and preloadedId, which start as null and -1 in the copy. The
// destructor releases both, so sharing them would release the same event twice. The name lists
// start empty and are rebuilt for editing. A new parameter has to be added to this list by hand.
CommandPlaySfx::CommandPlaySfx(const CommandPlaySfx& other)
    : ScriptCommand(other), soundId(other.soundId), loadOnInit(other.loadOnInit), groupName(other.groupName),
      minLoopCount(other.minLoopCount), maxLoopCount(other.maxLoopCount), volume(other.volume),
      playAtListenerPosition(other.playAtListenerPosition)
{
}

CommandPlaySfx::~CommandPlaySfx()
{
    if (loadedSoundEvent != nullptr)
        SoundEngine::Instance().ReleaseEvent(loadedSoundEvent);
    // Reached with an id only if the preload was never used: Execute resets preloadedId, so an
    // event already handed to a play is not cancelled here.
    if (preloadedId >= 0)
        SoundEngine::Instance().CancelPreloadedEventBySystemID(preloadedId);
}

void CommandPlaySfx::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandPlaySfx", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("sound", &soundId);
    serializer->Update("group", &groupName);
    serializer->Update("loadOnInit", &loadOnInit);
    // This block needs the sound and loadOnInit, so both are read above it. The order inside
    // counts too: the log wants the name, the conversion replaces it with the id, and
    // PreloadOnInit accepts nothing but an id.
    if (serializer->IsReading())
    {
        if (SoundCommandSupport::ShouldLog(serializer, mIsActive))
            SoundCommandSupport::Log("CommandPlaySfx", soundId.GetString(),
                                     loadOnInit.GetBool() ? "  - loadOnInit\n" : "\n");
        TurnNameIntoId(soundId);
        PreloadOnInit();
    }
    serializer->Update("minLoopCount", &minLoopCount);
    serializer->Update("maxLoopCount", &maxLoopCount);
    serializer->Update("playAtListenerPosition", &playAtListenerPosition);
    serializer->Update("volume", &volume);
    serializer->SectionEnd();
}

// Does nothing without loadOnInit, with an unknown event (-1), with a name not yet converted, or
// when a preload is already held, so reading twice does not preload twice.
void CommandPlaySfx::PreloadOnInit()
{
    // The event kept paused by the engine has its data loaded before the
    // first play; each play still makes its own event.
    if (!loadOnInit.GetBool() || preloadedId >= 0 || soundId.GetType() != ScriptParameter::TYPE_INT ||
        soundId.GetInt() < 0)
        return;
    // The id is remembered only if the engine accepted the preload; after a refusal the destructor
    // has nothing to cancel.
    if (SoundEngine::Instance().PreloadFmodEventBySystemID(soundId.GetInt()))
        preloadedId = soundId.GetInt();
}

String CommandPlaySfx::GetItemString() const
{
    return GetActiveBoxString() + "From group " + ScriptItemText::Field(groupName) + ", Play Sound Event " +
           ScriptItemText::Field(soundId) + ", load on init: " + ScriptItemText::Field(loadOnInit) +
           ", minLoopCount: " + ScriptItemText::Field(minLoopCount) + " - maxLoopCount: " +
           ScriptItemText::Field(maxLoopCount) + ", at listener position: " +
           ScriptItemText::Field(playAtListenerPosition) + ", with volume: " + ScriptItemText::Field(volume);
}

bool CommandPlaySfx::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // Both lists are refilled before the base call, because that call may start editing the group
    // or event field and the choices have to match the current group by then.
    BuildAllGroupNames();
    BuildAllEventNames();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // GetItemString shows seven fields. An index the base class did not take is lowered by seven,
    // so the caller can go on counting in what follows: 9 becomes 2. A field added to the text has
    // to be added here as well.
    fieldIndex -= 7;
    return false;
}

void CommandPlaySfx::BuildAllEventNames() const
{
    CollectGroupEvents(eventNames, groupName);
}

void CommandPlaySfx::BuildAllGroupNames() const
{
    CollectGroupNames(groupNames);
}

// Either count at 0 or below means endless, even if the other is positive. With 2 and 4 the call
// is Random::Int(2, 5), which gives 2, 3 or 4. With a maximum of INT_MAX the end cannot be raised,
// so that one value is never drawn.
int CommandPlaySfx::DrawLoopCount() const
{
    const int low = minLoopCount.GetInt();
    const int high = maxLoopCount.GetInt();
    if (low <= 0 || high <= 0)
        return -1;
    // The end is exclusive: one past the largest count (held below overflow).
    return Random::Int(low, high < INT_MAX ? high + 1 : high);
}

ScriptCommand::CommandResult CommandPlaySfx::Execute()
{
    SoundEngine& engine = SoundEngine::Instance();
    Vector3 position = Vector3::ZERO;
    // One parameter serves three cases: an element gives its own position, true gives the
    // listener's, and anything else falls back to the element whose script is running.
    const int kind = GetKind(playAtListenerPosition);
    const bool followListener = kind == ScriptParameter::TYPE_BOOL && playAtListenerPosition.GetBool();
    if (ScriptParameter::IsElementKind(kind))
    {
        // If no single element can be had, the first of all selected ones is taken; with none at
        // all the position stays at zero.
        GameElement* at = GetSingleElement(playAtListenerPosition);
        if (at == nullptr)
        {
            const std::vector<GameElement*> all = playAtListenerPosition.GetAllGameElements();
            at = all.empty() ? nullptr : all.front();
        }
        if (at != nullptr)
            position = at->GetPosition();
    }
    else if (followListener)
        position = engine.listenerPosition;
    else if (const GameElement* running = GetExecutingElement())
        position = running->GetPosition();

    // Drawn anew on every run, so a command that is executed repeatedly can give a different count
    // each time.
    const int loops = DrawLoopCount();
    // Cleared before the event is created, and so even if creation fails. Execute does not preload
    // again; a later run creates its event without a preload held by this command.
    preloadedId = -1; // the engine hands a preloaded event to the play
    SoundEvent* event = soundId.GetType() == ScriptParameter::TYPE_INT ? engine.CreateEvent(soundId.GetInt(), false)
                                                                        : engine.CreateEvent(soundId.GetString(), false);
    // A sound that cannot be created counts as finished, not failed, so the script simply goes on.
    if (event == nullptr)
        return COMMAND_FINISHED;
    // Volume, position and loop count are set before Play, so the sound does not start with other
    // values.
    event->SetVolume(volume.GetFloat());
    event->SetPosition(position);
    // The position set above is a snapshot; this makes the event move along with the listener
    // while it plays.
    if (followListener)
        event->SetPositionAlwaysToListenerPosition();
    event->SetLoopCount(loops);
    event->Play();
    // From here on the engine looks after the event. The command keeps no pointer to it, so the
    // sound does not depend on the command staying alive.
    engine.HandEventControlToSoundEngine(event);
    return COMMAND_FINISHED;
}

// ---- Preload ------------------------------------------------------------------------------------

CommandPreloadSfx::CommandPreloadSfx()
{
    action.SetInt(ACTION_PRELOAD, ScriptParameter::TYPE_ENUMERATION);
    soundId.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
    groupName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
}

// The two name lists are not copied, since StartInPlaceEditing rebuilds them before they are
// needed.
CommandPreloadSfx::CommandPreloadSfx(const CommandPreloadSfx& other)
    : ScriptCommand(other), action(other.action), soundId(other.soundId), groupName(other.groupName)
{
}

void CommandPreloadSfx::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandPreloadSfx", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("sound", &soundId);
    if (serializer->IsReading())
    {
        if (SoundCommandSupport::ShouldLog(serializer, mIsActive))
            SoundCommandSupport::Log("CommandPlaySfx", soundId.GetString());
        TurnNameIntoId(soundId);
    }
    serializer->Update("group", &groupName);
    serializer->Update("action", &action);
    serializer->SectionEnd();
}

String CommandPreloadSfx::GetItemString() const
{
    return GetActiveBoxString() + "From group " + ScriptItemText::Field(groupName) + ", Sound Event " +
           ScriptItemText::Field(soundId) + ", " + SfxLabelField(PRELOAD_ACTION_LABELS, action.GetInt());
}

bool CommandPreloadSfx::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    BuildAllGroupNames();
    BuildAllEventNames();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Three fields are shown: group, event and action.
    fieldIndex -= 3;
    return false;
}

void CommandPreloadSfx::BuildAllEventNames() const
{
    CollectGroupEvents(eventNames, groupName);
}

void CommandPreloadSfx::BuildAllGroupNames() const
{
    CollectGroupNames(groupNames);
}

ScriptCommand::CommandResult CommandPreloadSfx::Execute()
{
    SoundEngine& engine = SoundEngine::Instance();
    // The command keeps no record of what it preloads and has no destructor to cancel it, unlike
    // CommandPlaySfx, so a release takes another command with ACTION_RELEASE. Any other action
    // value does nothing.
    if (action.GetInt() == ACTION_PRELOAD)
        engine.PreloadFmodEventBySystemID(IdOfSound(soundId));
    else if (action.GetInt() == ACTION_RELEASE)
        engine.CancelPreloadedEventBySystemID(IdOfSound(soundId));
    return COMMAND_FINISHED;
}

// ---- Sound elements -----------------------------------------------------------------------------

CommandControlSoundElement::CommandControlSoundElement()
{
    // A float although it is named as a count, because the same parameter is the target value for
    // volume and pitch.
    timesPlayed.SetFloat(1.0f);
    soundElement.SetGameElement(nullptr);
    action.SetInt(ACTION_START, ScriptParameter::TYPE_ENUMERATION);
    fadeTime.SetFloat(1.0f);
}

void CommandControlSoundElement::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandControlSoundElement", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("soundElement", &soundElement);
    serializer->Update("timesPlayed", &timesPlayed);
    serializer->SectionEnd();
}

// Has to mirror the conditions in GetItemString, or clicks would land on the wrong field. Start
// shows 3 fields, stop 2, fade in, fade out, volume and pitch 4 each, and key off 2. Key off
// returns early because its value, 6, would pass both of the later comparisons and give 4.
int CommandControlSoundElement::CountShownFields() const
{
    const int choice = action.GetInt();
    int fields = 2;
    if (choice == ACTION_KEY_OFF)
        return fields;
    fields += choice == ACTION_START || choice == ACTION_FADE_IN ? 1 : 0;
    fields += choice >= ACTION_FADE_IN ? 1 : 0;
    fields += choice >= ACTION_FADE_OUT ? 1 : 0;
    return fields;
}

String CommandControlSoundElement::GetItemString() const
{
    const int choice = action.GetInt();
    String text = GetActiveBoxString() + SfxLabelField(SOUND_ELEMENT_ACTION_LABELS, choice) + " " +
                  " soundElement " + ScriptItemText::Field(soundElement);
    if (choice == ACTION_KEY_OFF)
        return text;
    // timesPlayed appears at most once in the text: as a count here for start and fade in, or as
    // the target value further down for the actions from fade out upwards.
    if (choice == ACTION_START || choice == ACTION_FADE_IN)
        text += String(", play number of times ") + ScriptItemText::Field(timesPlayed) + " ";
    if (choice >= ACTION_FADE_IN)
        text += String(" ,fadeTime ") + ScriptItemText::Field(fadeTime);
    if (choice >= ACTION_FADE_OUT)
        text += String(" , to Value ") + ScriptItemText::Field(timesPlayed);
    return text;
}

bool CommandControlSoundElement::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= CountShownFields();
    return false;
}

String CommandControlSoundElement::Validate(const Script*, int&) const
{
    // A single element of another kind is enough for the message. An empty selection passes, since
    // the loop then has nothing to test.
    for (GameElement* element : soundElement.GetAllGameElements())
        if (SoundElement::FromElement(element) == nullptr)
            return String("CL1|selected game elements are not all SoundElements");
    return String();
}

ScriptCommand::CommandResult CommandControlSoundElement::Execute()
{
    // The count loses its fraction, so 2.9 plays twice. Volume and pitch below read the float
    // itself, because a volume of 0.5 would become 0 here.
    const int n = TruncateToInt(timesPlayed.GetFloat());
    const float time = fadeTime.GetFloat();
    for (GameElement* element : soundElement.GetAllGameElements())
    {
        SoundElement* sound = SoundElement::FromElement(element);
        // Elements that are no sound elements are passed over, so a mixed selection still steers
        // the ones that are.
        if (sound == nullptr)
            continue;
        switch (action.GetInt())
        {
        case ACTION_START:
        case ACTION_FADE_IN:
            // A count of 1 leaves the element's own loop setting alone. Any other number is passed
            // as both minimum and maximum, which fixes the count instead of drawing it.
            if (n != 1)
                sound->SetLoopCount(n, n);
            // Starting is a fade in that takes no time, so both actions share one path.
            sound->FadeIn(action.GetInt() == ACTION_START ? 0.0f : time);
            break;
        case ACTION_STOP:
            sound->Stop(true);
            break;
        case ACTION_FADE_OUT:
            sound->FadeOut(time);
            break;
        case ACTION_VOLUME:
            sound->SetVolume(timesPlayed.GetFloat(), time);
            break;
        case ACTION_PITCH:
            sound->SetPitch(timesPlayed.GetFloat(), time);
            break;
        case ACTION_KEY_OFF:
            sound->KeyOff();
            break;
        default:
            break;
        }
    }
    return COMMAND_FINISHED;
}

ScriptCommand* CommandControlSoundElement::Copy() const
{
    auto* copy = new CommandControlSoundElement();
    // The copy is built field by field, and of the base class only the active flag is carried
    // over. A parameter added to the class has to be copied here too, or the copy keeps the
    // constructor's default.
    copy->SetActive(IsActive());
    copy->timesPlayed = timesPlayed;
    copy->soundElement = soundElement;
    copy->action = action;
    copy->fadeTime = fadeTime;
    return copy;
}

// ---- Footsteps ----------------------------------------------------------------------------------

CommandSetFootstepSound::CommandSetFootstepSound()
{
    setToSpecial.SetInt(SET_TO_SPECIAL, ScriptParameter::TYPE_ENUMERATION);
    footstepName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
    groundType.SetInt(GameSettings::GROUND_CARPET, ScriptParameter::TYPE_ENUMERATION);
    running.SetBool(true);
}

void CommandSetFootstepSound::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSetFootstepSound", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("setToSpecial", &setToSpecial);
    serializer->Update("footstepName", &footstepName);
    serializer->Update("groundType", &groundType);
    serializer->Update("running", &running);
    serializer->SectionEnd();
    if (SoundCommandSupport::ShouldLog(serializer, mIsActive) && setToSpecial.GetInt() == SET_TO_DEFAULT)
        SoundCommandSupport::Log("CommandSetFootstepSound", footstepName.GetString());
}

String CommandSetFootstepSound::GetItemString() const
{
    String text = GetActiveBoxString() + SfxLabelField(FOOTSTEP_CHOICE_LABELS, setToSpecial.GetInt()) + " ";
    // The name matters only for a special sound and is hidden for the default, which is why
    // StartInPlaceEditing subtracts four fields in one case and three in the other.
    if (setToSpecial.GetInt() == SET_TO_SPECIAL)
        text += ScriptItemText::Field(footstepName);
    return text + " for groundType " + SfxLabelField(GROUND_LABELS, groundType.GetInt()) + " for running " +
           ScriptItemText::Field(running);
}

bool CommandSetFootstepSound::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    BuildAllEventNames();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= setToSpecial.GetInt() == SET_TO_SPECIAL ? 4 : 3;
    return false;
}

void CommandSetFootstepSound::BuildAllEventNames() const
{
    SoundCommandSupport::CollectEventNames(eventNames, {"step"});
}

ScriptCommand::CommandResult CommandSetFootstepSound::Execute()
{
    const int ground = groundType.GetInt();
    Player* player = Player::singletonPointer;
    // Without a player or its sound controller there is nothing to change, and the script goes on.
    // The ground is range-checked before the cast below, so a stored -1 or 8 never becomes a
    // GroundType.
    if (player == nullptr || player->soundController == nullptr || ground < GameSettings::GROUND_CARPET ||
        ground >= GameSettings::GROUND_COUNT)
        return COMMAND_FINISHED;
    const auto kind = static_cast<GameSettings::GroundType>(ground);
    // Either branch touches just the one ground and pace given; covering walking and running takes
    // two commands. Going back to the default needs no name, so null is passed. Other choice
    // values do nothing.
    if (setToSpecial.GetInt() == SET_TO_SPECIAL)
        player->soundController->OverrideFootstepSound(true, kind, running.GetBool(), footstepName.GetString());
    else if (setToSpecial.GetInt() == SET_TO_DEFAULT)
        player->soundController->OverrideFootstepSound(false, kind, running.GetBool(), nullptr);
    return COMMAND_FINISHED;
}

ScriptCommand* CommandSetFootstepSound::Copy() const
{
    auto* copy = new CommandSetFootstepSound();
    // As in the sound element command, each parameter is copied by hand and needs its own line.
    copy->SetActive(IsActive());
    copy->setToSpecial = setToSpecial;
    copy->footstepName = footstepName;
    copy->groundType = groundType;
    copy->running = running;
    return copy;
}

// ---- Inner monologue ----------------------------------------------------------------------------

CommandInnerMonologue::CommandInnerMonologue()
{
    monologueNumber.SetInt(0);
    // 0 is the first entry of WAIT_LABELS, so a new command does not hold up its script.
    waitUntilFinished.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    volumeDucking.SetFloat(0.5f);
    onlyPlayIfNonePlaying.SetBool(false);
}

void CommandInnerMonologue::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandInnerMonologue", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("MonologueNumber", &monologueNumber);
    serializer->Update("WaitUntilFinished", &waitUntilFinished);
    serializer->Update("Volume ducking", &volumeDucking);
    serializer->Update("Only play if not playing", &onlyPlayIfNonePlaying);
    serializer->SectionEnd();
}

String CommandInnerMonologue::GetItemString() const
{
    return GetActiveBoxString() + "Start Inner Monologue #" + ScriptItemText::Field(monologueNumber) + ", " +
           SfxLabelField(WAIT_LABELS, waitUntilFinished.GetInt()) + ", volume ducking: " +
           ScriptItemText::Field(volumeDucking) + ", only play when no monologue is playing " +
           ScriptItemText::Field(onlyPlayIfNonePlaying);
}

bool CommandInnerMonologue::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Four fields are always shown, so the number is fixed, unlike in the footstep command.
    fieldIndex -= 4;
    return false;
}

String CommandInnerMonologue::Validate(const Script*, int&) const
{
    if (!InnerMonologue::Instance().HasEntry(monologueNumber.GetInt()))
        return String("CL1|Inner-Monologue with that id does not exist");
    return String();
}

ScriptCommand::CommandResult CommandInnerMonologue::Execute()
{
    InnerMonologue& monologue = InnerMonologue::Instance();
    const int entry = monologueNumber.GetInt();
    // An unknown number fails the command, although Validate already reports it, because Execute
    // does not rely on that check having been made.
    if (!monologue.HasEntry(entry))
        return COMMAND_FAILED;
    // A line that is skipped ends the command at once even if waiting was chosen, so the script
    // does not wait for a monologue it did not start.
    if (onlyPlayIfNonePlaying.GetBool() && monologue.IsInnermonologuePlaying())
        return COMMAND_FINISHED;
    monologue.PlayEntry(entry, false, volumeDucking.GetFloat());
    // Only the value 1 waits; the end is then found through IsFinished.
    return waitUntilFinished.GetInt() == 1 ? COMMAND_NOTYETFINISHED : COMMAND_FINISHED;
}

bool CommandInnerMonologue::IsFinished()
{
    // Asks for this entry and not for any monologue, so the wait ends once this line is no longer
    // playing, even if another one is. The command keeps no state of its own: two commands with
    // the same number watch the same line.
    return !InnerMonologue::Instance().IsEntryPlaying(monologueNumber.GetInt());
}

ScriptCommand* CommandInnerMonologue::Copy() const
{
    auto* copy = new CommandInnerMonologue();
    // Again only the active flag comes from the base class. A wait in progress needs no copying,
    // since IsFinished works from the entry number alone.
    copy->SetActive(IsActive());
    copy->monologueNumber = monologueNumber;
    copy->waitUntilFinished = waitUntilFinished;
    copy->volumeDucking = volumeDucking;
    copy->onlyPlayIfNonePlaying = onlyPlayIfNonePlaying;
    return copy;
}
