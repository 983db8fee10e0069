/*
 * Counts script reads by class name in one process-wide tally and turns the counts into a line of
 * text. The reader's calls add to the tally, Describe formats it, and Report sends that line to
 * the run account and then clears the counts. Each public call except Report takes the tally's
 * mutex itself.
 */
#include "Game/Script/ScriptReadTally.h"

#include "Library/Debug/RunAccount.h"

#include <map>
#include <mutex>
#include <string>

namespace
{
struct Tally
{
    std::mutex lock;
    unsigned scripts = 0;
    std::map<std::string, unsigned> commands;
    std::map<std::string, unsigned> conditions;
    std::map<std::string, unsigned> notCreated;
};

// The tally is built on the first call, and C++ makes that construction happen once even when two
// threads arrive together.
Tally& TheTally()
{
    static Tally tally;
    return tally;
}

void Count(std::map<std::string, unsigned>& counts, const char* className)
{
    // A null name is counted under the empty string, which List shows as "(no name)"; a new key
    // starts at zero.
    ++counts[className != nullptr ? className : ""];
}

std::string List(const std::map<std::string, unsigned>& counts)
{
    if (counts.empty())
        return "none";
    std::string text;
    for (const auto& [name, count] : counts)
    {
        if (!text.empty())
            text += ", ";
        text += (name.empty() ? "(no name)" : name) + " " + std::to_string(count);
    }
    return text;
}
} // namespace

void ScriptReadTally::ScriptRead()
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    ++tally.scripts;
}

void ScriptReadTally::CommandRead(const char* className, bool created)
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    // Commands and conditions that could not be created share one map, so equal names add up
    // there.
    Count(created ? tally.commands : tally.notCreated, className);
}

void ScriptReadTally::ConditionRead(const char* className, bool created)
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    Count(created ? tally.conditions : tally.notCreated, className);
}

String ScriptReadTally::Describe()
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    const std::string text =
        "scripts read: " + std::to_string(tally.scripts) + "; commands: " + List(tally.commands) +
        "; conditions: " + List(tally.conditions) + "; not created: " + List(tally.notCreated);
    return String(text.c_str());
}

void ScriptReadTally::Reset()
{
    Tally& tally = TheTally();
    std::lock_guard<std::mutex> guard(tally.lock);
    tally.scripts = 0;
    tally.commands.clear();
    tally.conditions.clear();
    tally.notCreated.clear();
}

void ScriptReadTally::Report(unsigned level)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
    {
        // Describe and Reset lock the mutex themselves; holding it here would lock it twice, which
        // std::mutex does not allow.
        const String line = String::Create("level %u %s", level, Describe().c_str());
        account.Note(line.c_str());
    }
    // Resets even when the account is off, so that one level's counts do not run into the next.
    Reset();
}
