// Where gem.dat and the history live: beside the executable for a copy built
// or unpacked into a folder of the user's own; in the user's own folder for an
// installed tool, whoever runs it (root too), and for a copy in a folder that
// takes no files and holds no gem.dat.
#include "app/FlagNamesFile.h"
#include "platform/os/UserFolders.h"
#include "tests/common/ScopedEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

TEST(FilesPlace, TheUsersFolderForAnInstalledToolAndForAFolderThatTakesNoFiles) {
    struct Case {
        const char* what;
        TFilesFacts facts;
        TFilesPlace place;
    } cases[] = {
        // Installed, NamesFileBesideExe, ExeFolderTakesFiles, HaveUserFolder
        {"a build folder", {false, false, true, true}, TFilesPlace::BesideExecutable},
        {"a copy with its gem.dat, read-only", {false, true, false, true},
         TFilesPlace::BesideExecutable},
        {"a copy with its gem.dat", {false, true, true, true}, TFilesPlace::BesideExecutable},
        {"a copy in a folder that takes no files", {false, false, false, true},
         TFilesPlace::UserConfig},
        {"installed, run by a user", {true, false, false, true}, TFilesPlace::UserConfig},
        {"installed, run by root", {true, false, true, true}, TFilesPlace::UserConfig},
        {"installed, an earlier version's gem.dat beside it", {true, true, true, true},
         TFilesPlace::UserConfig},
        {"no user folder: the save reports it", {true, false, false, false},
         TFilesPlace::BesideExecutable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFilesPlace(c.facts), c.place) << c.what;
}

TEST(FilesPlace, WhatMarksAnInstalledToolAndTheNamesItBrings) {
    struct Case {
        const char* exe;
        TPathStyle style;
        const char* mark;
        const char* names;
    } cases[] = {
        {"/usr/bin/dorvik", TPathStyle::Posix, "/usr/share/dorvik/gem.dat",
         "/usr/share/dorvik/gem.dat"},
        {"/opt/dorvik/bin/dorvikctl", TPathStyle::Posix, "/opt/dorvik/share/dorvik/gem.dat",
         "/opt/dorvik/share/dorvik/gem.dat"},
        {"build/bin/dorvik", TPathStyle::Posix, "build/share/dorvik/gem.dat",
         "build/share/dorvik/gem.dat"},
        {"C:\\Program Files\\Dorvik\\dorvik.exe", TPathStyle::Windows,
         "C:\\Program Files\\Dorvik\\Uninstall.exe",
         "C:\\Program Files\\Dorvik\\first-start\\gem.dat"},
        {"C:/Users/me/Dorvik/dorvikctl.exe", TPathStyle::Windows,
         "C:/Users/me/Dorvik\\Uninstall.exe", "C:/Users/me/Dorvik\\first-start\\gem.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstalledMarkPath(c.exe, c.style), c.mark) << c.exe;
        EXPECT_EQ(InstalledFlagNamesPath(c.exe, c.style), c.names) << c.exe;
    }
}

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return "<missing>";
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FilesFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
};

TEST_F(FilesFolder, AWritableExecutableFolderKeepsGemDatAndTheHistoryBesideIt) {
    const std::string exeDir = path("bin");
    std::filesystem::create_directory(exeDir);
    ScopedEnv xdg("XDG_CONFIG_HOME", path("config"));
    const std::string exe = exeDir + "/dorvik";
    EXPECT_EQ(FlagNamesFileName(exe), exeDir + "/gem.dat");
    EXPECT_EQ(ToolFileName("gem-history.log", exe), exeDir + "/gem-history.log");
    EXPECT_FALSE(CopyInstalledFlagNames(exe));
    EXPECT_FALSE(std::filesystem::exists(path("config")));
}

TEST_F(FilesFolder, AnExecutableFolderThatTakesNoFilesMovesThemToTheUsersConfigFolder) {
    const std::string exeDir = path("bin");
    std::filesystem::create_directory(exeDir);
    std::filesystem::permissions(exeDir, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    if (access(exeDir.c_str(), W_OK) == 0) {
        std::filesystem::permissions(exeDir, std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this user may write into any folder (root)";
    }
    const std::string config = path("config");
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    const std::string exe = exeDir + "/dorvik";
    EXPECT_EQ(FlagNamesFileName(exe), config + "/dorvik/gem.dat");
    EXPECT_TRUE(std::filesystem::is_directory(config + "/dorvik")); // ready for the save
    EXPECT_EQ(ToolFileName("gem-history.log", exe), config + "/dorvik/gem-history.log");
    std::filesystem::permissions(exeDir, std::filesystem::perms::owner_all);
}

// <prefix>/bin/dorvik with the <prefix>/share/dorvik/gem.dat that the install
// brings: the user's folder, even where this process may write into bin/ (as
// root may into /usr/bin). Nothing is written under the prefix.
TEST_F(FilesFolder, AnInstalledToolKeepsItsFilesInTheUsersFolderWhoeverMayWriteBesideIt) {
    put(path("usr/share/dorvik/gem.dat"), "radio is present\r\n");
    std::filesystem::create_directories(path("usr/bin"));
    const std::string config = path("config");
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    const std::string exe = path("usr/bin/dorvikctl");
    EXPECT_EQ(FlagNamesFileName(exe), config + "/dorvik/gem.dat");
    EXPECT_EQ(ToolFileName("gem-history.log", exe), config + "/dorvik/gem-history.log");
    EXPECT_TRUE(CopyInstalledFlagNames(exe));
    EXPECT_EQ(contents(config + "/dorvik/gem.dat"), "radio is present\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(path("usr/bin")));
}

// An earlier version kept them beside the installed executable (root's runs
// wrote /usr/bin/gem.dat and /usr/bin/gem-history.log). They are copied into
// a user's folder that has none of its own, ahead of the installed names, and
// stay where they were for the other users; a user's own files win.
TEST_F(FilesFolder, AnEarlierVersionsFilesBesideAnInstalledToolAreTakenOverNotLost) {
    put(path("usr/share/dorvik/gem.dat"), "radio is present\r\n");
    put(path("usr/bin/gem.dat"), "edited by root\r\n");
    put(path("usr/bin/gem-history.log"), "an earlier history\n");
    const std::string exe = path("usr/bin/dorvik");

    ScopedEnv xdg("XDG_CONFIG_HOME", path("first"));
    EXPECT_EQ(FlagNamesFileName(exe), path("first") + "/dorvik/gem.dat");
    EXPECT_FALSE(CopyInstalledFlagNames(exe));
    EXPECT_EQ(contents(path("first") + "/dorvik/gem.dat"), "edited by root\r\n");
    EXPECT_EQ(contents(path("first") + "/dorvik/gem-history.log"), "an earlier history\n");
    EXPECT_EQ(contents(path("usr/bin/gem.dat")), "edited by root\r\n");
    EXPECT_EQ(contents(path("usr/bin/gem-history.log")), "an earlier history\n");

    put(path("second/dorvik/gem.dat"), "mine\r\n");
    put(path("second/dorvik/gem-history.log"), "my history\n");
    ScopedEnv second("XDG_CONFIG_HOME", path("second"));
    EXPECT_EQ(ToolFileName("gem-history.log", exe), path("second") + "/dorvik/gem-history.log");
    EXPECT_EQ(contents(path("second") + "/dorvik/gem.dat"), "mine\r\n");
    EXPECT_EQ(contents(path("second") + "/dorvik/gem-history.log"), "my history\n");
}

// A folder that is not there is not an install folder: the load and the save
// report it where they always did.
TEST_F(FilesFolder, AnExecutableFolderThatIsNotThereKeepsTheDescribedPath) {
    ScopedEnv xdg("XDG_CONFIG_HOME", path("config"));
    EXPECT_EQ(FlagNamesFileName(path("gone/bin/dorvik")), path("gone/bin/gem.dat"));
}

TEST_F(FilesFolder, WithoutXdgConfigHomeTheUsersFolderIsUnderHome) {
    ScopedEnv home("HOME", dir.path().toStdString());
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/not/used");
    EXPECT_EQ(UserFilesFolder(), dir.path().toStdString() + "/.config/dorvik");
}

// A sudo that keeps the caller's HOME or XDG_CONFIG_HOME would have root's
// files land in the caller's folder, owned by root: root keeps to its own.
TEST_F(FilesFolder, RootKeepsItsFilesInItsOwnHomeNotInAnotherUsersFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "runs as root only";
    const passwd* pw = getpwuid(0);
    ASSERT_TRUE(pw && pw->pw_dir);
    const std::string others = path("others");
    std::filesystem::create_directories(others + "/.config");
    ASSERT_EQ(chown(others.c_str(), 4321, 4321), 0);
    ASSERT_EQ(chown((others + "/.config").c_str(), 4321, 4321), 0);

    ScopedEnv home("HOME", others);
    ScopedEnv xdg("XDG_CONFIG_HOME", others + "/.config");
    EXPECT_EQ(UserFilesFolder(), std::string(pw->pw_dir) + "/.config/dorvik");

    ScopedEnv own("HOME", dir.path().toStdString()); // root's own folder
    ScopedEnv ownXdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(UserFilesFolder(), dir.path().toStdString() + "/.config/dorvik");
}

} // namespace
