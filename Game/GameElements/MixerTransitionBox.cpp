/*
 * Blends music, ambience, reverb and sound groups between a red and a blue side while the listener
 * crosses a box. OnEvent first turns the position into cross values, and the side, band and
 * inner-area methods then read these stored values, so the calculation has to come before them.
 * Passing 0.5 on the main value switches the side; the outer band fades ambience slot 1 and the
 * inner area slot 0. When the band is left on the side opposite the entry, the entry side's groups
 * are freed and a flag is set, and Update does the loading later.
 */
#include "Game/GameElements/MixerTransitionBox.h"

#include "Game/Player/Player.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundGroup.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameElement, MixerTransitionBox> registerMixerTransitionBox("MixerTransitionBox");

namespace
{
// Names in the data for the two ids that are not sound events; MixerIdToName and NameToId share
// them so that writing and reading agree.
constexpr const char* MIXER_NONE = "none";
constexpr const char* MIXER_DO_NOT_TOUCH = "do not touch";
constexpr float MIXER_CROSSFADE_TIME = 1.0f;
constexpr float MIXER_MUSIC_VOLUME_TIME = 1.5f;
constexpr float MIXER_INNER_LEAVE_TIME = 0.1f;
constexpr float MIXER_AMBIENCE_VOLUME_TIME = 0.5f;
// "Percentage to middle" is kept this far inside (0, 1): both halves divide by it.
constexpr float MIXER_MIDDLE_MARGIN = 0.001f;
// Below this inner length the blue and red bands leave nothing to divide by.
constexpr float MIXER_MIN_INNER = 0.001f;

// The name a stored id is written back as: the whole path, which reading takes back to the same id.
String MixerIdToName(int id)
{
    if (id == MixerTransitionBox::ID_SILENCE)
        return String(MIXER_NONE);
    if (id == MixerTransitionBox::ID_DO_NOT_TOUCH)
        return String(MIXER_DO_NOT_TOUCH);
    return SoundEngine::Instance().GetEventPathFromUniqueId(id);
}

// 0 at the negative face, 1 at the positive one; a flat axis has no position along it and reads the middle.
float MixerAxisValue(float local, float halfSize)
{
    // With a half size of 10, a local value of -10 gives 0, 5 gives 0.75, and 30 is clamped to 1.
    return halfSize > 0.0f ? std::clamp(0.5f + local / (2.0f * halfSize), 0.0f, 1.0f) : 0.5f;
}
} // namespace

MixerTransitionBox::MixerTransitionBox() : TriggerShape(ALLOWED_TYPES) {}

MixerTransitionBox::~MixerTransitionBox()
{
    SoundEngine& engine = SoundEngine::Instance();
    // Goes through both sides, whichever was loaded last, and frees only groups that still have a
    // load counted.
    for (const AudioSetting& setting : audioSettings)
        for (const String& path : setting.loadGroups)
            if (SoundGroup* group = engine.GetSoundGroup(path.c_str()))
                if (group->GetLoadedCount() >= 1)
                    group->FreeEventData(false);
}

// An empty name means that the sound is left alone, not that it falls silent; silence has to be
// asked for by "none".
int MixerTransitionBox::NameToId(const String& name)
{
    if (name == MIXER_NONE)
        return ID_SILENCE;
    if (name.IsEmpty() || name == MIXER_DO_NOT_TOUCH)
        return ID_DO_NOT_TOUCH;
    return SoundEngine::Instance().GetEventUniqueIdFromEventName(name.c_str());
}

// The number is the index of the entry in the "Area Type" combobox. For 0, "do not change", and
// for unknown numbers it returns false and leaves the area argument as it was.
bool MixerTransitionBox::AreaOfType(int areaType, int& area)
{
    switch (areaType)
    {
    case 1: area = AREA_BOTH; return true;
    case 2: area = AREA_EXTERIOR; return true;
    case 3: area = AREA_INTERIOR; return true;
    default: return false;
    }
}

// ---- Data --------------------------------------------------------------------------------------

