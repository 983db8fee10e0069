#include "Console/WPAD/InputScript.h"

#include "Console/HBM/HBMHost.h"
#include "Console/VI/VI.h"
#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

namespace {

// Past this many errors the rest are only counted: a wrong file should not
// bury the first messages.
constexpr size_t kMaxErrors = 20;
// Words on one line: the time, the command and at most every button.
constexpr size_t kMaxWords = 24;

struct NamedButton
{
    const char* name;
    uint32_t bit;
};

// InputButtonFromName raises only the script's word to upper case, so a name here must itself be
// upper case to be found. No entry may have a bit of 0, since 0 is the answer for an unknown name.
constexpr NamedButton kButtons[] = {
    {"A", WPAD_BUTTON_A},         {"B", WPAD_BUTTON_B},       {"1", WPAD_BUTTON_1},
    {"2", WPAD_BUTTON_2},         {"PLUS", WPAD_BUTTON_PLUS}, {"MINUS", WPAD_BUTTON_MINUS},
    {"HOME", WPAD_BUTTON_HOME},   {"UP", WPAD_BUTTON_UP},     {"DOWN", WPAD_BUTTON_DOWN},
    {"LEFT", WPAD_BUTTON_LEFT},   {"RIGHT", WPAD_BUTTON_RIGHT}, {"C", WPAD_BUTTON_C},
    {"Z", WPAD_BUTTON_Z},
};

struct NamedCommand
{
    const char* name;
    InputCommand command;
};

// Names match exactly, case included, so "Tap" is unknown while "tap" is found. PointerOff has no
// entry because it is written as "pointer <chan> off". A new command needs an entry here, a case
// in LineParser::Arguments and one in ApplyInputEvent.
constexpr NamedCommand kCommands[] = {
    {"connect", InputCommand::Connect},  {"disconnect", InputCommand::Disconnect},
    {"nunchuk", InputCommand::Nunchuk},  {"press", InputCommand::Press},
    {"release", InputCommand::Release},  {"tap", InputCommand::Tap},
    {"stick", InputCommand::Stick},      {"pointer", InputCommand::Pointer},
    {"accel", InputCommand::Accel},      {"nunchuk-accel", InputCommand::NunchukAccel},
    {"home-choice", InputCommand::HomeChoice}, {"start", InputCommand::Start},
    {"title", InputCommand::Title},      {"camera", InputCommand::Camera},
    {"listener", InputCommand::Listener}, {"shot", InputCommand::Shot},
    {"subtitles", InputCommand::Subtitles},
};

// Highest level accepted, itself included; the error text quotes it too.
constexpr int32_t kMaxLevel = 999;

InputHostHook g_hostHook = nullptr;
InputHoldCheck g_holdCheck = nullptr;

// The words of one line, without taking memory.
class Words
{
public:
    explicit Words(std::string_view line)
    {
        size_t i = 0;
        while (i < line.size())
        {
            // A carriage return counts as a blank, so lines ending in CR LF leave no stray
            // character on their last word.
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
                ++i;
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                ++i;
            // No word was found, which happens when blanks run to the end of the line; i has then
            // reached the end and the loop stops.
            if (i == start)
                continue;
            // Tested only once a further word has been found, so trailing blanks after word 24 do
            // not count as too many. The words kept so far stay, so the line is not taken for a
            // blank one and LineParser refuses it.
            if (count == kMaxWords)
            {
                tooMany = true;
                return;
            }
            words[count++] = line.substr(start, i - start);
        }
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool TooMany() const { return tooMany; }
    std::string_view operator[](size_t i) const { return words[i]; }

private:
    // Views into the script text, not copies, so they are valid only as long as that text is.
    std::string_view words[kMaxWords];
    size_t count = 0;
    bool tooMany = false;
};

// Decimal digits only, 0 to `max`; a word of any length, without overflow.
bool ParseWhole(std::string_view word, int32_t max, int32_t& out)
{
    if (word.empty())
        return false;
    int64_t value = 0;
    for (const char c : word)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the value cannot grow far past max however long the word
        // is. With max 999, "1000" goes 1, 10, 100, 1000 and is refused at the last digit, while
        // "007" gives 7.
        if (value > max)
            return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseNumber(std::string_view word, double& out)
{
    // strtod needs a terminated string, which a view into the middle of a line is not.
    const std::string text(word);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole word must be used up, so "1.5x" is refused. strtod also reads "inf" and "nan";
    // isfinite turns them away, which matters because a NaN would slip past the range checks and
    // upset the sort by time.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Reads the words of one line into an event; returns an empty text or the
// reason the line is bad.
class LineParser
{
public:
    // Both are held by reference and must outlive the parser. The event must be a fresh one: only
    // the fields the command uses are written, button bits are added to what is there, and the
    // rest keep their defaults.
    LineParser(const Words& w, InputEvent& e) : words(w), event(e) {}

    std::string Parse()
    {
        if (words.TooMany())
            return "too many words (at most " + std::to_string(kMaxWords) + ")";
        double time = 0.0;
        // words[0] exists because InputScript::Parse skips lines without words.
        if (!ParseNumber(words[0], time) || time < 0.0)
            return "bad time '" + std::string(words[0]) + "': expected seconds >= 0";
        event.time = time;
        if (words.size() < 2)
            return "missing command after the time";
        const std::string_view name = words[1];
        const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const NamedCommand& c) { return name == c.name; });
        if (found == std::end(kCommands))
            return "unknown command '" + std::string(name) + "'";
        event.command = found->command;
        // Kept for the messages of Expect and Buttons, so it must be set before Arguments runs.
        command = found->name;
        return Arguments();
    }

private:
    std::string Arguments()
    {
        switch (event.command)
        {
        case InputCommand::Connect:
        case InputCommand::Disconnect:
            if (std::string e = Expect(1, "<chan>"); !e.empty())
                return e;
            return Channel();
        case InputCommand::Nunchuk:
            if (std::string e = Expect(2, "<chan> on|off"); !e.empty())
                return e;
            if (std::string e = Channel(); !e.empty())
                return e;
            if (words[3] != "on" && words[3] != "off")
                return "expected on or off, got '" + std::string(words[3]) + "'";
            event.on = words[3] == "on";
            return {};
        case InputCommand::Press:
        case InputCommand::Release:
        case InputCommand::Tap:
            return Buttons();
        case InputCommand::Stick:
            return Values(2, "<chan> <x> <y>", 1.0);
        case InputCommand::Pointer:
            // Tested before Values, which would report "off" as a bad number. The four words are
            // time, command, channel and "off"; the event changes to PointerOff, so applying it
            // needs no flag.
            if (words.size() == 4 && words[3] == "off")
            {
                event.command = InputCommand::PointerOff;
                return Channel();
            }
            return Values(2, "<chan> <x> <y> or <chan> off", 1.0);
        case InputCommand::Accel:
        case InputCommand::NunchukAccel:
            return Values(3, "<chan> <x> <y> <z>", 16.0);
        case InputCommand::HomeChoice:
            if (std::string e = Expect(1, "0|1|2"); !e.empty())
                return e;
            if (words[2] != "0" && words[2] != "1" && words[2] != "2")
                return "home-choice must be 0, 1 or 2, got '" + std::string(words[2]) + "'";
            // The word is known to be a single digit here, so subtracting '0' gives 0, 1 or 2.
            event.choice = words[2][0] - '0';
            return {};
        case InputCommand::Start:
            if (std::string e = Expect(1, "<level>"); !e.empty())
                return e;
            return Level();
        case InputCommand::Title:
            return Expect(0, "no arguments");
        case InputCommand::Shot:
            if (std::string e = Expect(1, "<name>"); !e.empty())
                return e;
            return ShotName();
        case InputCommand::Camera:
            if (std::string e = Expect(1, "<name>"); !e.empty())
                return e;
            // The limit leaves one byte of the array for the terminator: 63 characters fit, 64 are
            // refused.
            if (words[2].size() >= sizeof(event.name))
                return "a camera name has at most " + std::to_string(sizeof(event.name) - 1) + " characters";
            words[2].copy(event.name, words[2].size());
            event.name[words[2].size()] = 0;
            return {};
        case InputCommand::Listener:
            if (std::string e = Expect(1, "0|1"); !e.empty())
                return e;
            if (words[2] != "0" && words[2] != "1")
                return "listener must be 0 or 1, got '" + std::string(words[2]) + "'";
            event.choice = words[2][0] - '0';
            return {};
        case InputCommand::Subtitles:
            if (std::string e = Expect(1, "on|off"); !e.empty())
                return e;
            if (words[2] != "on" && words[2] != "off")
                return "expected on or off, got '" + std::string(words[2]) + "'";
            event.on = words[2] == "on";
            return {};
        // Reached only if a command is added to kCommands without a case here.
        default:
            return "unhandled command";
        }
    }

    // Exactly `count` arguments.
    std::string Expect(size_t count, const char* usage)
    {
        // The time and the command are not arguments. Parse has already refused lines of fewer
        // than two words, so the unsigned subtraction cannot wrap.
        if (words.size() - 2 != count)
            return "'" + command + "' expects " + usage;
        return {};
    }

    // Reads the controller number from the third word. Callers check the word count first, so that
    // a missing channel is reported with the command's usage.
    std::string Channel()
    {
        if (words.size() < 3)
            return {};
        const std::string_view w = words[2];
        // Exactly one digit is taken, so "00" and "+1" are refused.
        if (w.size() != 1 || w[0] < '0' || w[0] >= '0' + WPAD_MAX_CONTROLLERS)
            return "bad channel '" + std::string(w) + "': expected 0-3";
        event.chan = w[0] - '0';
        return {};
    }

    std::string Buttons()
    {
        if (words.size() < 4)
            return "'" + command + "' expects <chan> <button>...";
        if (std::string e = Channel(); !e.empty())
            return e;
        for (size_t i = 3; i < words.size(); ++i)
        {
            const uint32_t bit = InputButtonFromName(words[i]);
            if (bit == 0)
                return "unknown button '" + std::string(words[i]) +
                       "' (known: A B 1 2 PLUS MINUS HOME UP DOWN LEFT RIGHT C Z)";
            // Bits are combined, so the order of the buttons does not matter and a repeated one
            // changes nothing: "tap 0 A A" equals "tap 0 A".
            event.buttons |= bit;
        }
        return {};
    }

    // A picture's name: what the video interface accepts as a file name.
    std::string ShotName()
    {
        const std::string_view w = words[2];
        // The empty test comes first so that w[0] is not read from an empty word; the size test
        // leaves room for the terminator.
        bool ok = !w.empty() && w.size() < sizeof event.name && w[0] != '.';
        for (const char c : w)
            ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.');
        if (!ok)
            return "bad picture name '" + std::string(w) + "': 1-63 of A-Z a-z 0-9 _ - . not starting with '.'";
        std::memcpy(event.name, w.data(), w.size());
        event.name[w.size()] = '\0';
        return {};
    }

    // A level number: decimal digits only, 0 to kMaxLevel.
    std::string Level()
    {
        const std::string_view w = words[2];
        if (!ParseWhole(w, kMaxLevel, event.level))
            return "bad level '" + std::string(w) + "': expected 0-" + std::to_string(kMaxLevel);
        return {};
    }

    // Reads a channel and then count numbers, each from -limit to limit with both ends allowed.
    // count may be at most 3, the number of targets in out. For "3.0 stick 0 0 1" count is 2, so
    // Expect wants three arguments and the numbers are words 3 and 4; z stays 0.
    std::string Values(size_t count, const char* usage, double limit)
    {
        if (std::string e = Expect(count + 1, usage); !e.empty())
            return e;
        if (std::string e = Channel(); !e.empty())
            return e;
        float* out[3] = {&event.x, &event.y, &event.z};
        for (size_t i = 0; i < count; ++i)
        {
            double v = 0.0;
            const std::string_view w = words[3 + i];
            if (!ParseNumber(w, v))
                return "bad number '" + std::string(w) + "'";
            if (v < -limit || v > limit)
            {
                // A stream prints the limit as "1", where std::to_string would give "1.000000".
                std::ostringstream message;
                message << "value '" << w << "' out of range " << -limit << ".." << limit;
                return message.str();
            }
            *out[i] = static_cast<float>(v);
        }
        return {};
    }

    const Words& words;
    InputEvent& event;
    std::string command;
};

} // namespace

uint32_t InputButtonFromName(std::string_view name)
{
    for (const NamedButton& b : kButtons)
    {
        // The sizes are compared first because std::equal reads as many characters from name as
        // known has. So "plus" finds PLUS, but "PLU" finds nothing.
        const std::string_view known = b.name;
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char a, char c) {
                return a == std::toupper(static_cast<unsigned char>(c));
            }))
            return b.bit;
    }
    return 0;
}

