/*
 * Turns the listener's distance from the sphere's centre into an ambience crossfade on slot 0 and,
 * at the right crossings, into reverb, stinger, music and volume changes. OnEvent drives this:
 * enter, inside and leave events refresh distance and lastDistance, and comparing the two with
 * innerRadius finds the crossings. The shared flag enterFromOutside says which ambience the fade
 * runs toward, the inner one while true and the outer one while false. Update runs apart from that
 * and keeps the two preload modules placed and updated, with radii that Serialize sets after a
 * read.
 */
#include "Game/GameElements/MixerTransitionSphere.h"

#include "Game/Player/Player.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"

#include <cmath>
#include <vector>

static FactoryRegister<GameElement, MixerTransitionSphere> registerMixerTransitionSphere("MixerTransitionSphere");

namespace
{
constexpr float SPHERE_SETTINGS_TIME = 1.5f;
constexpr float SPHERE_CROSSFADE_TIME = 1.0f;

// An empty name and "do not touch" mean the same here: the caller changes nothing. "none" is not
// matched; ApplySettings tests for it first.
bool SphereLeavesAlone(const String& name)
{
    return name.IsEmpty() || name == "do not touch";
}

// The editor's choice for a music or ambience name.
String SphereEventChoices()
{
    // With two events a and b the hint ends as "combobox [do not touch][none][a][b]".
    String hint("combobox [do not touch][none]");
    std::vector<String> names;
    SoundEngine& engine = SoundEngine::Instance();
    engine.GetAllEventNames(names, "ZAV_01/streams");
    engine.GetAllEventNames(names, "ZAV_01/music");
    for (const String& name : names)
        hint += String("[") + name + "]";
    return hint;
}
} // namespace

MixerTransitionSphere::MixerTransitionSphere() : TriggerShape(ALLOWED_TYPES) {}

float MixerTransitionSphere::GetOuterRadius() const
{
    return GetScale().Length();
}

float MixerTransitionSphere::CrossValue() const
{
    const float outer = GetOuterRadius();
    // With innerRadius 2 and outer radius 6, distance 7 gives 0, distance 3 gives 1 - 1/4 = 0.75
    // and distance 2 gives 1. If innerRadius is not below the outer radius, the two early returns
    // cover the distances between them and the division is not reached.
    if (distance > outer)
        return 0.0f;
    if (distance <= innerRadius)
        return 1.0f;
    // Here inner < distance <= outer, so the ring has a width.
    return 1.0f - (distance - innerRadius) / (outer - innerRadius);
}

void MixerTransitionSphere::Serialize(Serializer* serializer, const char* name)
{
    const bool writing = serializer->IsWriting();
    const String choices = writing ? SphereEventChoices() : String();
    auto eventName = [&](const char* key, String& value)
    {
        if (writing)
            serializer->Hint(key, choices.c_str());
        serializer->Update(key, value);
    };
    serializer->Section("MixerTriggerBox", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Update("Inner Radius", &innerRadius);
    serializer->Section("Reverb Settings", "Unknown");
    serializer->Update("outsideReverb", reverbOutside);
    serializer->Update("outsideReverbAmount", &amountReverbOutside);
    serializer->Update("insideReverb", reverbInside);
    serializer->Update("insideReverbAmount", &amountReverbInside);
    serializer->SectionEnd();
    serializer->Section("Music/Ambience Settings", "Unknown");
    eventName("outer Music Name", outerMusicName);
    serializer->Update("outer Music Volume", &outerMusicVolume);
    serializer->Update("outer Ambience Volume", &outerAmbienceVolume);
    eventName("outer Ambience Name", outerAmbienceName);
    eventName("inner Music Name", innerMusicName);
    serializer->Update("inner Music Volume", &innerMusicVolume);
    serializer->Update("inner Ambience Volume", &innerAmbienceVolume);
    eventName("inner Ambience Name", innerAmbienceName);
    serializer->Update("Stinger Name", stingerName);
    serializer->SectionEnd();
    serializer->Section("Inner Groups", "Unknown");
    preloadInnerModule.Serialize(serializer, name);
    serializer->SectionEnd();
    serializer->Section("OuterGroups", "Unknown");
    preloadOuterModule.Serialize(serializer, name);
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    const float outer = GetOuterRadius();
    // Written as a negated less-than so that a NaN radius is reported too. The report does not
    // stop the setup; the radii below are still assigned.
    if (!(innerRadius < outer))
        Error("MixerTransitionSphere '%s': \"Inner Radius\" %g is not below the outer radius %g; the sphere "
              "switches at once\n",
              name ? name : "", static_cast<double>(innerRadius), static_cast<double>(outer));
    // Assigned after both modules were serialized, so whatever radii that left in them are
    // replaced. With inner 2 and outer 6 the inner module gets 2 and 6, the outer one 6 and 2.
    preloadInnerModule.preloadRadius = innerRadius;
    preloadInnerModule.unloadRadius = outer;
    // Inverted: loaded beyond the outer radius, freed inside the inner one.
    preloadOuterModule.preloadRadius = outer;
    preloadOuterModule.unloadRadius = innerRadius;
    preloadOuterModule.groupsLoaded = true;
    PlaceModules();
}

void MixerTransitionSphere::PlaceModules()
{
    preloadInnerModule.SetPosition(GetPosition());
    preloadOuterModule.SetPosition(GetPosition());
}

void MixerTransitionSphere::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    PlaceModules();
    preloadInnerModule.Update(deltaTime);
    preloadOuterModule.Update(deltaTime);
}

