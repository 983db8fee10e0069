#pragma once
// Element scripts as the game stores them (a "Scripts" list of scripts, each
// with its event type, an optional condition and its commands, every
// command and condition a section of its class with its values), built from
// plain descriptions without the game's classes: the script seeds of the
// settings fuzz targets. Each command and condition class of the element,
// event, parameter and animation families appears once.

#include "Library/Base/Object.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Util/String.h"
#include "tools/Builders/ArchiveSeeds.h"

#include <string>
#include <utility>
#include <vector>

// One command (with its "IsActive") or condition: its class and its values
// in storage order.
class SeedScriptItem : public Object
{
public:
    SeedScriptItem(const char* className_, bool isCommand_) : className(className_), isCommand(isCommand_) {}
    const char* GetClassName() const override { return className.c_str(); }
    void Serialize(Serializer* serializer, const char* name) override;
    SeedScriptItem& Value(const char* key, const ScriptParameter& value);

    std::string className;
    bool isCommand;
    bool active = true;
    std::vector<std::pair<std::string, ScriptParameter>> values;
};

class SeedScript : public Object
{
public:
    const char* GetClassName() const override { return "Script"; }
    void Serialize(Serializer* serializer, const char* name) override;

    int eventType = 0;
    std::vector<SeedScriptItem> conditions; // none or one
    std::vector<SeedScriptItem> commands;
};

class SeedScripts : public Object
{
public:
    const char* GetClassName() const override { return "Scripts"; }
    void Serialize(Serializer* serializer, const char* name) override;

    std::vector<SeedScript> scripts;
};

// Scripts naming the elements "Owner" (their own), "Gate" and the player.
SeedScripts MakeSeedScripts();
// "scripts.txt": a cast with the member "Scripts".
std::vector<NamedBlob> MakeScriptTextSeeds();
// "scripts.bns": the record "Scripts".
std::vector<NamedBlob> MakeScriptBnsSeeds();
// `prefix`, then one command or condition as the text a reader reads as the
// object called `name`: the seeds of the script-command fuzz targets.
NamedBlob ScriptItemSeed(const std::string& file, std::vector<unsigned char> prefix, const char* name,
                         SeedScriptItem item);