// Errors do not stop the loop, so one run reports many bad lines; the events gathered are thrown
// away at the end if there was an error. Empty text is a valid script without events.
bool InputScript::Parse(std::string_view text, const std::string& fileName)
{
    events.clear();
    errors.clear();
    next = 0;
    if (text.size() > kMaxScriptBytes)
    {
        ReportTooLarge(fileName, text.size());
        return false;
    }
    size_t errorCount = 0;
    int lineNumber = 0;
    size_t pos = 0;
    // The last line needs no newline: end becomes the text's size and pos one more, which ends the
    // loop. Text ending in a newline gives one more, empty line, which is skipped.
    while (pos <= text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Cut before splitting, so words in a comment do not count towards the limit. Lines are
        // counted before this and before blank ones are skipped, so messages give the number an
        // editor shows.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const Words words(line);
        if (words.empty())
            continue;
        InputEvent event;
        event.line = lineNumber;
        const std::string error = LineParser(words, event).Parse();
        if (error.empty())
        {
            events.push_back(event);
            continue;
        }
        if (++errorCount <= kMaxErrors)
            errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + error);
    }
    // With 25 bad lines, the first 20 messages are kept and this adds "5 more errors".
    if (errorCount > kMaxErrors)
        errors.push_back(fileName + ": " + std::to_string(errorCount - kMaxErrors) + " more errors");
    if (errorCount > 0)
    {
        events.clear();
        return false;
    }
    // Lines are unique and in file order: the same order as a stable sort,
    // without its buffer.
    std::sort(events.begin(), events.end(), [](const InputEvent& a, const InputEvent& b) {
        return a.time < b.time || (a.time == b.time && a.line < b.line);
    });
    return true;
}

