// Low latency asked of a driver that offers it, and its previous setting given
// back: the calls a fake driver layer sees, on drivers that accept and refuse.
#include "platform/serial/ComPortLowLatency.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int OtherFlags = 0x0050; // what the driver keeps besides (skip test, spd bits)

class FakeDriver final : public platform::SerialDriverFlags {
public:
    std::optional<int> flags; // none: the driver keeps no serial flags
    bool refusesSet = false;
    std::vector<std::string> calls;

    std::optional<int> Get(std::intptr_t handle) override {
        calls.push_back("get " + std::to_string(handle));
        return flags;
    }
    bool Set(std::intptr_t handle, int value) override {
        calls.push_back("set " + std::to_string(handle) + " " + Hex(value));
        if (refusesSet)
            return false;
        flags = value;
        return true;
    }
    static std::string Hex(int value) {
        char text[8];
        std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
        return text;
    }
};

struct Case {
    std::string name;
    std::optional<int> flags;
    bool refusesSet;
    bool turnedOn;
    std::vector<std::string> onOpen, onClose;
    std::optional<int> after;
};

class LowLatencyCases : public ::testing::TestWithParam<Case> {};

TEST_P(LowLatencyCases, AskedOnOpenAndGivenBackOnClose) {
    const Case& c = GetParam();
    FakeDriver driver;
    driver.flags = c.flags;
    driver.refusesSet = c.refusesSet;
    {
        platform::LowLatency lowLatency(driver, 7);
        EXPECT_EQ(lowLatency.TurnedOn(), c.turnedOn);
        EXPECT_EQ(driver.calls, c.onOpen);
        driver.calls.clear();
    }
    EXPECT_EQ(driver.calls, c.onClose);
    EXPECT_EQ(driver.flags, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, LowLatencyCases,
    ::testing::Values(
        Case{"Accepts",
             OtherFlags,
             false,
             true,
             {"get 7", "set 7 2050"},
             {"get 7", "set 7 0050"},
             OtherFlags},
        Case{"AlreadyLowLatency",
             OtherFlags | platform::LowLatencyFlag,
             false,
             false,
             {"get 7"},
             {},
             OtherFlags | platform::LowLatencyFlag},
        Case{"KeepsNoFlags", std::nullopt, false, false, {"get 7"}, {}, std::nullopt},
        Case{"RefusesTheFlag", OtherFlags, true, false, {"get 7", "set 7 2050"}, {}, OtherFlags}),
    [](const auto& info) { return info.param.name; });

// Only the one flag goes back: what else the driver changed meanwhile stays.
TEST(LowLatency, GivesBackOnlyItsOwnFlag) {
    FakeDriver driver;
    driver.flags = 0;
    platform::LowLatency lowLatency(driver, 3);
    driver.flags = *driver.flags | 0x0030; // the line speed set meanwhile
    lowLatency.Restore();
    EXPECT_EQ(driver.flags, 0x0030);
    driver.calls.clear();
    lowLatency.Restore(); // once
    EXPECT_TRUE(driver.calls.empty());
}

} // namespace
