#include "tools/Builders/PvsText.h"

#include "tools/Builders/PvsWriter.h"

#include <cstdint>
#include <map>
#include <utility>

namespace
{

struct Token
{
    std::string text;
    bool quoted = false;
};

struct Declared
{
    uint32_t id = 0;
    bool portal = false;
    int line = 0;
};

// Splits a line into words and quoted names; a comment ends it. Returns the
// reason when the line cannot be split.
std::string Tokenize(std::string_view line, std::vector<Token>& tokens)
{
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        Token token;
        if (c == '"')
        {
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
                return "unterminated quoted name";
            token.text = line.substr(i + 1, close - i - 1);
            token.quoted = true;
            if (token.text.empty())
                return "empty name";
            i = close + 1;
        }
        else
        {
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#' && line[i] != '"')
                ++i;
            token.text = line.substr(start, i - start);
        }
        tokens.push_back(std::move(token));
    }
    return {};
}

bool IsWord(const Token& token, const char* word)
{
    return !token.quoted && token.text == word;
}

class Parser
{
public:
    std::string Line(const std::vector<Token>& tokens, int line)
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
        if (std::string e = Find(tokens[0], false, from); !e.empty())
            return e;
        if (std::string e = Find(tokens[2], false, target); !e.empty())
            return e;
        if (tokens.size() == 5)
            if (std::string e = Find(tokens[4], true, portal); !e.empty())
                return e;
        PvsWriter::Entry entry;
        entry.targetId = target->id;
        entry.portalId = portal ? portal->id : 0;
        entry.flags =
            preloads ? PvsWriter::FLAG_PRELOAD
                     : (portal ? PvsWriter::FLAG_VISIBLE | PvsWriter::FLAG_PORTAL : PvsWriter::FLAG_VISIBLE);
        auto set = setIndex.find(from->id);
        if (set == setIndex.end())
        {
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
    std::string Declare(const std::vector<Token>& tokens, int line, bool portal)
    {
        const char* what = portal ? "portal" : "sector";
        if (tokens.size() < 2)
            return std::string("'") + what + "' expects one or more names";
        for (size_t i = 1; i < tokens.size(); ++i)
        {
            const std::string& name = tokens[i].text;
            if (const auto known = declared.find(name); known != declared.end())
                return "'" + name + "' is already declared on line " + std::to_string(known->second.line);
            const uint32_t id = static_cast<uint32_t>(names.size()) + 1;
            declared[name] = Declared{id, portal, line};
            names.emplace_back(name, id);
        }
        return {};
    }

    std::string Find(const Token& token, bool wantPortal, const Declared*& out) const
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
    errors.clear();
    Parser parser;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        std::vector<Token> tokens;
        std::string error = Tokenize(line, tokens);
        if (error.empty() && !tokens.empty())
            error = parser.Line(tokens, lineNumber);
        if (!error.empty())
            errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + error);
    }
    if (!errors.empty())
        return false;
    parser.WriteTo(out);
    return true;
}
