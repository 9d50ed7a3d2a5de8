#include "link/StateModel.h"

#include "link/state_signal_count.h"
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

struct TextCase {
    std::string text;
    std::optional<enumStateModelStates> expected;
};

TEST(StateModel, TextParsingIsExactAndCaseSensitive)
{
    const TextCase cases[] = {
        {"Interface closed", enumStateModelStates::InterfaceClosed},
        {"Interface open", enumStateModelStates::InterfaceOpen},
        {"Disconnected from amplifier", enumStateModelStates::Disconnected},
        {"Connected to amplifier", enumStateModelStates::Connected},
        {"disconnected from amplifier", std::nullopt},
        {"Connected to amplifier ", std::nullopt},
        {"Connected", std::nullopt},
        {"InterfaceClosed", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateModelStateFromRaw(c.text), c.expected) << c.text;
        if (c.expected) {
            EXPECT_EQ(rawValue(*c.expected), c.text);
        }
    }
}

TEST(StateModel, CaseNamesAndColours)
{
    StateModel model;
    EXPECT_EQ(model.State(), enumStateModelStates::InterfaceClosed);
    const struct {
        enumStateModelStates state;
        const char* name;
        Colour colour;
    } rows[] = {
        {enumStateModelStates::InterfaceClosed, "InterfaceClosed", Colour::clear()},
        {enumStateModelStates::InterfaceOpen, "InterfaceOpen", Colour::gray()},
        {enumStateModelStates::Disconnected, "Disconnected", Colour::orange()},
        {enumStateModelStates::Connected, "Connected", Colour::green()},
    };
    ASSERT_EQ(model.StateColourMap().size(), 4u);
    for (const auto& row : rows) {
        EXPECT_EQ(caseName(row.state), row.name);
        EXPECT_EQ(model.StateColourMap().at(row.state), row.colour) << row.name;
        model.setState(row.state);
        EXPECT_EQ(model.colour(), row.colour) << row.name;
    }
}

TEST(StateModel, NotifiesOnlyOnChange)
{
    StateModel model;
    SignalCount spy(&model, &StateModel::StateChanged);
    const struct {
        enumStateModelStates write;
        int signalsAfter;
    } steps[] = {
        {enumStateModelStates::InterfaceClosed, 0}, // same as initial
        {enumStateModelStates::InterfaceOpen, 1},   {enumStateModelStates::Disconnected, 2},
        {enumStateModelStates::Connected, 3},       {enumStateModelStates::Connected, 3},
        {enumStateModelStates::Disconnected, 4},    {enumStateModelStates::Disconnected, 4},
    };
    for (const auto& step : steps) {
        model.setState(step.write);
        EXPECT_EQ(model.State(), step.write);
        EXPECT_EQ(spy.count(), step.signalsAfter) << caseName(step.write);
    }
}

} // namespace
