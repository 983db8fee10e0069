/*
 * Changes the surroundings from a script: wind, fog, snow, the negative place and slow motion. The
 * command type decides what the few shared parameters mean, so the same number may be a strength,
 * a count of seconds, a lower bound or a profile index. The item text, the field count, the
 * validation and the execution each switch on that type and have to agree about it. Execute hands
 * the values to the system concerned, without calling Validate first, and finishes at once; fades
 * are left to those systems.
 */
#include "Game/Script/ScriptCommands/CommandChangeEnvironment.h"

#include "Game/Gameplay/FogProfileHandler.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Script/ScriptItemText.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Vector2.h"

#include <cmath>

static FactoryRegister<ScriptCommand, CommandChangeEnvironment>
    registerCommandChangeEnvironment("CommandChangeEnvironment");

namespace
{
// The active level's fog profiles; 0 without a level.
int FogProfileCount()
{
    // The item text and Validate both use this count, so the range shown and the range accepted
    // agree. A level without a fog profile handler also counts as 0.
    const Level* level = World::Instance().activeLevel;
    return level != nullptr && level->fogProfileHandler != nullptr ? level->fogProfileHandler->GetNumberOfProfiles()
                                                                   : 0;
}

bool Outside(float value, float low, float high)
{
    // Both limits count as inside: 1.0 passes a check for 0 to 1.
    return value < low || value > high;
}
} // namespace

CommandChangeEnvironment::CommandChangeEnvironment()
{
    cmdType.SetInt(DEACTIVATE_WIND, ScriptParameter::TYPE_ENUMERATION);
    profiles.SetInt(WindSystem::PROFILE_WIND_1, ScriptParameter::TYPE_ENUMERATION);
    // Both numbers are floats whatever the type, even where they stand for an index or a yes or
    // no. Nothing in this class resets them when the type changes, so 0.5 entered as a strength
    // would next be read as half a second.
    value1.SetFloat(0.0f);
    value2.SetFloat(0.0f);
    boolValue.SetBool(true);
}

void CommandChangeEnvironment::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeEnvironment", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Command Type", &cmdType);
    serializer->Update("Profile", &profiles);
    // The serialized names are fixed and fit only the variance types; under other types this one
    // also carries fade times, strengths and the fog profile index.
    serializer->Update("Lower bound", &value1);
    serializer->Update("Upper bound", &value2);
    serializer->Update("Bool value", &boolValue);
    serializer->SectionEnd();
}

String CommandChangeEnvironment::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " ";
    text += ScriptItemText::Field(cmdType);
    // Appends both numbers with the given words around them; every type that shows two numbers
    // goes through here, apart from those that pair one number with another parameter.
    const auto bounds = [&](const char* first, const char* second, const char* last)
    {
        text += first;
        text += ScriptItemText::Field(value1);
        text += second;
        text += ScriptItemText::Field(value2);
        text += last;
    };
    switch (cmdType.GetInt())
    {
    case DEACTIVATE_WIND:
        text += " in ";
        text += ScriptItemText::Field(value1);
        text += " seconds";
        break;
    case FADE_TO_PROFILE:
    case FORCE_LOAD_PROFILE:
        text += " ";
        text += ScriptItemText::Field(profiles);
        // Only the fade takes a time; a forced load shows the profile alone.
        if (cmdType.GetInt() == FADE_TO_PROFILE)
        {
            text += " in ";
            text += ScriptItemText::Field(value1);
            text += " seconds";
        }
        break;
    case SET_STRENGTH:
        text += " to ";
        text += ScriptItemText::Field(value1);
        break;
    case SET_VARIANCE:
    case SET_VARIANCE_CHANGE_TIME:
    case SET_VARIANCE_FADE_TIME:
        bounds(" lower bound to ", ", upper bound to ", "");
        break;
    case SET_WIND_DIRECTION:
        bounds(" to Vector2 X: ", " , Y: ", " . Note that this Vector will get Normalized if it isn't already.");
        break;
    case SET_NEGATIVE_PLACE:
    case ENTER_SHADOW_RIFT:
        bounds(" to ", ", in ", " seconds");
        break;
    case USE_STRONG_BLOW:
        text += " set to ";
        text += ScriptItemText::Field(value1);
        break;
    case FADE_TO_FOG_PROFILE:
        // With 4 profiles this reads "(0 - 3)". The temporary string lives until the end of the
        // full expression, so its c_str() stays valid throughout the call.
        bounds(" ", String::Create(" (0 - %d) in ", FogProfileCount() - 1).c_str(), " seconds");
        break;
    case PAUSE_WIND:
        bounds(" set to ", " (1 = Pause, 0 = Resume) in ", " seconds (Fade Time has no effect on resume)");
        break;
    case ACTIVATE_SNOW:
        text += " ";
        text += ScriptItemText::Field(boolValue);
        break;
    case WIND_KEEPS_AMBIENCE:
        text += " ";
        text += ScriptItemText::Field(boolValue);
        text += ", dynamic Wind volume set to ";
        text += ScriptItemText::Field(value1);
        break;
    case ENABLE_SLOW_MOTION:
        text += " to ";
        text += ScriptItemText::Field(boolValue);
        break;
    default:
        break;
    }
    return text;
}