void MixerTransitionBox::SerializeSide(Serializer* serializer, Side side, const char* prefix)
{
    AudioSetting& s = audioSettings[side];
    // Only the ids are kept at run time, so the names are rebuilt from them for the write and
    // freed again below.
    if (serializer->IsWriting())
    {
        s.musicName = MixerIdToName(s.musicId);
        s.ambienceName = MixerIdToName(s.ambienceId);
        s.stingerName = MixerIdToName(s.stingerId);
    }
    const String p(prefix);
    serializer->Update((p + " Music Name").c_str(), s.musicName);
    serializer->Update((p + " Music Volume").c_str(), &s.musicVolume);
    serializer->Update((p + " Ambience Volume").c_str(), &s.ambienceVolume);
    serializer->Update((p + " Ambience Name").c_str(), s.ambienceName);
    serializer->Update((p + " Stinger").c_str(), s.stingerName);
    serializer->Hint((p + " Area Type").c_str(), "combobox [do not change][both][exterior][interior]");
    serializer->Update((p + " Area Type").c_str(), &s.areaType);
    // After a read the names must stay, because ApplyRead still has to turn them into ids; it
    // frees them itself.
    if (serializer->IsWriting())
    {
        s.musicName.Free();
        s.ambienceName.Free();
        s.stingerName.Free();
    }
}

void MixerTransitionBox::SerializeGroups(Serializer* serializer, Side side, const char* countKey,
                                         const char* groupKey)
{
    std::vector<String>& groups = audioSettings[side].loadGroups;
    int count = static_cast<int>(groups.size());
    serializer->Update(countKey, &count);
    // The count is limited before the resize, since a negative one cast to size_t would ask for an
    // enormous vector: -3 is reported and becomes 0.
    if (count < 0 || count > MAX_GROUPS)
    {
        Error("MixerTransitionBox '%s': \"%s\" %d is outside 0..%d; %d taken\n", GetName() ? GetName() : "",
              countKey, count, MAX_GROUPS, std::clamp(count, 0, MAX_GROUPS));
        count = std::clamp(count, 0, MAX_GROUPS);
    }
    groups.resize(static_cast<size_t>(count));
    // The index fills the key's %d and starts at 0, so the first red group is "redGroup0".
    for (int i = 0; i < count; ++i)
        serializer->Update(String::Create(groupKey, i).c_str(), groups[static_cast<size_t>(i)]);
}

void MixerTransitionBox::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MixerBox", name);
    TriggerShape::Serialize(serializer, name);
    AudioSetting& blue = audioSettings[SIDE_BLUE];
    AudioSetting& red = audioSettings[SIDE_RED];
    serializer->Update("redReverb", red.reverb);
    serializer->Update("redReverbAmount", &red.reverbAmount);
    serializer->Update("blueReverb", blue.reverb);
    serializer->Update("blueReverbAmount", &blue.reverbAmount);
    serializer->Update("use music volume", &useMusicVolumeSetting);
    serializer->Update("use ambience volume", &useAmbienceVolumeSetting);

    serializer->Section("Box Settings", "Unknown");
    serializer->Update("Percentage to middle", &percentageToMiddle);
    serializer->Update("Percent Add Blue", &additionalToBlue);
    serializer->Update("Percent Add Red", &additionalToRed);
    serializer->Update("Percent Add Left", &additionalToLeft);
    serializer->Update("Percent Add Right", &additionalToRight);
    serializer->SectionEnd();

    serializer->Section("MusicSettings", "Unknown");
    SerializeSide(serializer, SIDE_RED, "red");
    SerializeSide(serializer, SIDE_BLUE, "blue");
    serializer->SectionEnd();

    serializer->Section("groupsToLoad", "Unknown");
    SerializeGroups(serializer, SIDE_RED, "numGroupsRed", "redGroup%d");
    SerializeGroups(serializer, SIDE_BLUE, "numGroupsBlue", "blueGroup%d");
    serializer->SectionEnd();
    serializer->SectionEnd();
    // Runs after the last section because it needs the names of both sides, the bands and the
    // middle all read.
    if (serializer->IsReading())
        ApplyRead(name);
}

