/*
 * Tests how the input controller asks its registered mappers for an action: in the order of
 * registration, taking the first that knows it, and reading zero when none does or input is
 * disabled. The fixture works on the one process-wide InputController, so it empties the mapper
 * list before and after a test. Two table mappers act as devices; they record the controller index
 * they were asked for and, on Update, add their names to one shared list.
 */
#include "Library/Input/InputController.h"

#include "Library/Input/InputMapper.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// Answers the actions it was given; records updates and the controllers asked.
class TableMapper : public InputMapper
{
public:
    TableMapper(std::string name_, std::vector<std::string>* updates_)
        : name(std::move(name_)), updates(updates_)
    {
    }

    bool StartInput(const char*) override { return false; }
    bool StopInput(const char*) override { return false; }
    float ReadInput(int action, int controller) override
    {
        lastController = controller;
        const auto it = values.find(action);
        // NOT_FOUND tells an unknown action from a real reading of 0, so the controller can go on
        // to the next mapper.
        return it == values.end() ? NOT_FOUND : it->second;
    }
    void Update(float) override
    {
        if (updates)
            updates->push_back(name);
    }

    std::string name;
    std::vector<std::string>* updates;
    std::map<int, float> values;
    int lastController = -100;
};

class InputControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.inputMapper.clear();
        controller.enabled = true;
    }
    void TearDown() override
    {
        // The controller holds pointers to the fixture's mappers, which are destroyed after this;
        // a pointer left in the list would dangle in later tests.
        controller.inputMapper.clear();
        controller.enabled = false;
    }

    InputController& controller = InputController::Instance();
    std::vector<std::string> updates;
    TableMapper first{"first", &updates};
    TableMapper second{"second", &updates};
};

TEST_F(InputControllerTest, TheFirstMapperThatKnowsTheActionAnswers)
{
    // Action 1 is in both tables, 2 in the second alone and 3 in neither, hence 0.25, 1.0 and 0
    // below.
    first.values = {{1, 0.25f}};
    second.values = {{1, 0.75f}, {2, 1.0f}};
    controller.RegisterInputMapper(&first);
    controller.RegisterInputMapper(&second);
    EXPECT_FLOAT_EQ(controller.ReadInput(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(controller.ReadInput(2, 0), 1.0f);
    EXPECT_EQ(controller.ReadInput(3, 0), 0.0f);
}

TEST_F(InputControllerTest, DisabledInputReadsZero)
{
    first.values = {{1, 1.0f}};
    controller.RegisterInputMapper(&first);
    controller.enabled = false;
    EXPECT_EQ(controller.ReadInput(1, 0), 0.0f);
}

TEST_F(InputControllerTest, ControllerMinusOneIsTheFirstController)
{
    first.values = {{1, 1.0f}};
    controller.RegisterInputMapper(&first);
    // The mapper records the index after translation: -1 arrives as 0, while 2 passes unchanged.
    controller.ReadInput(1, -1);
    EXPECT_EQ(first.lastController, 0);
    controller.ReadInput(1, 2);
    EXPECT_EQ(first.lastController, 2);
}

TEST_F(InputControllerTest, MappersUpdateFromTheLastRegisteredToTheFirst)
{
    controller.RegisterInputMapper(&first);
    controller.RegisterInputMapper(&second);
    controller.Update(0.1f);
    EXPECT_EQ(updates, (std::vector<std::string>{"second", "first"}));
}

TEST_F(InputControllerTest, UnregisterRemovesTheFirstRegistrationOnly)
{
    first.values = {{1, 1.0f}};
    controller.RegisterInputMapper(&first);
    // Registering the same mapper twice makes two entries. One removal leaves the other, so the
    // action still reads 1.0.
    controller.RegisterInputMapper(&first);
    controller.UnregisterInputMapper(&first);
    ASSERT_EQ(controller.inputMapper.size(), 1u);
    EXPECT_FLOAT_EQ(controller.ReadInput(1, 0), 1.0f);
}

TEST_F(InputControllerTest, UnregisteringAnUnknownMapperWarns)
{
    ScopedReportCapture reports;
    controller.RegisterInputMapper(&first);
    controller.UnregisterInputMapper(&second);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "InputController::UnregisterInputMapper: could not find Mapper"));
    EXPECT_EQ(controller.inputMapper.size(), 1u);
}

} // namespace
