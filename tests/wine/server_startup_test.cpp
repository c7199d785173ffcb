// VGServer start-up seen from outside: the error box for a plant file that
// cannot be loaded, and how the command line names the plant.
#include <gtest/gtest.h>

#include "tests/wine/server_support.h"

namespace vgtest {
namespace {

struct BadPathCase {
    const char* name;
    std::string tail;
    std::string shownPath;
};

class ServerBadPlantPath : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(ServerBadPlantPath, ShowsTheErrorBoxWithThePathAndExitsWithCode1) {
    const BadPathCase& c = GetParam();
    HookBench bench;
    ServerProcess server;
    ASSERT_TRUE(server.Start(c.tail));
    HWND box = FindProcessWindow(server.Id(), "Verdigrove: Error", 15000);
    ASSERT_NE(box, nullptr) << "no error box";
    // The box may be found before its text is set.
    const std::string expected = "Corrupt or missing plant file: " + c.shownPath + "\nError Code: 1";
    std::string shown;
    EXPECT_TRUE(WaitUntil([&] { return (shown = StaticTexts(box)) == expected; }, 5000))
        << "shown: \"" << shown << "\"";
    EXPECT_EQ(server.WaitExit(0), STILL_ACTIVE) << "the box waits for the user";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(server.WaitExit(), 1u);
    EXPECT_EQ(bench.log->registerCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerBadPlantPath,
    ::testing::Values(
        BadPathCase{"MissingFile", "C:\\nowhere\\MISSING.PLT", "C:\\nowhere\\MISSING.PLT"},
        BadPathCase{"BlanksTakenWhole", "C:\\no such dir\\My Plant.PLT",
                    "C:\\no such dir\\My Plant.PLT"},
        BadPathCase{"TrailingBlankKept", "C:\\nowhere\\A.PLT ", "C:\\nowhere\\A.PLT "},
        BadPathCase{"EnclosingQuotesDropped", "\"C:\\no such dir\\My Plant.PLT\"",
                    "C:\\no such dir\\My Plant.PLT"},
        BadPathCase{"LoneQuoteKept", "\"C:\\nowhere\\A.PLT", "\"C:\\nowhere\\A.PLT"},
        BadPathCase{"EmptyCommandLine", "", ""},
        BadPathCase{"PathOf256IsRejectedNotCut", "C:\\" + std::string(253, 'a'),
                    "C:\\" + std::string(253, 'a')}),
    [](const ::testing::TestParamInfo<BadPathCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vgtest
