/*
 * Parses the statements of a classifier text into a description, one line at a time. Line gets a
 * line's tokens and returns an empty string if it accepted them, or the reason if not. The
 * description and the set of ids live in ParseMotionClassifierText and carry over from line to
 * line, because the order of statements matters. Checks that need the whole text run after the
 * last line.
 */
#include "tools/Builders/MotionClassifierText.h"

#include "tools/Builders/TextTokens.h"

#include <set>

namespace MotionClassifierTextParse
{

constexpr size_t MAX_SAMPLES = 65535;

// Reads t[0] without a test, so it needs at least one token.
std::string Line(const std::vector<WordToken>& t, MotionClassifierDesc& desc, std::set<long>& ids)
{
    if (IsWord(t[0], "reject"))
    {
        float distance = 0.0f;
        if (t.size() != 2 || !TokenToFloat(t[1], distance) || distance < 0.0f)
            return "expected 'reject D' with D at least 0";
        // Several 'reject' lines may precede the first gesture; the last one counts.
        if (!desc.gestures.empty())
            return "'reject' after the first gesture";
        desc.rejectDistance = distance;
        return {};
    }
    if (IsWord(t[0], "gesture"))
    {
        float id = 0.0f;
        // The cast drops the fraction, so 3.5 becomes 3, differs and is refused. The range tests
        // stand first to keep a number that is too large away from the cast.
        if (t.size() != 3 || !TokenToFloat(t[1], id) || id < 0.0f || id > 65535.0f ||
            id != static_cast<float>(static_cast<long>(id)))
            return "expected 'gesture ID NAME' with ID 0 to 65535";
        if (t[2].text.empty() || t[2].text.size() > 255)
            return "a gesture name has 1 to 255 characters";
        // insert reports false in second when the id is already in the set.
        if (!ids.insert(static_cast<long>(id)).second)
            return "gesture " + t[1].text + " given twice";
        // A gesture is known to be complete only when the next one starts, so the check falls
        // here; the last gesture is checked after parsing.
        if (!desc.gestures.empty() && desc.gestures.back().samples.empty())
            return "the gesture before has no samples";
        desc.gestures.push_back({static_cast<uint16_t>(id), t[2].text, {}});
        return {};
    }
    if (IsWord(t[0], "sample"))
    {
        std::array<float, 3> s{};
        if (t.size() != 4 || !TokenToFloat(t[1], s[0]) || !TokenToFloat(t[2], s[1]) || !TokenToFloat(t[3], s[2]))
            return "expected 'sample X Y Z'";
        if (desc.gestures.empty())
            return "a sample before the first gesture";
        if (desc.gestures.back().samples.size() >= MAX_SAMPLES)
            return "more than 65535 samples in a gesture";
        desc.gestures.back().samples.push_back(s);
        return {};
    }
    return "unknown statement '" + t[0].text + "'";
}

} // namespace MotionClassifierTextParse

bool ParseMotionClassifierText(std::string_view text, const std::string& fileName, MotionClassifierDesc& out,
                               std::vector<std::string>& errors)
{
    // Filled locally and moved at the end, so a failed parse leaves out unchanged.
    MotionClassifierDesc desc;
    std::set<long> ids;
    if (!ParseTextLines(text, fileName, errors, [&](const std::vector<WordToken>& tokens, int) {
            return MotionClassifierTextParse::Line(tokens, desc, ids);
        }))
        return false;
    if (desc.gestures.empty())
        errors.push_back(fileName + ": no gestures");
    else if (desc.gestures.back().samples.empty())
        errors.push_back(fileName + ": the last gesture has no samples");
    // Tests the whole list, so entries already in it on entry also give false.
    if (!errors.empty())
        return false;
    out = std::move(desc);
    return true;
}