void MixerTransitionBox::ApplyRead(const char* name)
{
    for (AudioSetting& s : audioSettings)
    {
        s.musicId = NameToId(s.musicName);
        s.stingerId = NameToId(s.stingerName);
        s.ambienceId = NameToId(s.ambienceName);
        s.musicName.Free();
        s.stingerName.Free();
        s.ambienceName.Free();
    }
    const char* who = name ? name : "";
    // Both halves of the main value divide by the middle and by what is left of it.
    if (!(percentageToMiddle >= MIXER_MIDDLE_MARGIN && percentageToMiddle <= 1.0f - MIXER_MIDDLE_MARGIN))
    {
        // The range test is written negated so that NaN fails it and gets here; clamp would hand
        // NaN on, so it becomes 0.5. Other values go to the nearer limit: 0 becomes 0.001 and 1.5
        // becomes 0.999.
        const float fixed = std::isnan(percentageToMiddle)
                                ? 0.5f
                                : std::clamp(percentageToMiddle, MIXER_MIDDLE_MARGIN, 1.0f - MIXER_MIDDLE_MARGIN);
        Error("MixerTransitionBox '%s': \"Percentage to middle\" %g is not inside (0, 1); %g taken\n", who,
              static_cast<double>(percentageToMiddle), static_cast<double>(fixed));
        percentageToMiddle = fixed;
    }
    // Only reported, and the bands keep their read values: CalculateCrossValue makes the same test
    // and falls back to the plain position. Bands of 0.5 and 0.5, for example, leave 0.
    if (!(1.0f - additionalToBlue - additionalToRed >= MIXER_MIN_INNER))
        Error("MixerTransitionBox '%s': the blue and red bands (%g + %g) leave no inner length; the main value "
              "follows the plain position\n",
              who, static_cast<double>(additionalToBlue), static_cast<double>(additionalToRed));
    const Vector3 s = GetScale();
    if (!(s.x > 0.0f) || !(s.z > 0.0f))
        Error("MixerTransitionBox '%s': scale (%g, %g) on x or z is not positive; that axis reads the middle\n", who,
              static_cast<double>(s.x), static_cast<double>(s.z));
}

void MixerTransitionBox::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("MixerTransitionBox", name);
    TriggerShape::SerializeSaveData(serializer, name);
    // Worked out only for a write, and false without a player or a shape. On a read the stored
    // flag decides whether the values below are taken; for a player outside, they are neither
    // saved nor changed by the load.
    bool isPlayerInside = false;
    if (serializer->IsWriting())
        if (const Player* player = Player::singletonPointer)
            isPlayerInside = GetShape() != nullptr && GetShape()->IsInside(player->GetPosition());
    serializer->Update("isPlayerInside", &isPlayerInside);
    if (isPlayerInside)
    {
        serializer->Update("wasInsideInnerArea", &wasInsideInnerArea);
        serializer->Update("isInsideAdditionalArea", &isInsideAdditionalArea);
        serializer->Update("isInsideCrossfadeArea", &isInsideCrossfadeArea);
        serializer->Update("crossZValue", &crossZValue);
        serializer->Update("crossXValue", &crossXValue);
        serializer->Update("crossMainValue", &crossMainValue);
        serializer->Update("lastCrossMainValue", &lastCrossMainValue);
        serializer->Update("enteredAdditionalAreaFromOutside", &enteredAdditionalAreaFromOutside);
        serializer->Update("oldLastCrossValue", &oldLastCrossValue);
        serializer->Update("crossAdditionalValue", &crossAdditionalValue);
        serializer->Update("enteredFromRedSide", &enteredFromRedSide);
        // Passes through an int so that an unknown number can be caught before it becomes an enum
        // value.
        int position = listenerPosition;
        serializer->Update("listenerPosition", &position);
        if (serializer->IsReading())
        {
            if (position < POSITION_OUTSIDE || position > POSITION_INNER_AREA)
            {
                Error("MixerTransitionBox '%s': save data \"listenerPosition\" %d unknown; outside taken\n",
                      name ? name : "", position);
                position = POSITION_OUTSIDE;
            }
            listenerPosition = static_cast<ListenerPosition>(position);
        }
        serializer->Update("loadedRedGroups", &loadedRedGroups);
        serializer->Update("loadedBlueGroups", &loadedBlueGroups);
        serializer->Update("lastListenerSquareDistance", &lastListenerSquareDistance);
        serializer->Update("invertCrossFadeValue", &invertCrossFadeValue);
        // Saved as well, so that a load still waiting at the time of the save is carried out by
        // Update afterwards.
        serializer->Update("shouldLoadRedSoundGroups", &shouldLoadRedSoundGroups);
        serializer->Update("shouldLoadBlueSoundGroups", &shouldLoadBlueSoundGroups);
    }
    serializer->SectionEnd();
}

// ---- Cross values ------------------------------------------------------------------------------

