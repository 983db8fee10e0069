#pragma once
// Elements for the trigger tests: a walker the test moves between updates, a
// notify element that records the events it receives, level text with
// values replaced, and the run account's lines while a test runs.

#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace TriggerTest
{

// The run account on, emptied, for the scope's span; off and emptied again after.
class AccountScope
{
public:
    AccountScope()
    {
        RunAccount::Instance().Reset();
        RunAccount::Instance().Enable(true);
    }
    ~AccountScope()
    {
        RunAccount::Instance().Enable(false);
        RunAccount::Instance().Reset();
    }
    AccountScope(const AccountScope&) = delete;
    AccountScope& operator=(const AccountScope&) = delete;

    // The lines noted so far that begin with `prefix`, in order.
    std::vector<std::string> Notes(const std::string& prefix) const
    {
        std::vector<std::string> notes;
        for (const RunAccount::Event& event : RunAccount::Instance().GetEvents())
            if (event.what.rfind(prefix, 0) == 0)
                notes.push_back(event.what);
        return notes;
    }
};

// Level text with each key's value replaced (the rest of the key's line).
inline std::string ReplaceKeyValues(std::string text, const std::vector<std::pair<std::string, std::string>>& keys)
{
    for (const auto& [key, value] : keys)
    {
        const size_t at = text.find("\"" + key + "\"");
        if (at == std::string::npos)
        {
            ADD_FAILURE() << "no key " << key;
            continue;
        }
        const size_t end = text.find('\n', at);
        text.replace(at, end - at, "\"" + key + "\" " + value);
    }
    return text;
}

class Walker : public GameElement
{
public:
    explicit Walker(const char* name, const Vector3& at = Vector3::ZERO)
    {
        SetName(name);
        SetPosition(at);
    }
    const char* GetClassName() const override { return "TriggerTestWalker"; }
    void Render() override {}
    void Update(float) override {}
};

struct Received
{
    int type;
    GameElement* about;
    int integer;
};

class Recorder : public GameElement
{
public:
    explicit Recorder(const char* name) { SetName(name); }
    const char* GetClassName() const override { return "TriggerTestRecorder"; }
    void Render() override {}
    void Update(float) override {}
    void OnEvent(const GameEvent& event) override
    {
        received.push_back({event.type, event.parameter.GetGameElement(), event.parameter.GetInt()});
        if (onEvent)
            onEvent(event);
    }
    std::vector<int> Types() const
    {
        std::vector<int> types;
        for (const Received& r : received)
            types.push_back(r.type);
        return types;
    }
    std::vector<int> TakeTypes()
    {
        std::vector<int> types = Types();
        received.clear();
        return types;
    }

    std::vector<Received> received;
    std::function<void(const GameEvent&)> onEvent;
};

// Save data through the binary serializer. The reader is given the writer's
// string pool, as a whole save file carries it ahead of the values.
struct BinarySave
{
    template <class Write> static BinarySave Make(Write&& write)
    {
        BinarySerializer writer(nullptr, true);
        write(writer);
        BinarySave save;
        save.bytes.assign(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength());
        for (int id = 0; id < writer.GetStringPool().GetCount(); ++id)
            save.pool.emplace_back(writer.GetStringPool().Find(static_cast<short>(id)));
        return save;
    }
    // False when the reader ran out of bytes.
    template <class Read> bool Load(Read&& read) const
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        for (const std::string& text : pool)
            reader.GetStringPool().Add(text.c_str());
        read(reader);
        return !reader.HasFailed();
    }

    std::vector<unsigned char> bytes;
    std::vector<std::string> pool;
};

} // namespace TriggerTest
