/*
 * Describes scripts as class names with key/value pairs and runs them through the serializers to
 * get seed files. The helpers at the top make parameters and items, MakeSeedScripts gathers them
 * into one list, and the Serialize methods pass control down from the list to its scripts and on
 * to their conditions and commands. MakeScriptTextSeeds and MakeScriptBnsSeeds each build a fresh
 * list and differ in the writer they hand it to, while ScriptItemSeed skips the list and writes a
 * single item. The order in which values, commands and scripts are added is the order in which
 * they are stored.
 */
#include "tools/Builders/ScriptSeeds.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/Serializer.h"
#include "tools/Builders/BnsWriter.h"
#include "tools/Builders/SettingsSeeds.h"

namespace
{
// The type goes in together with the number, which lets Enum share this helper and still store an
// enumeration instead of a plain integer.
ScriptParameter Int(int value, ScriptParameter::Type type = ScriptParameter::TYPE_INT)
{
    ScriptParameter parameter;
    parameter.SetInt(value, type);
    return parameter;
}

ScriptParameter Enum(int value)
{
    return Int(value, ScriptParameter::TYPE_ENUMERATION);
}

ScriptParameter Float(float value)
{
    ScriptParameter parameter;
    parameter.SetFloat(value);
    return parameter;
}

ScriptParameter Bool(bool value)
{
    ScriptParameter parameter;
    parameter.SetBool(value);
    return parameter;
}

ScriptParameter Text(const char* text, ScriptParameter::Type type)
{
    ScriptParameter parameter;
    parameter.SetString(text, type);
    return parameter;
}

// Sets a type and no value, for parameters whose type alone says what is meant, such as the player
// or the script's own element.
ScriptParameter Kind(ScriptParameter::Type type)
{
    ScriptParameter parameter;
    parameter.SetType(type);
    return parameter;
}

// The names go in as plain strings, so no such element has to exist while the seeds are built.
// `multiple` is true for the two-name list of CommandActivate and false for the single names
// elsewhere.
ScriptParameter Names(std::vector<String> names, bool multiple)
{
    ScriptParameter parameter;
    parameter.SetUnresolvedNames(names, multiple);
    return parameter;
}

// The flag passed here makes SeedScriptItem::Serialize write "IsActive" ahead of the values;
// Condition passes false and gets no such key.
SeedScriptItem Command(const char* className)
{
    return SeedScriptItem(className, true);
}

SeedScriptItem Condition(const char* className)
{
    return SeedScriptItem(className, false);
}

constexpr int TRIGGER_ENTER = 256;
constexpr int FLAG_SET = 3;
} // namespace

// Appends without looking for an earlier pair of the same key, so a key given twice is written
// twice. The returned reference allows chaining, also on the temporary that Command or Condition
// returns; that temporary dies at the end of the full expression, so the result has to be copied
// there, as push_back does, and not kept as a reference.
SeedScriptItem& SeedScriptItem::Value(const char* key, const ScriptParameter& value)
{
    values.emplace_back(key, value);
    return *this;
}

// The class name opens the section, so one C++ class can stand in for any command or condition.
// The keys come from `values` and not from a fixed list: an item with no values, such as
// ConditionNone, gives an empty section.
void SeedScriptItem::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section(className.c_str(), name);
    if (isCommand)
        serializer->Update("IsActive", &active);
    // Bound by non-const reference because Update takes a pointer to the parameter itself.
    for (auto& [key, value] : values)
        serializer->Update(key.c_str(), &value);
    serializer->SectionEnd();
}

// The condition flag and the command count are worked out from the vectors on each call and are
// not stored back, so this serves writing. One condition at most is written: entries after
// conditions[0] are passed over.
void SeedScript::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Script", name);
    serializer->Update("Event Type", &eventType);
    bool hasCondition = !conditions.empty();
    serializer->Update("hasCondition", &hasCondition);
    if (hasCondition)
    {
        // In text the section line already names the class, as in [SeedChild] "Extra". The binary
        // form gets the class as a string of its own before the item, so it is known before the
        // item's values arrive. Commands below follow the same pattern.
        if (serializer->IsBinary())
        {
            String className(conditions[0].className.c_str());
            serializer->Update("ConditionType", className);
        }
        serializer->Update("Condition", &conditions[0]);
    }
    // The count has to come before the commands, since they all share the key "Command" and
    // nothing else here marks where they end. It is written for an empty list too, as 0.
    int count = static_cast<int>(commands.size());
    serializer->Update("Command Count", &count);
    for (SeedScriptItem& command : commands)
    {
        if (serializer->IsBinary())
        {
            String className(command.className.c_str());
            serializer->Update("CommandType", className);
        }
        serializer->Update("Command", &command);
    }
    serializer->SectionEnd();
}

