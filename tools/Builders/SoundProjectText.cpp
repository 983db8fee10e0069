/*
 * Turns the line-based text of an event project into a SoundProjectDesc. ParseSoundProjectText
 * cuts the text into lines, Words splits each into words, and SoundProjectParser::Line hands them
 * to the handler for the first word. A handler returns an empty string on success or the message
 * for that line, so parsing goes on after a bad line and reports the later ones too. The handlers
 * share one description, and names are looked up in what earlier lines added: a category or parent
 * category must come before its use, while groups are made on demand.
 */
#include "tools/Builders/SoundProjectText.h"

#include "tools/Builders/SoundProjectWriter.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace
{

constexpr uint32_t NONE = 0xFFFFFFFFu;

// Splits at white space, so a name can't hold a space, and a '#' cuts the line even inside a word.
// The '\r' of a CRLF line counts as white space and drops out. A blank or comment-only line gives
// no words.
std::vector<std::string> Words(std::string_view line)
{
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos)
        line = line.substr(0, hash);
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The whole word must be a number: for "2x" the parse stops at 'x' and the result is false. errno
// is cleared first because strtof sets it on a range error but doesn't reset it on success. `out`
// is written even when the result is false.
bool ToFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0;
}

// Same checks as ToFloat. Base 10 is fixed, so "010" is ten and "0x10" fails at the 'x'.
bool ToInt(const std::string& text, long long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0;
}

// Keeps empty parts, so that callers can reject them: "A/B" gives two parts, "A//B" has an empty
// one in the middle and "A/" an empty one at the end. The result has at least one part, even for
// an empty path.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

class SoundProjectParser
{
public:
    explicit SoundProjectParser(SoundProjectDesc& out_) : out(out_) {}
    bool HasProject() const { return haveProject; }

    // Handles one statement. `w` must not be empty, since w[0] is read unchecked; the caller skips
    // lines without words.
    std::string Line(const std::vector<std::string>& w)
    {
        const std::string& what = w[0];
        if (what == "project")
        {
            if (w.size() != 2)
                return "project takes one name";
            if (haveProject)
                return "project given twice";
            haveProject = true;
            out.name = w[1];
            return {};
        }
        if (!haveProject)
            return "the first statement must be 'project NAME'";
        if (what == "category")
            return Category(w);
        if (what == "reverb")
            return Reverb(w);
        if (what == "group")
            return Group(w);
        if (what == "event")
            return Event(w);
        return "unknown statement '" + what + "'";
    }

private:
    std::string Category(const std::vector<std::string>& w)
    {
        if (w.size() != 2 && w.size() != 3)
            return "category takes a name and an optional parent";
        if (out.CategoryIndex(w[1]) != NONE)
            return "category '" + w[1] + "' given twice";
        // The parent must already exist. The new category isn't in the list yet, so one that names
        // itself as parent is reported as an unknown parent.
        const std::string parent = w.size() == 3 ? w[2] : "master";
        if (out.CategoryIndex(parent) == NONE)
            return "unknown parent category '" + parent + "'";
        out.AddCategory(w[1], parent);
        return {};
    }