bool InputScript::Load(const std::string& path)
{
    // Cleared here as well as in Parse, because the failures below return before Parse is reached
    // and must not leave the previous script in place.
    events.clear();
    errors.clear();
    next = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        errors.push_back(path + ": cannot open input script");
        return false;
    }
    struct stat info = {};
    const bool known = fstat(fileno(file), &info) == 0 && info.st_size >= 0;
    const size_t size = known ? static_cast<size_t>(info.st_size) : 0;
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (known && size > kMaxScriptBytes)
    {
        std::fclose(file);
        ReportTooLarge(path, size);
        return false;
    }
    std::vector<char, HostAllocator<char>> text(size);
    // If the size is unknown nothing is read and the load fails. A short read fails too, rather
    // than running part of a script. An empty file passes, as 0 bytes were wanted and 0 read.
    const bool read = known && std::fread(text.data(), 1, size, file) == size;
    std::fclose(file);
    if (!read)
    {
        errors.push_back(path + ": cannot read input script");
        return false;
    }
    // The text buffer goes away on return; the events stay valid because they hold their names as
    // copies.
    return Parse(std::string_view(text.data(), size), path);
}

void InputScript::ReportTooLarge(const std::string& fileName, size_t size)
{
    errors.push_back(fileName + ": input script of " + std::to_string(size) + " bytes is over the limit of " +
                     std::to_string(kMaxScriptBytes));
}