// The same layout one level up: the count, then the scripts under one repeated key, told apart by
// their order alone.
void SeedScripts::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Scripts", name);
    int count = static_cast<int>(scripts.size());
    serializer->Update("Script Count", &count);
    for (SeedScript& script : scripts)
        serializer->Update("Script", &script);
    serializer->SectionEnd();
}

// Gives 14 scripts: one that carries all 14 commands behind ConditionTriggeredBy, then 13 that
// carry one condition and one command each. A new command class belongs in the first script, a new
// condition class in the table further down.
SeedScripts MakeSeedScripts()
{
    SeedScripts list;

    // Every command, on the trigger of the player.
    SeedScript all;
    all.eventType = TRIGGER_ENTER;
    all.conditions.push_back(Condition("ConditionTriggeredBy")
                                 .Value("TriggeredByObject", Kind(ScriptParameter::TYPE_PLAYERGAMEELEMENT)));
    all.commands.push_back(
        Command("CommandComment").Value("Comment", Text("seed", ScriptParameter::TYPE_STRING)));
    all.commands.push_back(Command("CommandWait")
                               .Value("DelayInSeconds", Float(0.0f))
                               .Value("DoAfterForever", Enum(0))
                               .Value("Variance", Float(0.0f)));
    // The one target list here with two names, hence `multiple` set to true.
    all.commands.push_back(Command("CommandActivate")
                               .Value("activateOrDeactivate", Enum(2))
                               .Value("objectsToActivate", Names({String("Gate"), String("Owner")}, true)));
    all.commands.push_back(Command("CommandEnable")
                               .Value("EnableOrDisable", Enum(0))
                               .Value("ObjectsToEnable", Names({String("Gate")}, false)));
    // Names its target as a group: the string is stored with the group type instead of going
    // through Names.
    all.commands.push_back(Command("CommandHide")
                               .Value("ShowOrHide", Enum(2))
                               .Value("ObjectsToHide", Text("Fuzz|G", ScriptParameter::TYPE_GROUP)));
    all.commands.push_back(Command("CommandHideMesh")
                               .Value("Action", Enum(1))
                               .Value("MeshName", Text("Hat", ScriptParameter::TYPE_DYNAMICENUMERATION))
                               .Value("GameElement", Kind(ScriptParameter::TYPE_THISGAMEELEMENT)));
    all.commands.push_back(Command("CommandSetFlag")
                               .Value("SetOrClear", Enum(2))
                               .Value("FlagToSet", Int(3))
                               .Value("ObjectToSetFlagIn", Kind(ScriptParameter::TYPE_THISGAMEELEMENT)));
    all.commands.push_back(Command("CommandChangeCounter")
                               .Value("Action", Enum(1))
                               .Value("ObjectToChangeCounterIn", Kind(ScriptParameter::TYPE_THISGAMEELEMENT))
                               .Value("ValueToSet", Int(0)));
    // A parameter carries its own type, so "parameterValue" can be a float here while other values
    // of the list are integers or enumerations.
    all.commands.push_back(
        Command("CommandSetParameter")
            .Value("TargetName", Kind(ScriptParameter::TYPE_THISGAMEELEMENT))
            .Value("parameterName", Text("Speed", ScriptParameter::TYPE_DYNAMICENUMERATION))
            .Value("Action", Enum(2))
            .Value("parameterValue", Float(0.5f)));
    all.commands.push_back(Command("CommandSetToPosition")
                               .Value("toPlace", Names({String("Gate")}, false))
                               .Value("target", Kind(ScriptParameter::TYPE_THISGAMEELEMENT))
                               .Value("subposition", Bool(true))
                               .Value("subposnum", Int(1))
                               .Value("yOffset", Float(1.0f)));
    all.commands.push_back(Command("CommandPlayAnimation")
                               .Value("TargetName", Kind(ScriptParameter::TYPE_THISGAMEELEMENT))
                               .Value("AnimationName", Enum(0))
                               .Value("Speed", Float(1.0f))
                               .Value("Type", Enum(1))
                               .Value("LoopCount", Int(1))
                               .Value("WaitUntilFinished", Enum(0)));
    all.commands.push_back(Command("CommandPlayOverlayAnimation")
                               .Value("Action", Enum(0))
                               .Value("AnimName", Enum(3))
                               .Value("BlendTime", Float(0.5f)));
    all.commands.push_back(Command("CommandSwitchDollyPropToCharacter")
                               .Value("DollyProp", Names({String("Gate")}, false))
                               .Value("Character", Kind(ScriptParameter::TYPE_THISGAMEELEMENT)));
    all.commands.push_back(
        Command("CommandForwardEvent").Value("TargetObject", Names({String("Owner")}, false)));
    // Stores a copy, so commands added to `all` after this line would not reach the list.
    list.scripts.push_back(all);

    // Every condition, each on a script of its own with one command.
    const std::vector<SeedScriptItem> conditions = {
        Condition("ConditionXTimes").Value("HowManyTimes", Int(2)),
        Condition("ConditionNone"),
        Condition("ConditionActivate").Value("ActivatedOrDeactivated", Enum(1)),
        Condition("ConditionEnabled").Value("EnabledOrDisabled", Enum(0)),
        Condition("ConditionVisibility").Value("VisibleOrInvisible", Enum(1)),
        Condition("ConditionAtPathNode").Value("AtPathNode", Int(1)),
        Condition("ConditionEnemySkill").Value("WhichSkill", Enum(4)),
        Condition("ConditionStageReached").Value("Stage", Int(2)),
        Condition("ConditionSymbolsLeft").Value("SymbolCondition", Enum(0)).Value("SymbolCount", Int(1)),
        Condition("ConditionMinigameEvent").Value("MinigameEvent", Enum(3)),
        Condition("ConditionMinigameSubEvent").Value("MinigameEvent", Enum(2)).Value("NumSubAction", Int(1)),
        Condition("ConditionCounter").Value("Condition", Enum(1)).Value("ValueToMatch", Int(0)),
        Condition("ConditionMatchesFlagMask").Value("FlagMaskToMatch", Int(8)),
    };
    // Each condition needs a script of its own because SeedScript::Serialize writes just the first
    // entry of `conditions`; put together on one script, 12 of these 13 would be missing from the
    // seeds.
    for (const SeedScriptItem& condition : conditions)
    {
        SeedScript script;
        script.eventType = FLAG_SET;
        script.conditions.push_back(condition);
        // The same command each time, so these scripts differ in their condition alone.
        script.commands.push_back(
            Command("CommandChangeCounter")
                .Value("Action", Enum(0))
                .Value("ObjectToChangeCounterIn", Kind(ScriptParameter::TYPE_THISGAMEELEMENT))
                .Value("ValueToSet", Int(0)));
        list.scripts.push_back(script);
    }
    return list;
}

