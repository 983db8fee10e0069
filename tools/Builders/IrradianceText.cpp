/*
 * Parses the line-based text of a region's irradiance grid into an IrradianceWriter.
 * ParseIrradianceText has the text split into lines of tokens and makes a new IrradianceLine for
 * each, which handles one statement and returns an error message, or an empty string when the line
 * is good. What must last from line to line, the writer being filled, the seen flags and the fill
 * index, lives in ParseIrradianceText. The checks that need the whole text come last, and the
 * caller's writer is assigned only when they pass.
 */
#include "tools/Builders/IrradianceText.h"

#include "tools/Builders/IrradianceWriter.h"
#include "tools/Builders/TextTokens.h"

#include <cmath>

namespace
{

// A whole number within [low, high].
bool TokenToWhole(const WordToken& token, float low, float high, uint32_t& out)
{
    float value = 0.0f;
    // NaN fails the floor comparison and infinity the range. The range also has to be checked
    // before the cast, which is undefined for a float that doesn't fit.
    if (!TokenToFloat(token, value) || value != std::floor(value) || value < low || value > high)
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// Holds references to the tokens and the writer, so it must not outlive the call it is made in.
// The token list must not be empty, as Parse reads the first one unchecked.
class IrradianceLine
{
public:
    IrradianceLine(const std::vector<WordToken>& tokens_, IrradianceWriter& out_) : tokens(tokens_), out(out_) {}

    std::string Parse(bool& sawGrid, bool& sawBox, int& fillIndex)
    {
        const WordToken& head = tokens[0];
        if (IsWord(head, "grid"))
        {
            if (sawGrid)
                return "'grid' given twice";
            // Set before the line is parsed, so a faulty 'grid' line counts as given and a second
            // one is still reported as a repeat.
            sawGrid = true;
            return Grid();
        }
        if (IsWord(head, "box"))
        {
            if (sawBox)
                return "'box' given twice";
            sawBox = true;
            float centre[3];
            std::string error = Expect("at");
            if (error.empty())
                error = Floats("at", centre, 3);
            if (error.empty())
                error = Expect("size");
            if (error.empty())
                error = Floats("size", out.extent.data(), 3);
            if (error.empty())
                error = End();
            // The centre is kept aside until the whole line has proved good, while the sizes go
            // straight into the writer.
            if (error.empty())
                out.SetBoxCentre(centre[0], centre[1], centre[2]);
            return error;
        }
        if (IsWord(head, "color"))
        {
            uint32_t index = 0;
            uint32_t rgb[3] = {};
            // The token count is tested first, which keeps the indexing that follows in range.
            if (tokens.size() != 5 || !TokenToWhole(tokens[1], 0, 255, index) ||
                !TokenToWhole(tokens[2], 0, 255, rgb[0]) || !TokenToWhole(tokens[3], 0, 255, rgb[1]) ||
                !TokenToWhole(tokens[4], 0, 255, rgb[2]))
                return "'color' takes a palette index and red, green and blue, each 0-255";
            out.SetColor(static_cast<int>(index), static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                         static_cast<uint8_t>(rgb[2]));
            return {};
        }
        if (IsWord(head, "probes"))
        {
            // Indices are added to those of earlier 'probes' lines, so a long list can be spread
            // over several.
            for (size_t i = 1; i < tokens.size(); ++i)
            {
                uint32_t index = 0;
                if (!TokenToWhole(tokens[i], 0, 255, index))
                    return "'probes' takes palette indices 0-255";
                out.probes.push_back(static_cast<uint8_t>(index));
            }
            return {};
        }
        if (IsWord(head, "fill"))
        {
            uint32_t index = 0;
            if (tokens.size() != 2 || !TokenToWhole(tokens[1], 0, 255, index))
                return "'fill' takes one palette index 0-255";
            // Only noted here, because the number of unlisted probes isn't known until the last
            // line. If 'fill' is repeated, the last one counts.
            fillIndex = static_cast<int>(index);
            return {};
        }
        return "unknown statement '" + head.text + "'";
    }

private:
    std::string Grid()
    {
        // Far more probes than a region holds is a typing slip.
        constexpr float MAX_COUNT = 4096.0f;
        next = 1;
        // The bounds test comes first, so the token is read and next moved on only while tokens
        // remain.
        for (uint32_t& count : out.counts)
            if (next >= tokens.size() || !TokenToWhole(tokens[next++], 1, MAX_COUNT, count))
                return "'grid' takes three probe counts of 1 to 4096";
        float turn = 0.0f;
        std::string error = Expect("spacing");
        if (error.empty())
            error = Floats("spacing", out.spacing.data(), 3);
        // Written as a negated test so that NaN, which is not above 0, is refused as well.
        if (error.empty() && !(out.spacing[0] > 0 && out.spacing[1] > 0 && out.spacing[2] > 0))
            error = "'spacing' takes three numbers above 0";
        if (error.empty())
            error = Expect("at");
        if (error.empty())
            error = Floats("at", out.origin.data(), 3);
        if (error.empty() && next < tokens.size() && IsWord(tokens[next], "turn"))
        {
            ++next;
            error = Floats("turn", &turn, 1);
        }
        if (error.empty())
            error = End();
        // Three counts of 4096 each pass their own check but multiply to 2^36, so the total has a
        // limit of its own.
        if (error.empty() && out.ProbesNeeded() > (1u << 24))
            error = "the grid needs more than 16777216 probes";
        if (error.empty())
        {
            // The box keeps its centre through the turn.
            const float centre[3] = {out.box[12], out.box[13], out.box[14]};
            // A 'box' line may have been read already, so the centre saved above is put back after
            // the turn is set.
            out.SetTurn(turn);
            out.SetBoxCentre(centre[0], centre[1], centre[2]);
        }
        return error;
    }

    // Steps past the word only when it matches.
    std::string Expect(const char* word)
    {
        if (next >= tokens.size() || !IsWord(tokens[next], word))
            return std::string("expected '") + word + "'";
        ++next;
        return {};
    }

    // Reads count numbers from next onwards; key is used only in the message. Values read before a
    // bad token stay written.
    std::string Floats(const char* key, float* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i, ++next)
            if (next >= tokens.size() || !TokenToFloat(tokens[next], values[i]))
                return std::string("'") + key + "' takes " + std::to_string(count) +
                       (count == 1 ? " number" : " numbers");
        return {};
    }

    // Catches leftovers: a fourth number after 'size' gives "unexpected" and that token.
    std::string End() const
    {
        return next < tokens.size() ? "unexpected '" + tokens[next].text + "'" : std::string();
    }

    const std::vector<WordToken>& tokens;
    IrradianceWriter& out;
    size_t next = 1;
};

} // namespace