void MixerTransitionBox::CalculateCrossValue(const Vector3& position)
{
    // Brings the point into the box's frame by taking off the position and then undoing the
    // rotation. The scale stays in, since MixerAxisValue takes it as the half size.
    Vector3 local = GetRotation().Inverse() * (position - GetPosition());
    local.y = 0.0f;
    const Vector3 s = GetScale();
    crossZValue = MixerAxisValue(local.z, s.z);
    crossXValue = MixerAxisValue(local.x, s.x);
    // Stretches the length between the bands to 0..1, then bends it so that the chosen middle
    // lands on 0.5. With bands of 0.1 each and a middle of 0.25, z 0.2 gives m 0.125 and main
    // 0.25, z 0.3 gives 0.5, and z 0.9 gives 1. The result is not clamped: inside the blue band it
    // falls below 0, inside the red band it rises above 1.
    const float inner = 1.0f - additionalToBlue - additionalToRed;
    const float m = inner >= MIXER_MIN_INNER ? (crossZValue - additionalToBlue) / inner : crossZValue;
    const float p = percentageToMiddle;
    crossMainValue = m < p ? 0.5f * m / p : 0.5f + 0.5f * (m - p) / (1.0f - p);
}

bool MixerTransitionBox::IsInsideInnerArea() const
{
    // The limits are inclusive, so with a band of width 0 even the face itself counts as inner,
    // and CalculateAdditionalValue does not come to divide by that width.
    return additionalToLeft <= crossXValue && crossXValue <= 1.0f - additionalToRight &&
           additionalToBlue <= crossZValue && crossZValue <= 1.0f - additionalToRed;
}

float MixerTransitionBox::CalculateAdditionalValue()
{
    // Returns without writing the member, which keeps the last value measured in the band.
    // LeaveAdditionalArea depends on that when the listener has just stepped inside.
    if (IsInsideInnerArea())
        return 1.0f;
    // In a band x < width, so its width is above 0 there.
    float ax = 0.0f;
    float az = 0.0f;
    bool inX = false;
    bool inZ = false;
    if (crossXValue < additionalToLeft)
    {
        // Runs from 0 at the face to 1 at the inner edge: with a left band of 0.2, x 0.05 gives
        // 0.25. The other three bands work the same way from their own faces.
        ax = crossXValue / additionalToLeft;
        inX = true;
    }
    else if (crossXValue > 1.0f - additionalToRight)
    {
        ax = (1.0f - crossXValue) / additionalToRight;
        inX = true;
    }
    if (crossZValue < additionalToBlue)
    {
        az = crossZValue / additionalToBlue;
        inZ = true;
    }
    else if (crossZValue > 1.0f - additionalToRed)
    {
        az = (1.0f - crossZValue) / additionalToRed;
        inZ = true;
    }
    // In a corner the listener is in two bands, and the two ratios are joined as the sides of a
    // right triangle: 0.3 and 0.4 give 0.5.
    if (inX && inZ)
        crossAdditionalValue = std::sqrt(ax * ax + az * az);
    else
        crossAdditionalValue = inX ? ax : az;
    return crossAdditionalValue;
}

// ---- Events ------------------------------------------------------------------------------------

bool MixerTransitionBox::PositionOf(const GameEvent& event, Vector3& position)
{
    // The element carried by the event comes first and the player is the fallback. With neither,
    // the position is left unset and the caller must skip the event, as both cases in OnEvent do.
    const GameElement* element = event.parameter.GetGameElement();
    if (element == nullptr)
        element = Player::singletonPointer;
    if (element == nullptr)
        return false;
    position = element->GetPosition();
    return true;
}

