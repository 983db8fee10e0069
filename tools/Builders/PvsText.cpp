/*
 * Turns the statement text into name and set records of a PvsWriter. Each line's tokens go to one
 * PvsParser, which either declares names or resolves them and adds an entry to the set of its
 * sector, and answers with an error text that is empty for a good line. Because names are looked
 * up as lines arrive, a declaration must come before its use. The writer is touched after the last
 * line, and only if the whole text parsed.
 */
#include "tools/Builders/PvsText.h"

#include "tools/Builders/PvsWriter.h"
#include "tools/Builders/TextTokens.h"

#include <cstdint>
#include <map>
#include <utility>

namespace
{

// What a name stands for; the line is kept so that a second declaration can point back to the
// first.
struct Declared
{
    uint32_t id = 0;
    bool portal = false;
    int line = 0;
};

class PvsParser
{
public:
    // Needs at least one token, and returns an empty string on success.
    std::string Line(const std::vector<WordToken>& tokens, int line)
    {
        if (IsWord(tokens[0], "sector") || IsWord(tokens[0], "portal"))
            return Declare(tokens, line, IsWord(tokens[0], "portal"));
        const bool sees = tokens.size() >= 3 && IsWord(tokens[1], "sees") &&
                          (tokens.size() == 3 || (tokens.size() == 5 && IsWord(tokens[3], "through")));
        const bool preloads = tokens.size() == 3 && IsWord(tokens[1], "preloads");
        if (!sees && !preloads)
            return "expected 'sector NAME...', 'portal NAME...', 'FROM sees TARGET [through PORTAL]' or "
                   "'FROM preloads TARGET'";
        const Declared* from = nullptr;
        const Declared* target = nullptr;
        const Declared* portal = nullptr;
        // All names are resolved before anything is stored, so a bad line leaves no empty set
        // behind. The pointers lead into the declared map, which this path does not change.
        if (std::string e = Find(tokens[0], false, from); !e.empty())
            return e;
        if (std::string e = Find(tokens[2], false, target); !e.empty())
            return e;
        if (tokens.size() == 5)
            if (std::string e = Find(tokens[4], true, portal); !e.empty())
                return e;
        PvsWriter::Entry entry;
        entry.targetId = target->id;
        // Id 0 means no portal, which is free because declared ids start at 1.
        entry.portalId = portal ? portal->id : 0;
        entry.flags =
            preloads ? PvsWriter::FLAG_PRELOAD
                     : (portal ? PvsWriter::FLAG_VISIBLE | PvsWriter::FLAG_PORTAL : PvsWriter::FLAG_VISIBLE);
        auto set = setIndex.find(from->id);
        if (set == setIndex.end())
        {
            // The size is taken before the push, so it is the index of the new set. With A sees B,
            // B sees A, A preloads C, the third line finds index 0 and A's set ends up with two
            // entries.
            set = setIndex.emplace(from->id, sets.size()).first;
            sets.push_back({from->id, {}});
        }
        sets[set->second].second.push_back(entry);
        return {};
    }

    void WriteTo(PvsWriter& out) const
    {
        for (const auto& [name, id] : names)
            out.Name(name, id);
        for (const auto& [sector, entries] : sets)
        {
            PvsWriter::SetBuilder set = out.Set(sector);
            for (const PvsWriter::Entry& entry : entries)
                set.Entry(entry.targetId, entry.portalId, entry.flags);
        }
    }

private:
    std::string Declare(const std::vector<WordToken>& tokens, int line, bool portal)
    {
        const char* what = portal ? "portal" : "sector";
        if (tokens.size() < 2)
            return std::string("'") + what + "' expects one or more names";
        for (size_t i = 1; i < tokens.size(); ++i)
        {
            const std::string& name = tokens[i].text;
            if (const auto known = declared.find(name); known != declared.end())
                return "'" + name + "' is already declared on line " + std::to_string(known->second.line);
            // Sectors and portals draw from the same count: after sector A B C, portal Door gets
            // 4.
            const uint32_t id = static_cast<uint32_t>(names.size()) + 1;
            declared[name] = Declared{id, portal, line};
            names.emplace_back(name, id);
        }
        return {};
    }

    std::string Find(const WordToken& token, bool wantPortal, const Declared*& out) const
    {
        const auto known = declared.find(token.text);
        if (known == declared.end())
            return "unknown name '" + token.text + "' (declare it with 'sector' or 'portal')";
        if (known->second.portal != wantPortal)
            return "'" + token.text + "' is a " + (known->second.portal ? "portal" : "sector") + ", not a " +
                   (wantPortal ? "portal" : "sector");
        out = &known->second;
        return {};
    }

    std::map<std::string, Declared> declared;
    std::vector<std::pair<std::string, uint32_t>> names;
    std::map<uint32_t, size_t> setIndex;
    std::vector<std::pair<uint32_t, std::vector<PvsWriter::Entry>>> sets;
};

} // namespace

bool ParsePvsText(std::string_view text, const std::string& fileName, PvsWriter& out,
                  std::vector<std::string>& errors)
{
    PvsParser parser;
    if (!ParseTextLines(text, fileName, errors,
                        [&parser](const std::vector<WordToken>& tokens, int line) { return parser.Line(tokens, line); }))
        return false;
    parser.WriteTo(out);
    return true;
}