bool ParseIrradianceText(std::string_view text, const std::string& fileName, IrradianceWriter& out,
                         std::vector<std::string>& errors)
{
    // Lines are parsed into a local writer, so a bad text leaves the caller's untouched, although
    // statements may have stored part of their values.
    IrradianceWriter parsed;
    bool sawGrid = false;
    bool sawBox = false;
    int fillIndex = 0;
    ParseTextLines(text, fileName, errors,
                   [&](const std::vector<WordToken>& tokens, int)
                   { return IrradianceLine(tokens, parsed).Parse(sawGrid, sawBox, fillIndex); });
    // The list must be empty on entry, since any message already in it makes a good text fail.
    if (!errors.empty())
        return false;
    if (!sawGrid || !sawBox)
    {
        errors.push_back(fileName + ": needs a 'grid' and a 'box' line");
        return false;
    }
    // Listing fewer probes than the grid needs is fine, as Fill supplies the rest; only a surplus
    // is an error.
    if (parsed.probes.size() > parsed.ProbesNeeded())
    {
        errors.push_back(fileName + ": " + std::to_string(parsed.probes.size()) + " probes listed, the grid has " +
                         std::to_string(parsed.ProbesNeeded()));
        return false;
    }
    parsed.Fill(static_cast<uint8_t>(fillIndex));
    out = parsed;
    return true;
}
