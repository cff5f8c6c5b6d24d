// Where gem.dat and the history live: beside the executable as always, unless
// that folder takes no files and holds no gem.dat (an install under
// /usr/bin), then in the user's configuration folder.
#include "app/FlagNamesFile.h"
#include "tests/common/ScopedEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

TEST(FilesPlace, BesideTheExecutableUnlessItsFolderTakesNoFilesAndHoldsNone) {
    struct Case {
        bool namesFileThere, folderWritable, haveUserFolder;
        TFilesPlace place;
    } cases[] = {
        {false, true, true, TFilesPlace::BesideExecutable}, // a build folder
        {true, false, true, TFilesPlace::BesideExecutable}, // a gem.dat put there by hand
        {true, true, true, TFilesPlace::BesideExecutable},
        {false, false, true, TFilesPlace::UserConfig},        // installed under /usr/bin
        {false, false, false, TFilesPlace::BesideExecutable}, // no home: the save reports it
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFilesPlace(c.namesFileThere, c.folderWritable, c.haveUserFolder), c.place)
            << c.namesFileThere << c.folderWritable << c.haveUserFolder;
}

class FilesFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(FilesFolder, AWritableExecutableFolderKeepsGemDatAndTheHistoryBesideIt) {
    const std::string exeDir = dir.filePath("bin").toStdString();
    std::filesystem::create_directory(exeDir);
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.filePath("config").toStdString());
    const std::string exe = exeDir + "/dorvik";
    EXPECT_EQ(FlagNamesFileName(exe), exeDir + "/gem.dat");
    EXPECT_EQ(ToolFileName("gem-history.log", exe), exeDir + "/gem-history.log");
    EXPECT_FALSE(std::filesystem::exists(dir.filePath("config").toStdString()));
}

TEST_F(FilesFolder, AnExecutableFolderThatTakesNoFilesMovesThemToTheUsersConfigFolder) {
    const std::string exeDir = dir.filePath("bin").toStdString();
    std::filesystem::create_directory(exeDir);
    std::filesystem::permissions(exeDir, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    if (access(exeDir.c_str(), W_OK) == 0) {
        std::filesystem::permissions(exeDir, std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this user may write into any folder (root)";
    }
    const std::string config = dir.filePath("config").toStdString();
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    const std::string exe = exeDir + "/dorvik";
    EXPECT_EQ(FlagNamesFileName(exe), config + "/dorvik/gem.dat");
    EXPECT_TRUE(std::filesystem::is_directory(config + "/dorvik")); // ready for the save
    EXPECT_EQ(ToolFileName("gem-history.log", exe), config + "/dorvik/gem-history.log");
    std::filesystem::permissions(exeDir, std::filesystem::perms::owner_all);
}

// A folder that is not there is not an install folder: the load and the save
// report it where they always did.
TEST_F(FilesFolder, AnExecutableFolderThatIsNotThereKeepsTheDescribedPath) {
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.filePath("config").toStdString());
    EXPECT_EQ(FlagNamesFileName(dir.filePath("gone/bin/dorvik").toStdString()),
              dir.filePath("gone/bin/gem.dat").toStdString());
}

TEST_F(FilesFolder, WithoutXdgConfigHomeTheUsersFolderIsUnderHome) {
    ScopedEnv home("HOME", dir.path().toStdString());
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/not/used");
    EXPECT_EQ(UserFilesFolder(), dir.path().toStdString() + "/.config/dorvik");
}

} // namespace