// Counts the fields GetItemString shows, the command type included: SET_STRENGTH gives 2,
// SET_VARIANCE 3. A type whose text gains or loses a field must move to the matching group here,
// or the index handed on by StartInPlaceEditing is off.
int CommandChangeEnvironment::CountShownFields() const
{
    switch (cmdType.GetInt())
    {
    case DEACTIVATE_WIND:
    case FORCE_LOAD_PROFILE:
    case SET_STRENGTH:
    case USE_STRONG_BLOW:
    case ACTIVATE_SNOW:
    case ENABLE_SLOW_MOTION:
        return 2;
    case FADE_TO_PROFILE:
    case SET_VARIANCE:
    case SET_VARIANCE_CHANGE_TIME:
    case SET_VARIANCE_FADE_TIME:
    case SET_WIND_DIRECTION:
    case SET_NEGATIVE_PLACE:
    case FADE_TO_FOG_PROFILE:
    case ENTER_SHADOW_RIFT:
    case PAUSE_WIND:
    case WIND_KEEPS_AMBIENCE:
        return 3;
    default:
        return 1;
    }
}

bool CommandChangeEnvironment::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // The amount depends on the current type, unlike commands with a fixed number of fields.
    fieldIndex -= CountShownFields();
    return false;
}

String CommandChangeEnvironment::Validate(const Script*, int&) const
{
    const float first = value1.GetFloat();
    const float second = value2.GetFloat();
    // Reports one problem at a time: the first number's message, then the second's, and the order
    // of the two only when each is acceptable alone. Variance bounds 0.5 and 0.2 are both in range
    // but fail on order; equal bounds pass.
    const auto ordered = [&](const char* firstBad, const char* secondBad) -> String
    {
        if (firstBad != nullptr)
            return String(firstBad);
        if (secondBad != nullptr)
            return String(secondBad);
        if (second < first)
            return String("CL3|Upper bound must be higher than lower bound");
        return String();
    };
    switch (cmdType.GetInt())
    {
    case DEACTIVATE_WIND:
        return first < 0.0f ? String("CL2|Fade time must be zero or greater") : String();
    case FADE_TO_PROFILE:
        return first < 0.0f ? String("CL3|Fade time must be zero or greater") : String();
    case SET_STRENGTH:
        return Outside(first, 0.0f, 1.0f) ? String("CL2|Base strength must be between 0.0f and 1.0f") : String();
    case SET_VARIANCE:
        return ordered(Outside(first, -1.0f, 1.0f) ? "CL2|Lower bound must be between -1.0f and 1.0f" : nullptr,
                       Outside(second, -1.0f, 1.0f) ? "CL3|Upper bound must be between -1.0f and 1.0f" : nullptr);
    case SET_VARIANCE_CHANGE_TIME:
    case SET_VARIANCE_FADE_TIME:
        return ordered(first < 0.0f ? "CL2|Lower bound must be >= 0" : nullptr,
                       second < 0.0f ? "CL3|Upper bound must be >= 0" : nullptr);
    case SET_WIND_DIRECTION:
        // Only the components are checked, not the length: (1, 1) passes, and Execute then scales
        // it to about (0.71, 0.71).
        if (Outside(first, -1.0f, 1.0f))
            return String("CL2|Vector must be normalized, can't have an absolute X Value greater that 1.0f");
        if (Outside(second, -1.0f, 1.0f))
            return String("CL3|Vector must be normalized, can't have an absolute Y Value greater that 1.0f");
        return String();
    case SET_NEGATIVE_PLACE:
        if (Outside(first, 0.0f, 1.0f))
            return String("CL2|Intensity must be between -0.0f and 1.0f");
        return second < 0.0f ? String("CL3|Fade time must be zero or greater") : String();
    case USE_STRONG_BLOW:
        return first != 0.0f && first != 1.0f ? String("CL1|Value must be 0 (meaning false) or 1 (meaning true)")
                                              : String();
    case FADE_TO_FOG_PROFILE:
        // The negated comparison also rejects a NaN, for which every ordering test is false. With
        // 3 profiles 2.9 passes and runs as index 2; with none, every number is refused.
        if (first < 0.0f || !(first < static_cast<float>(FogProfileCount())))
            return String("CL2|Profile does not exist!");
        return second < 0.0f ? String("CL3|Fade time must be zero or greater") : String();
    case PAUSE_WIND:
        if (!IsNearly(first, 0.0f) && !IsNearly(first, 1.0f))
            return String("CL2|Must be 1.0f (Paused) or 0.0f (Resume)");
        return second < 0.0f ? String("CL3|Fade time must be zero or greater") : String();
    case WIND_KEEPS_AMBIENCE:
        return Outside(first, 0.0f, 1.0f) ? String("CL2|Value must be between 0.0 and 1.0.") : String();
    // Types without a case of their own are accepted as they are, for example those that take only
    // a profile or a yes or no.
    default:
        return String();
    }
}