void MixerTransitionBox::OnEvent(const GameEvent& event)
{
    TriggerShape::OnEvent(event);
    Vector3 p;
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        if (Player* player = Player::singletonPointer)
            RegisterNotify(this, player);
        break;
    case GameEvent::TYPE_TRIGGERENTER:
        if (!PositionOf(event, p))
            break;
        CalculateCrossValue(p);
        CalculateAdditionalValue();
        lastCrossMainValue = crossMainValue;
        lastCrossAdditionalValue = crossAdditionalValue;
        // Has to be known before EnterAdditionalArea, which picks the entry side's ambience by it.
        // It stays fixed for the whole visit, and exactly 0.5 counts as red.
        enteredFromRedSide = crossMainValue >= 0.5f;
        EnterAdditionalArea(true);
        // The listener counts as in the band even if the first position is already further in; the
        // next inside event then makes the change to the inner area.
        listenerPosition = POSITION_ADDITIONAL_AREA;
        wasInsideInnerArea = false;
        ReportCross("entered");
        break;
    case GameEvent::TYPE_TRIGGERLEAVE:
        // The box can be left straight from the inner area, by a jump for instance. The step
        // through the band is then made up for, so that slot 0 is released as well as slot 1. No
        // new position is taken, so the values of the last event decide.
        if (listenerPosition != POSITION_ADDITIONAL_AREA)
        {
            LeaveInnerArea();
            EnterAdditionalArea(false);
        }
        LeaveAdditionalArea();
        listenerPosition = POSITION_OUTSIDE;
        wasInsideInnerArea = false;
        ReportCross("left");
        break;
    case GameEvent::TYPE_TRIGGERINSIDE:
    {
        if (!PositionOf(event, p))
            break;
        // The old values have to be kept before the new ones are calculated, as the side switch is
        // found by comparing the two.
        lastCrossMainValue = crossMainValue;
        lastCrossAdditionalValue = crossAdditionalValue;
        CalculateCrossValue(p);
        CalculateAdditionalValue();
        // Landing exactly on 0.5 counts as a crossing from either side: 0.4 to 0.5 is up, 0.6 to
        // 0.5 is down.
        const bool up = lastCrossMainValue < 0.5f && 0.5f <= crossMainValue;
        const bool down = lastCrossMainValue > 0.5f && 0.5f >= crossMainValue;
        if (up || down)
        {
            SwitchToSide(up ? SIDE_RED : SIDE_BLUE);
            // The flag still describes the previous event here, so this catches a listener who
            // reached the other side from the band and not through the inner area.
            if (!wasInsideInnerArea)
                HardAdditionalAreaSwitch();
        }
        const bool inner = IsInsideInnerArea();
        if (inner && !wasInsideInnerArea)
        {
            // The band is closed first, with the direction and value it was walked with, before
            // slot 0 begins its own cross-fade.
            LeaveAdditionalArea();
            EnterInnerArea();
            listenerPosition = POSITION_INNER_AREA;
        }
        else if (!inner && wasInsideInnerArea)
        {
            LeaveInnerArea();
            EnterAdditionalArea(false);
            listenerPosition = POSITION_ADDITIONAL_AREA;
        }
        else if (inner)
            InsideInnerArea();
        else
            InsideAdditionalArea();
        // Updated last, because the tests above compare the new state with the previous one.
        wasInsideInnerArea = inner;
        break;
    }
    default:
        break;
    }
}

// Applies one side's settings except its ambience, which the band and inner-area methods fade. The
// reverb is set on each switch, while stinger and music can be kept by their ids, the music volume
// by its switch and the area by its type.
void MixerTransitionBox::SwitchToSide(Side side)
{
    const AudioSetting& s = audioSettings[side];
    SoundEngine::Instance().SetReverb(s.reverb.c_str(), s.reverbAmount);
    MusicPlayer& music = MusicPlayer::Instance();
    if (s.stingerId != ID_DO_NOT_TOUCH)
        music.SetStinger(s.stingerId, 1.0f, 0.0f);
    if (useMusicVolumeSetting)
        music.SetVolume(s.musicVolume, MIXER_MUSIC_VOLUME_TIME, false);
    if (s.musicId != ID_DO_NOT_TOUCH)
        music.Switch(s.musicId, MIXER_CROSSFADE_TIME, MIXER_CROSSFADE_TIME, false);
    int area = AREA_BOTH;
    if (AreaOfType(s.areaType, area))
        SoundEngine::Instance().SetArea(static_cast<LevelArea>(area));
    ReportCross(side == SIDE_RED ? "switched to red" : "switched to blue");
}

void MixerTransitionBox::HardAdditionalAreaSwitch()
{
    Warning("MixerBox: HardAdditionalAreaSwitch happened\n");
    AmbiencePlayer::Instance().StopAmbience(AmbiencePlayer::AMBIENCE_SLOT_1, 0.0f);
}

// ---- Outer band (slot 1) -----------------------------------------------------------------------

