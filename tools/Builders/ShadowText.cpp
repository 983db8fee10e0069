/*
 * Reads shadow boxes from text, one box to a line, and adds them to a ShadowWriter. ParseTextLines
 * splits the lines into tokens and calls back for each; a fresh BoxLine turns the tokens into a
 * box or an error text, where an empty string means success. Boxes reach the writer after all
 * lines have passed.
 */
#include "tools/Builders/ShadowText.h"

#include "tools/Builders/ShadowWriter.h"
#include "tools/Builders/TextTokens.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace
{

class BoxLine
{
public:
    // Keeps a reference, so the tokens must outlive this object.
    BoxLine(const std::vector<WordToken>& tokens_) : tokens(tokens_) {}

    std::string Parse(ShadowWriter::Box& box)
    {
        if (tokens.size() < 2 || !IsWord(tokens[0], "box"))
            return "expected 'box NAME at X Y Z size X Y Z [turn D] [color R G B A] [direction X Y Z] "
                   "[border F] [samples N] [blur F]'";
        box.name = tokens[1].text;
        std::set<std::string> seen;
        float turn = 0.0f;
        float centre[3] = {0, 0, 0};
        // The loop has no step of its own: the key and Floats move `next` on. For "box A at 1 2 3"
        // the key is token 2, the numbers are tokens 3 to 5, and `next` ends at 6.
        for (next = 2; next < tokens.size();)
        {
            const WordToken& key = tokens[next++];
            // A quoted word counts as a name, never as a keyword; insert reports false for a
            // repeated key.
            if (key.quoted || !seen.insert(key.text).second)
                return key.quoted ? "unexpected name '" + key.text + "'" : "'" + key.text + "' given twice";
            std::string error;
            if (key.text == "at")
                error = Floats(key.text, centre, 3);
            else if (key.text == "size")
                error = Floats(key.text, box.scale.data(), 3);
            else if (key.text == "turn")
                error = Floats(key.text, &turn, 1);
            else if (key.text == "color")
                error = Floats(key.text, box.color.data(), 4);
            else if (key.text == "direction")
                error = Floats(key.text, box.direction.data(), 3);
            else if (key.text == "border")
                error = Floats(key.text, &box.border, 1);
            else if (key.text == "samples")
                error = Floats(key.text, &box.samples, 1);
            else if (key.text == "blur")
                error = Floats(key.text, &box.blurFactor, 1);
            else
                return "unknown word '" + key.text + "'";
            if (!error.empty())
                return error;
        }
        if (seen.count("at") == 0 || seen.count("size") == 0)
            return "a box needs 'at X Y Z' and 'size X Y Z'";
        // Refuses -1, 2.5 and not-a-number, which is unequal even to itself.
        if (box.samples < 0.0f || box.samples != std::floor(box.samples))
            return "'samples' takes a whole number of 0 or more";
        // Applied after the loop, so "at" and "turn" may come in either order on the line.
        box.SetTurn(turn);
        box.SetCentre(centre[0], centre[1], centre[2]);
        return {};
    }

private:
    std::string Floats(const std::string& key, float* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i, ++next)
            if (next >= tokens.size() || !TokenToFloat(tokens[next], out[i]))
                return "'" + key + "' takes " + std::to_string(count) + (count == 1 ? " number" : " numbers");
        return {};
    }

    const std::vector<WordToken>& tokens;
    size_t next = 0;
};

} // namespace

bool ParseShadowText(std::string_view text, const std::string& fileName, ShadowWriter& out,
                     std::vector<std::string>& errors)
{
    // Collected aside first, so a failed parse returns with `out` untouched.
    std::vector<ShadowWriter::Box> boxes;
    if (!ParseTextLines(text, fileName, errors, [&boxes](const std::vector<WordToken>& tokens, int) {
            ShadowWriter::Box box;
            std::string error = BoxLine(tokens).Parse(box);
            if (error.empty())
                boxes.push_back(box);
            return error;
        }))
        return false;
    for (const ShadowWriter::Box& box : boxes)
        out.Add(box.name) = box;
    return true;
}