ScriptCommand::CommandResult CommandChangeEnvironment::Execute()
{
    WindSystem& wind = WindSystem::Instance();
    const float first = value1.GetFloat();
    const float second = value2.GetFloat();
    // An index outside the stored profiles becomes the count, which the wind ignores.
    const int stored = profiles.GetInt();
    // The range is tested before the cast, so both -1 and a too large number end up as
    // PROFILE_COUNT. Only the fade and the forced load use the result.
    const auto profile = static_cast<WindSystem::WindProfiles>(
        stored >= 0 && stored < WindSystem::PROFILE_COUNT ? stored : WindSystem::PROFILE_COUNT);
    switch (cmdType.GetInt())
    {
    case DEACTIVATE_WIND:
        wind.Deactivate(first);
        break;
    case FADE_TO_PROFILE:
        wind.FadeToProfile(profile, first);
        break;
    case FORCE_LOAD_PROFILE:
        wind.ForceLoadProfile(profile);
        break;
    case SET_STRENGTH:
        wind.SetBaseStrength(first);
        break;
    case SET_VARIANCE:
        wind.SetVariance(first, second);
        break;
    case SET_VARIANCE_CHANGE_TIME:
        wind.SetChangeTime(first, second);
        break;
    case SET_VARIANCE_FADE_TIME:
        wind.SetFadeTime(first, second);
        break;
    // The braces give the vector its own scope; without them the later case labels would jump past
    // its initialization, which does not compile.
    case SET_WIND_DIRECTION:
    {
        Vector2 direction(first, second);
        // A zero vector has no direction: the wind keeps the one it has.
        if (direction.GetSquaredLength() > 0.0f)
        {
            direction.Normalize();
            wind.SetWindDirection(direction);
        }
        break;
    }
    case SET_NEGATIVE_PLACE:
        NegativePlace::Instance().SetIntensity(first, second);
        break;
    case USE_STRONG_BLOW:
        // The flag is stored as a float, so it is compared with a tolerance; whatever is not close
        // to 1 turns the mechanic off.
        wind.strongBlowMechanicActive = IsNearly(first, 1.0f);
        break;
    // The limit of 1e9 lies below the largest 32-bit int, about 2.147e9, because converting a
    // float that does not fit is undefined. A NaN fails the comparison too and becomes -1.
    case FADE_TO_FOG_PROFILE:
        // Without a level there are no fog profiles to fade to.
        // The index is truncated; a number beyond any index is none (the level reports it).
        if (Level* level = World::Instance().activeLevel)
            level->FadeToFogProfile(std::fabs(first) < 1e9f ? static_cast<int>(first) : -1, second);
        break;
    case ENTER_SHADOW_RIFT:
        NegativePlace::Instance().EnterShadowRift(first, second);
        break;
    case PAUSE_WIND:
        // Whatever is not close to 1 resumes, so 0.5 does as well; the fade time is used only for
        // pausing.
        if (IsNearly(first, 1.0f))
            wind.PauseWind(second);
        else
            wind.ResumeWind();
        break;
    case ACTIVATE_SNOW:
        SnowManager::Instance().isActive = boolValue.GetBool();
        break;
    case WIND_KEEPS_AMBIENCE:
        // The first number is the dynamic wind volume here, and it is passed on even when the flag
        // is false.
        wind.SetDontChangeAmbience(boolValue.GetBool(), first);
        break;
    case ENABLE_SLOW_MOTION:
        GameSpeedFactor::Instance().slowMotionEnabled = boolValue.GetBool();
        break;
    // An unknown type does nothing and still counts as finished.
    default:
        break;
    }
    return COMMAND_FINISHED;
}

ScriptCommand* CommandChangeEnvironment::Copy() const
{
    // All five parameters are copied, including those the current type does not use, so switching
    // the copy to another type finds the same values as in the source.
    auto* copy = new CommandChangeEnvironment();
    copy->mIsActive = mIsActive;
    copy->cmdType = cmdType;
    copy->profiles = profiles;
    copy->value1 = value1;
    copy->value2 = value2;
    copy->boolValue = boolValue;
    return copy;
}
