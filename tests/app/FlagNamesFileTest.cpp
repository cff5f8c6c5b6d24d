#include "app/FlagNamesFile.h"
#include "platform/AnsiText.h"
#include "platform/WholeFile.h"
#include "tests/common/WindowsPathCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

TEST(FlagNamesPath, IsTheExecutablesDirectoryWithGemDat) {
    struct Case {
        const char* exe;
        const char* path;
    } cases[] = {
        {"/usr/local/bin/dorvik", "/usr/local/bin/gem.dat"},
        {"/opt/tools/dorvik.bin", "/opt/tools/gem.dat"},
        {"/dorvik", "/gem.dat"}, // a program in the root
        {"build/bin/dorvik", "build/bin/gem.dat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlagNamesPath(c.exe), c.path) << c.exe;
}

// Qt gives the executable's path with "/" on Windows too: the Windows rule
// takes it as a separator, and backslash paths give what they always gave.
TEST(FlagNamesPath, WindowsPathsOfEveryKindGiveGemDatInTheExecutablesDirectory) {
    for (const auto& c : windowspaths::NamesFileCases)
        EXPECT_EQ(FlagNamesPath(c.exe, TPathStyle::Windows), c.namesFile) << c.exe;
}

TEST(FlagNamesPath, FollowsTheSeamThenTheRealExecutable) {
    SetFlagNamesExeName("/somewhere/else/dorvik");
    EXPECT_EQ(FlagNamesFileName(), "/somewhere/else/gem.dat");
    SetFlagNamesExeName("");
    const std::string real = FlagNamesFileName();
    EXPECT_EQ(real, QDir(QCoreApplication::applicationDirPath()).filePath("gem.dat").toStdString());
}

std::string contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

TEST(FlagNamesFile, WritesWholeAndReadsBack) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("gem.dat").toStdString();
    std::string bytes;
    EXPECT_FALSE(platform::ReadWholeFile(path, bytes)); // missing
    ASSERT_TRUE(platform::WriteWholeFile(path, "a\r\nb\r\n"));
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "a\r\nb\r\n");
    ASSERT_TRUE(platform::WriteWholeFile(path, std::string("x\0y", 3)));
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"gem.dat"}); // no leftovers
}

TEST(FlagNamesFile, WorksInADirectoryWhoseNameIsNotLatin1) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("Stra\u00dfe \u540d\u524d"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string exe = platform::ToFileName(folder + "/dorvik");
    const std::string path = FlagNamesPath(exe);
    ASSERT_TRUE(platform::WriteWholeFile(path, "radio is present\r\n"));
    EXPECT_EQ(contents(folder + "/gem.dat"), "radio is present\r\n");
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "radio is present\r\n");
}

TEST(FlagNamesFile, AFailedWriteLeavesTheOldFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("gem.dat");
    ASSERT_TRUE(platform::WriteWholeFile(path.toStdString(), "old name\r\n"));

    // A disk that fills up half-way: writes beyond 16 bytes fail.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = platform::WriteWholeFile(path.toStdString(), std::string(100, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(path), "old name\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"gem.dat"});

    EXPECT_FALSE(platform::WriteWholeFile(dir.filePath("no/such/dir/gem.dat").toStdString(), "x"));
}

} // namespace
