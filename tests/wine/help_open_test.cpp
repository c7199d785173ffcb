// The help launcher when no program is associated with ".htm" (as in a
// fresh Wine prefix, or a Windows whose browser is registered by protocol
// only): the guide's file: URL, anchor included, goes to the program
// registered for "http" URLs, the web browser (here a recording stand-in);
// when nothing opens, a message box names the guide's path.
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "common/config_store.h"
#include "common/win32/dialog_helpers.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

// The default value of HKEY_CLASSES_ROOT\<key>, given for the test and put
// back afterwards (or the key removed when it had none).
class ClassValue {
public:
    ClassValue(const std::string& key, const std::string& value) : key_(key) {
        char previous[512] = {};
        LONG size = sizeof previous;
        had_ = RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), previous, &size) == ERROR_SUCCESS;
        previous_ = previous;
        RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), 0);
    }
    ~ClassValue() {
        if (had_) RegSetValueA(HKEY_CLASSES_ROOT, key_.c_str(), REG_SZ, previous_.c_str(), 0);
        else RegDeleteKeyA(HKEY_CLASSES_ROOT, key_.c_str());
    }

private:
    std::string key_, previous_;
    bool had_ = false;
};

struct UrlCase {
    const char* name;
    const char* anchor;
    const char* ending;  // of the recorded command line
};

class HelpFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder with a blank in its name, as "Program Files".
        folder = FreshFolder("help guide");
        ASSERT_TRUE(WriteWholeFile(folder + "\\Verdigrove.htm", std::string("<html></html>\n")));
        savedInstallDir = vg::installDir;
        std::snprintf(vg::installDir, sizeof vg::installDir, "%s", folder.c_str());
        browser = folder + "\\browse.exe";
        ASSERT_TRUE(CopyFileA((TestProgramDir() + "\\vg_help_browser.exe").c_str(), browser.c_str(), FALSE));
        record = folder + "\\record.txt";
        SetEnvironmentVariableA("VG_HELP_RECORD", record.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("VG_HELP_RECORD", nullptr);
        std::snprintf(vg::installDir, sizeof vg::installDir, "%s", savedInstallDir.c_str());
    }
    std::string folder, browser, record, savedInstallDir;
};

class HelpWithoutAssociation : public HelpFolder, public ::testing::WithParamInterface<UrlCase> {};
class HelpNothingOpens : public HelpFolder {};

TEST_P(HelpWithoutAssociation, OpensTheFileUrlWithTheAnchor) {
    const UrlCase& c = GetParam();
    // ".htm" names a class that opens nothing; web URLs go to the browser.
    ClassValue htm(".htm", "VgTestNothingOpens");
    ClassValue http("http\\shell\\open\\command", "\"" + browser + "\" \"%1\"");
    char found[MAX_PATH] = {};
    ASSERT_LE(INT_PTR(FindExecutableA((folder + "\\Verdigrove.htm").c_str(), nullptr, found)), 32)
        << "no program for .htm: " << found;

    EXPECT_TRUE(vg::OpenHelp(c.anchor, vg::HelpPath::Quoted));
    std::string recorded;
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(record, &recorded) && !recorded.empty(); }, 15000))
        << "the browser was not started";
    const std::string url = vg::FileUrl((folder + "\\Verdigrove.htm").c_str(), c.anchor);
    EXPECT_NE(recorded.find(url), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(std::string("Verdigrove.htm") + c.ending), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("help%20guide"), std::string::npos) << "the blank encoded: " << recorded;
}

INSTANTIATE_TEST_SUITE_P(Anchors, HelpWithoutAssociation,
                         ::testing::Values(UrlCase{"PlantCare", "PlantCare", "#PlantCare"},
                                           UrlCase{"NoAnchor", nullptr, "\""}),
                         [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

BOOL CALLBACK FindOwnMessageBox(HWND w, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char title[64] = {}, cls[16] = {};
    GetWindowTextA(w, title, sizeof title);
    GetClassNameA(w, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || std::strcmp(cls, "#32770") != 0 || std::strcmp(title, "Verdigrove") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
}

TEST_F(HelpNothingOpens, AMessageBoxTellsWhereTheGuideIs) {
    ClassValue htm(".htm", "VgTestNothingOpens");
    ClassValue http("http\\shell\\open\\command", "\"" + folder + "\\missing.exe\" \"%1\"");
    bool opened = true;
    std::thread help([&] { opened = vg::OpenHelp("PlantCare", vg::HelpPath::Short); });
    HWND box = nullptr;
    const bool shown = WaitUntil(
        [&] {
            EnumWindows(FindOwnMessageBox, LPARAM(&box));
            return box != nullptr;
        },
        15000);
    if (shown) {
        const std::string text = StaticTexts(box);
        EXPECT_NE(text.find(folder + "\\Verdigrove.htm"), std::string::npos) << text;
        TakeScreenshot("help_nothing_opens");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    help.join();
    EXPECT_TRUE(shown) << "no message box";
    EXPECT_FALSE(opened);
    std::string recorded;
    EXPECT_FALSE(ReadWholeFile(record, &recorded) && !recorded.empty()) << recorded;
}

}  // namespace
}  // namespace vgtest