void MixerTransitionBox::EnterAdditionalArea(bool fromOutside)
{
    // Coming in from outside while slot 0 already carries an ambience, and the
    // side entered from brings one of its own, the band's slot 1 fades out
    // rather than play over both.
    if (fromOutside)
    {
        AmbiencePlayer& ambience = AmbiencePlayer::Instance();
        const int entryAmbience = audioSettings[enteredFromRedSide ? SIDE_RED : SIDE_BLUE].ambienceId;
        if (!ambience.IsFree(AmbiencePlayer::AMBIENCE_SLOT_0) && entryAmbience != ID_DO_NOT_TOUCH)
            ambience.StopAmbience(AmbiencePlayer::AMBIENCE_SLOT_1, MIXER_CROSSFADE_TIME);
    }
    // Keeps the direction of travel, which InsideAdditionalArea and LeaveAdditionalArea need to
    // tell the start of the band from its end.
    enteredAdditionalAreaFromOutside = fromOutside;
    isInsideAdditionalArea = true;
}

void MixerTransitionBox::InsideAdditionalArea()
{
    // Makes the fade grow from 0 at the edge the listener came in by to 1 at the other. A quarter
    // of the way in from the face, the value 0.25 stays 0.25 for someone from outside and becomes
    // 0.75 for someone from inside.
    const float v = enteredAdditionalAreaFromOutside ? crossAdditionalValue : 1.0f - crossAdditionalValue;
    AmbiencePlayer::Instance().SetManualCrossFadeValue(AmbiencePlayer::AMBIENCE_SLOT_1, v);
}

void MixerTransitionBox::LeaveAdditionalArea()
{
    isInsideAdditionalArea = false;
    const float v = crossAdditionalValue;
    const bool fromOutside = enteredAdditionalAreaFromOutside;
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    // Settles the fade at the end the listener is nearer to: 0 when they turned back, 1 when they
    // went through. Someone from inside who leaves at 0.2 has covered 0.8 of the band, so the fade
    // ends at 1.
    if ((fromOutside && v < 0.5f) || (!fromOutside && v > 0.5f))
        ambience.LeaveManualCrossFade(AmbiencePlayer::AMBIENCE_SLOT_1, 0.0f, 0.0f);
    else if ((fromOutside && v > 0.5f) || (!fromOutside && v < 0.5f))
        ambience.LeaveManualCrossFade(AmbiencePlayer::AMBIENCE_SLOT_1, 1.0f, 0.0f);
    // Called on leaving the band in either direction; it does nothing while the listener is still
    // on the side they entered from.
    PrepareSoundGroups();
}

// ---- Inner area (slot 0) -----------------------------------------------------------------------

void MixerTransitionBox::EnterInnerArea()
{
    isInsideCrossfadeArea = true;
    // The fade leads to the ambience of the opposite side and should begin near 0 where the
    // listener stands. The main value is high at red, so it is inverted there: entering at 0.9
    // starts the fade at 0.1.
    const bool atRed = crossMainValue > 0.5f;
    invertCrossFadeValue = atRed;
    const int target = audioSettings[atRed ? SIDE_BLUE : SIDE_RED].ambienceId;
    if (target != ID_DO_NOT_TOUCH)
        AmbiencePlayer::Instance().SetAndCrossfadeAmbience(AmbiencePlayer::AMBIENCE_SLOT_0, target,
                                                           MIXER_CROSSFADE_TIME, true);
}

void MixerTransitionBox::InsideInnerArea()
{
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    const float main = crossMainValue;
    ambience.SetManualCrossFadeValue(AmbiencePlayer::AMBIENCE_SLOT_0, invertCrossFadeValue ? 1.0f - main : main);
    // The volume is mixed in proportion to the main value: with red 0.8, blue 0.4 and main 0.25 it
    // is 0.2 + 0.3 = 0.5.
    const float red = audioSettings[SIDE_RED].ambienceVolume;
    const float blue = audioSettings[SIDE_BLUE].ambienceVolume;
    if (useAmbienceVolumeSetting && ((enteredFromRedSide && blue >= 0.0f) || red >= 0.0f))
        ambience.SetVolume(AmbiencePlayer::AMBIENCE_SLOT_0, red * main + blue * (1.0f - main), 0.0f);
}

void MixerTransitionBox::LeaveInnerArea()
{
    isInsideCrossfadeArea = false;
    const float main = crossMainValue;
    // Ending at 0 goes back to the ambience before the fade, ending at 1 completes it. For an
    // entry from red, leaving at main 0.8 gives 0 and leaving at 0.3 gives 1.
    const bool onEntrySide = (main > 0.5f && enteredFromRedSide) || (main < 0.5f && !enteredFromRedSide);
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    ambience.LeaveManualCrossFade(AmbiencePlayer::AMBIENCE_SLOT_0, onEntrySide ? 0.0f : 1.0f,
                                  MIXER_INNER_LEAVE_TIME);
    if (!useAmbienceVolumeSetting)
        return;
    // A negative volume on the side being left by means that the slot's volume is not changed.
    const float volume = audioSettings[main < 0.5f ? SIDE_BLUE : SIDE_RED].ambienceVolume;
    if (volume >= 0.0f)
        ambience.SetVolume(AmbiencePlayer::AMBIENCE_SLOT_0, volume, MIXER_AMBIENCE_VOLUME_TIME);
}