    std::string Reverb(const std::vector<std::string>& w)
    {
        // The statement word, the name and whole pairs make an even count: "reverb cave room
        // -1000" has 4 words. This also keeps w[i + 1] below in range.
        if (w.size() < 2 || w.size() % 2 != 0)
            return "reverb takes a name and KEY VALUE pairs";
        SoundProjectDesc::Reverb r;
        r.name = w[1];
        for (size_t i = 2; i < w.size(); i += 2)
        {
            const std::string& key = w[i];
            // Each key table runs parallel to its pointer table, so the index of the matching key
            // picks the field to write. A new key needs an entry at the same place in both, and
            // the loop bound raised. A key given twice keeps its last value.
            int32_t* ints[] = {&r.room, &r.roomHF, &r.reflections, &r.reverb};
            const char* intKeys[] = {"room", "roomhf", "reflections", "reverb"};
            float* floats[] = {&r.decayTime,   &r.decayHFRatio, &r.reflectionsDelay,
                               &r.reverbDelay, &r.diffusion,    &r.density};
            const char* floatKeys[] = {"decaytime",   "decayhfratio", "reflectionsdelay",
                                       "reverbdelay", "diffusion",    "density"};
            bool known = false;
            for (int k = 0; k < 4 && !known; ++k)
                if (key == intKeys[k])
                {
                    long long v = 0;
                    if (!ToInt(w[i + 1], v) || v < -100000 || v > 100000)
                        return "bad value '" + w[i + 1] + "' for " + key;
                    *ints[k] = static_cast<int32_t>(v);
                    known = true;
                }
            for (int k = 0; k < 6 && !known; ++k)
                if (key == floatKeys[k])
                {
                    if (!ToFloat(w[i + 1], *floats[k]))
                        return "bad value '" + w[i + 1] + "' for " + key;
                    known = true;
                }
            if (!known)
                return "unknown reverb key '" + key + "'";
        }
        // Reached only when every pair was good; a bad pair leaves no half-filled reverb behind.
        out.reverbs.push_back(r);
        return {};
    }

    // The group of a path's parts [1, count), made as needed.
    std::string GroupOf(const std::vector<std::string>& parts, size_t count, uint32_t& index)
    {
        if (parts.empty() || parts[0] != out.name)
            return "path does not start with the project name '" + out.name + "'";
        // Walks down from the top level, where the parent is NONE. For "ZAV_01/Sfx/GUI" it finds
        // or adds Sfx under NONE, then GUI under Sfx's index. A parent is thus added before its
        // children and has the lower index.
        uint32_t parent = NONE;
        for (size_t i = 1; i < count; ++i)
        {
            if (parts[i].empty())
                return "empty name in path";
            uint32_t found = NONE;
            // Both parent and name must match, so groups of the same name in different folders
            // stay apart.
            for (size_t g = 0; g < out.groups.size() && found == NONE; ++g)
                if (out.groups[g].parent == parent && out.groups[g].name == parts[i])
                    found = static_cast<uint32_t>(g);
            if (found == NONE)
                found = out.AddGroup(parts[i], parent, 0);
            parent = found;
        }
        // Still NONE when the loop had no part to visit, as for the bare path "ZAV_01".
        if (parent == NONE)
            return "path names no group";
        index = parent;
        return {};
    }

    std::string Group(const std::vector<std::string>& w)
    {
        if (w.size() != 2 && !(w.size() == 4 && w[2] == "samples"))
            return "group takes a path and optionally 'samples BYTES'";
        const std::vector<std::string> parts = SplitPath(w[1]);
        uint32_t index = 0;
        if (std::string error = GroupOf(parts, parts.size(), index); !error.empty())
            return error;
        // The size is set after the lookup, so this line can also size a group that an earlier
        // path made with 0 bytes. Without 'samples' an existing group keeps its size. The limit
        // 0x4000000 is 64 MiB.
        if (w.size() == 4)
        {
            long long bytes = 0;
            if (!ToInt(w[3], bytes) || bytes < 0 || bytes > 0x4000000)
                return "bad sample bytes '" + w[3] + "'";
            out.groups[index].sampleBytes = static_cast<uint32_t>(bytes);
        }
        return {};
    }