void MixerTransitionSphere::CrossfadeTo(const String& ambience)
{
    if (!SphereLeavesAlone(ambience))
        AmbiencePlayer::Instance().SetAndCrossfadeAmbience(AmbiencePlayer::AMBIENCE_SLOT_0, ambience.c_str(),
                                                           SPHERE_CROSSFADE_TIME, true);
}

void MixerTransitionSphere::ApplySettings(const String& reverb, float amount, float musicVolume,
                                          const String& music, float ambienceVolume)
{
    // The reverb name is handed over as read, while stinger and music are filtered: "none" becomes
    // an empty name, "do not touch" or empty skips the call. Both volumes are set even when the
    // music is left alone.
    SoundEngine::Instance().SetReverb(reverb.c_str(), amount);
    MusicPlayer& player = MusicPlayer::Instance();
    if (stingerName == "none")
        player.SetStinger("", 1.0f, 0.0f);
    else if (!SphereLeavesAlone(stingerName))
        player.SetStinger(stingerName.c_str(), 1.0f, 0.0f);
    player.SetVolume(musicVolume, SPHERE_SETTINGS_TIME, false);
    if (music == "none")
        player.Switch("", SPHERE_SETTINGS_TIME, SPHERE_SETTINGS_TIME, false);
    else if (!SphereLeavesAlone(music))
        player.Switch(music.c_str(), SPHERE_SETTINGS_TIME, SPHERE_SETTINGS_TIME, false);
    AmbiencePlayer::Instance().SetVolume(AmbiencePlayer::AMBIENCE_SLOT_0, ambienceVolume, SPHERE_SETTINGS_TIME);
}

void MixerTransitionSphere::LeaveToInside()
{
    // False means the listener had crossed innerRadius outward and turned back before leaving. The
    // outer settings wait for the leave event, so there is nothing to undo and just the fade ends,
    // at 0.
    if (enterFromOutside)
    {
        ApplySettings(reverbInside, amountReverbInside, innerMusicVolume, innerMusicName, innerAmbienceVolume);
        ReportSphere("inner settings");
    }
    AmbiencePlayer::Instance().LeaveManualCrossFade(AmbiencePlayer::AMBIENCE_SLOT_0, enterFromOutside ? 1.0f : 0.0f,
                                                    0.0f);
}

void MixerTransitionSphere::LeaveToOutside()
{
    // A listener who enters and leaves without reaching innerRadius still has the flag true: the
    // inner settings were not applied, so the outer ones are not sent again.
    if (!enterFromOutside)
    {
        ApplySettings(reverbOutside, amountReverbOutside, outerMusicVolume, outerMusicName, outerAmbienceVolume);
        ReportSphere("outer settings");
    }
    AmbiencePlayer::Instance().LeaveManualCrossFade(AmbiencePlayer::AMBIENCE_SLOT_0, enterFromOutside ? 0.0f : 1.0f,
                                                    0.0f);
}

void MixerTransitionSphere::OnEvent(const GameEvent& event)
{
    TriggerShape::OnEvent(event);
    if (event.type == GameEvent::TYPE_INIT)
    {
        if (Player* player = Player::singletonPointer)
            RegisterNotify(this, player);
        return;
    }
    if (event.type != GameEvent::TYPE_TRIGGERENTER && event.type != GameEvent::TYPE_TRIGGERINSIDE &&
        event.type != GameEvent::TYPE_TRIGGERLEAVE)
        return;
    const GameElement* element = event.parameter.GetGameElement();
    if (element == nullptr)
        element = Player::singletonPointer;
    if (element == nullptr)
        return;
    // The old distance must be saved before the new one overwrites it; the crossing tests below
    // need both.
    lastDistance = distance;
    distance = (element->GetPosition() - GetPosition()).Length();
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    switch (event.type)
    {
    case GameEvent::TYPE_TRIGGERENTER:
        enterFromOutside = true;
        CrossfadeTo(innerAmbienceName);
        break;
    case GameEvent::TYPE_TRIGGERINSIDE:
    {
        // A distance equal to innerRadius counts as outside in both tests, so one passage gives
        // one crossing: with radius 2, steps 1.5, 2.0, 2.5 switch at 2.0 and not again at 2.5.
        if (lastDistance < innerRadius && innerRadius <= distance)
        {
            enterFromOutside = false;
            CrossfadeTo(outerAmbienceName);
        }
        else if (lastDistance >= innerRadius && innerRadius > distance)
            LeaveToInside();
        const float f = CrossValue();
        // f grows toward the centre, so it is mirrored for the way out and the value rises along
        // the walk in both directions. At f = 0.75 it is 0.75 going in and 0.25 going out.
        ambience.SetManualCrossFadeValue(AmbiencePlayer::AMBIENCE_SLOT_0, enterFromOutside ? f : 1.0f - f);
        break;
    }
    default:
        LeaveToOutside();
        break;
    }
}

void MixerTransitionSphere::ReportSphere(const char* what) const
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled())
        return;
    account.Sound(String::Create("mixer sphere %s %s at distance %.2f", GetName() ? GetName() : "", what,
                                 static_cast<double>(distance))
                      .c_str());
}