// The text writer works on a cast, so the list is wrapped as the single member of a temporary one.
std::vector<NamedBlob> MakeScriptTextSeeds()
{
    SeedScripts scripts = MakeSeedScripts();
    Cast cast{String("Seeds"), String(""), Cast::GROUP_PERSISTENT};
    cast.AddMember(&scripts, "Scripts", false, false);
    TextSink sink;
    AsciiSerializer::WriteCast(&sink, &cast);
    // The cast was given the address of a local object, so it is emptied here before the two go
    // out of scope.
    cast.Clear(false);
    std::vector<NamedBlob> out;
    // Takes the characters as they stand, with no zero byte added at the end.
    out.emplace_back("scripts.txt", std::vector<unsigned char>(sink.text.begin(), sink.text.end()));
    return out;
}

// Needs no cast: the list goes in directly as one record, whose class and object name are both
// "Scripts".
std::vector<NamedBlob> MakeScriptBnsSeeds()
{
    SeedScripts scripts = MakeSeedScripts();
    BnsWriter writer;
    writer.AddRecord(&scripts, "Scripts", "Scripts", false);
    std::vector<NamedBlob> out;
    out.emplace_back("scripts.bns", writer.Finish());
    return out;
}

// Writes the item bare, without a cast or an "OBJECT START" block around it. `item` and `prefix`
// are taken by value, since the writer wants a pointer to a non-const item and the prefix is
// extended in place.
NamedBlob ScriptItemSeed(const std::string& file, std::vector<unsigned char> prefix, const char* name,
                         SeedScriptItem item)
{
    TextSink sink;
    {
        // The inner block ends the writer's life before sink.text is read, so anything its
        // destructor may still write is included.
        AsciiSerializer writer(&sink, true);
        writer.Update(name, &item);
    }
    // The prefix stays in front: 4 prefix bytes and 100 characters of text give 104 bytes, and an
    // empty prefix gives the text alone.
    prefix.insert(prefix.end(), sink.text.begin(), sink.text.end());
    return NamedBlob(file, std::move(prefix));
}