    std::string Event(const std::vector<std::string>& w)
    {
        if (w.size() < 2)
            return "event takes a path";
        const std::vector<std::string> parts = SplitPath(w[1]);
        if (parts.size() < 3 || parts.back().empty())
            return "event path needs the project, a group and a name";
        SoundProjectDesc::Event e;
        e.name = parts.back();
        // The last part is the event's own name, so it is left out of the group path. Groups made
        // here stay in the description even if a later key on the line is bad, but the caller of
        // the parser then drops the whole description.
        if (std::string error = GroupOf(parts, parts.size() - 1, e.group); !error.empty())
            return error;
        bool haveId = false;
        for (size_t i = 2; i < w.size();)
        {
            const std::string& key = w[i];
            if (key == "param")
            {
                // A param takes four words where the other keys take two, hence its own bound and
                // step: with "param" at index 4 the line needs at least 8 words.
                if (i + 3 >= w.size())
                    return "param takes NAME MIN MAX";
                SoundProjectDesc::Parameter p;
                p.name = w[i + 1];
                if (!ToFloat(w[i + 2], p.minimum) || !ToFloat(w[i + 3], p.maximum))
                    return "bad range for param " + p.name;
                e.parameters.push_back(p);
                i += 4;
                continue;
            }
            if (i + 1 >= w.size())
                return "key '" + key + "' has no value";
            const std::string& value = w[i + 1];
            long long n = 0;
            float f = 0.0f;
            // Key and value are tested together, so a known key with a bad value, such as "limit
            // 65", matches no branch and ends in the shared message at the end of the chain.
            // Category has a message of its own.
            if (key == "id" && ToInt(value, n) && n >= 0 && n <= 0x7FFFFFFF)
            {
                e.id = static_cast<uint32_t>(n);
                haveId = true;
            }
            else if (key == "category")
            {
                // Without this key the event keeps index 0, the master category.
                e.category = out.CategoryIndex(value);
                if (e.category == NONE)
                    return "unknown category '" + value + "'";
            }
            else if (key == "mode" && (value == "2d" || value == "3d"))
                e.is3D = value == "3d";
            else if (key == "rolloff" && (value == "linear" || value == "log"))
                e.linearRolloff = value == "linear";
            else if (key == "min" && ToFloat(value, f))
                e.minDistance = f;
            else if (key == "max" && ToFloat(value, f))
                e.maxDistance = f;
            else if (key == "wiiremote" && (value == "0" || value == "1"))
                e.wiiRemote = value == "1" ? 1 : 0;
            else if (key == "duration" && ToFloat(value, f) && f >= 0.0f)
                e.duration = f;
            else if (key == "loop" && (value == "0" || value == "1"))
                e.loop = value == "1";
            else if (key == "limit" && ToInt(value, n) && n >= 1 && n <= 64)
                e.instanceLimit = static_cast<uint32_t>(n);
            else if (key == "volume" && ToFloat(value, f) && f >= 0.0f && f <= 1.0f)
                e.volume = f;
            else if (key == "pitch" && ToFloat(value, f))
                e.pitch = f;
            else
                return "bad key or value '" + key + " " + value + "'";
            i += 2;
        }
        if (!haveId)
            return "event needs 'id N'";
        // Ids must be unique across the whole project, not just within a group. Only events that
        // parsed without error are in the list.
        for (const SoundProjectDesc::Event& other : out.events)
            if (other.id == e.id)
                return "event id " + std::to_string(e.id) + " used twice";
        out.AddEvent(e);
        return {};
    }

    SoundProjectDesc& out;
    bool haveProject = false;
};

} // namespace

bool ParseSoundProjectText(std::string_view text, const std::string& fileName, SoundProjectDesc& out,
                           std::vector<std::string>& errors)
{
    // Parsing fills a local description, so `out` stays as it was when any line fails.
    SoundProjectDesc desc;
    SoundProjectParser parser(desc);
    // The caller's list may already hold messages from elsewhere, so success is judged by growth
    // and not by emptiness.
    const size_t before = errors.size();
    int lineNumber = 0;
    size_t start = 0;
    // With <= a text that ends in '\n' gets one last empty line, which has no words and does
    // nothing; empty text runs once in the same way.
    while (start <= text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        ++lineNumber;
        const std::vector<std::string> words = Words(line);
        if (!words.empty())
        {
            const std::string error = parser.Line(words);
            if (!error.empty())
                errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + error);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // Only a text without any statement gets here with no error, since any other first statement
    // has already been reported.
    if (errors.size() == before && !parser.HasProject())
        errors.push_back(fileName + ": no project statement");
    if (errors.size() != before)
        return false;
    out = std::move(desc);
    return true;
}