// ---- Sound groups ------------------------------------------------------------------------------

void MixerTransitionBox::PrepareSoundGroups()
{
    // Acts only when the listener has come through to the other side: after an entry from blue, a
    // main value of 0.8 frees the blue groups and asks for the red ones. The load is only flagged,
    // because the freed groups may still be queued.
    const Side now = crossMainValue > 0.5f ? SIDE_RED : SIDE_BLUE;
    const Side from = enteredFromRedSide ? SIDE_RED : SIDE_BLUE;
    if (now == from)
        return;
    FreeGroups(from);
    if (now == SIDE_RED)
        shouldLoadRedSoundGroups = true;
    else
        shouldLoadBlueSoundGroups = true;
}

void MixerTransitionBox::FreeGroups(Side side)
{
    SoundEngine& engine = SoundEngine::Instance();
    // A path the engine does not know is passed over silently here; LoadGroups is the one that
    // reports it.
    for (const String& path : audioSettings[side].loadGroups)
        if (SoundGroup* group = engine.GetSoundGroup(path.c_str()))
            group->FreeEventData(false);
    (side == SIDE_RED ? loadedRedGroups : loadedBlueGroups) = false;
}

bool MixerTransitionBox::AnyQueuedForFreeing(Side side) const
{
    SoundEngine& engine = SoundEngine::Instance();
    for (const String& path : audioSettings[side].loadGroups)
        if (const SoundGroup* group = engine.GetSoundGroup(path.c_str()))
            if (group->IsQueuedForFreeing())
                return true;
    return false;
}

// With onlyUnloaded set, a group that already has a load counted is left as it is; otherwise each
// group found is loaded whatever its count. An unknown path is reported and does not stop the
// rest.
void MixerTransitionBox::LoadGroups(Side side, bool onlyUnloaded)
{
    SoundEngine& engine = SoundEngine::Instance();
    for (const String& path : audioSettings[side].loadGroups)
    {
        SoundGroup* group = engine.GetSoundGroup(path.c_str());
        if (group == nullptr)
        {
            Error("MixerTransitionBox '%s': no sound group %s\n", GetName() ? GetName() : "", path.c_str());
            continue;
        }
        if (!onlyUnloaded || group->GetLoadedCount() <= 0)
            group->LoadEventData(false);
    }
    (side == SIDE_RED ? loadedRedGroups : loadedBlueGroups) = true;
}

void MixerTransitionBox::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    // The flag stays set while a group of the opposite side is still queued for freeing, so the
    // test is repeated in each update until the load can go ahead.
    if (shouldLoadRedSoundGroups && !AnyQueuedForFreeing(SIDE_BLUE))
    {
        LoadGroups(SIDE_RED, false);
        shouldLoadRedSoundGroups = false;
    }
    if (shouldLoadBlueSoundGroups && !AnyQueuedForFreeing(SIDE_RED))
    {
        LoadGroups(SIDE_BLUE, true);
        shouldLoadBlueSoundGroups = false;
    }
}

void MixerTransitionBox::ReportCross(const char* what) const
{
    RunAccount& account = RunAccount::Instance();
    // Leaves before the text is built, so the calls cost next to nothing while the account is off.
    // The line shows the engine's current reverb, which is why SwitchToSide reports only after
    // setting it.
    if (!account.IsEnabled())
        return;
    const SoundEngine& engine = SoundEngine::Instance();
    account.Sound(String::Create("mixer box %s %s: cross z %.2f x %.2f main %.2f additional %.2f, reverb %s %.2f",
                                 GetName() ? GetName() : "", what, static_cast<double>(crossZValue),
                                 static_cast<double>(crossXValue), static_cast<double>(crossMainValue),
                                 static_cast<double>(crossAdditionalValue),
                                 engine.currentReverb.IsEmpty() ? "none" : engine.currentReverb.c_str(),
                                 static_cast<double>(engine.currentReverbAmount))
                      .c_str());
}