std::string InputScript::ErrorText() const
{
    std::string text;
    for (const std::string& e : errors)
        text += e + "\n";
    return text;
}

// With events at 0.0, 0.0 and 2.5, ApplyDue(1.0) applies two and a later ApplyDue(2.5) the third.
// Late calls lose nothing: all events that have come due are applied in order.
size_t InputScript::ApplyDue(double seconds)
{
    size_t applied = 0;
    while (next < events.size() && events[next].time <= seconds)
    {
        // Asked before each event, not once per call, because the event just applied may itself
        // have made the program hold the script. The waiting event stays at next and is tried
        // again on the following call.
        if (g_holdCheck != nullptr && g_holdCheck())
            break;
        ApplyInputEvent(events[next]);
        ++next;
        ++applied;
    }
    return applied;
}

double InputScript::NextEventTime() const
{
    // -1.0 cannot be mistaken for an event's time, since the parser refuses times below 0.
    return IsFinished() ? -1.0 : events[next].time;
}

void ApplyInputEvent(const InputEvent& e)
{
    switch (e.command)
    {
    case InputCommand::Connect:
        WPADHostConnect(e.chan);
        break;
    case InputCommand::Disconnect:
        WPADHostDisconnect(e.chan);
        break;
    case InputCommand::Nunchuk:
        WPADHostAttachNunchuk(e.chan, e.on);
        break;
    case InputCommand::Press:
        WPADHostPress(e.chan, e.buttons);
        break;
    case InputCommand::Release:
        WPADHostRelease(e.chan, e.buttons);
        break;
    case InputCommand::Tap:
        WPADHostTap(e.chan, e.buttons);
        break;
    case InputCommand::Stick:
        WPADHostSetStick(e.chan, e.x, e.y);
        break;
    case InputCommand::Pointer:
        WPADHostSetPointer(e.chan, e.x, e.y);
        break;
    case InputCommand::PointerOff:
        WPADHostSetPointerOff(e.chan);
        break;
    case InputCommand::Accel:
        WPADHostSetAccel(e.chan, e.x, e.y, e.z);
        break;
    case InputCommand::NunchukAccel:
        WPADHostSetNunchukAccel(e.chan, e.x, e.y, e.z);
        break;
    case InputCommand::HomeChoice:
        HBMHostSetChoice(e.choice);
        break;
    case InputCommand::Start:
    case InputCommand::Title:
    case InputCommand::Camera:
    case InputCommand::Listener:
    case InputCommand::Subtitles:
        // Without a hook the event is dropped, yet ApplyDue still counts it as applied and moves
        // on.
        if (g_hostHook)
            g_hostHook(e);
        break;
    case InputCommand::Shot:
        // The hook takes the place of the direct request, so a program with a hook must ask for
        // the picture itself.
        if (g_hostHook)
            g_hostHook(e);
        else
            VIHostRequestShot(e.name);
        break;
    }
}

void SetInputHostHook(InputHostHook hook)
{
    g_hostHook = hook;
}

void SetInputHoldCheck(InputHoldCheck check)
{
    g_holdCheck = check;
}
