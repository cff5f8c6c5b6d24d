/*
 * Checks how the path of gem.dat follows from an executable's path, and how WriteWholeFile
 * replaces a file on disk. The path tests compare strings, while the write tests work in a
 * temporary folder of their own with real system conditions: a file size limit, a second process
 * holding a lock, a symbolic link. After a write they look at the folder's listing or the file's
 * mode as well as at its bytes, so a temporary file left behind or a lost permission fails too.
 * Process-wide settings and the child process are put back or ended inside the test that made
 * them.
 */
#include "app/FlagNamesFile.h"
#include "platform/os/AnsiText.h"
#include "platform/os/WholeFile.h"
#include "tests/common/WindowsPathCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A folder that does not exist keeps the path beside the executable, so the first path needs
// nothing on disk. The second needs a running QCoreApplication, and a test program folder that
// takes files or holds gem.dat; otherwise the user's configuration folder could be the answer.
TEST(FlagNamesPath, FollowsTheGivenExecutableOrElseTheRealOne) {
    EXPECT_EQ(FlagNamesFileName("/somewhere/else/dorvik"), "/somewhere/else/gem.dat");
    const std::string real = FlagNamesFileName();
    EXPECT_EQ(real, QDir(QCoreApplication::applicationDirPath()).filePath("gem.dat").toStdString());
}

// Reads through Qt, not ReadWholeFile, so a write is checked independently of the code under test.
// The marker text keeps a missing file apart from an empty one.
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
    // The length 3 keeps the NUL and the "y"; built from the literal alone the string would end
    // after "x". These 3 bytes also replace 6, so any old tail would show.
    ASSERT_TRUE(platform::WriteWholeFile(path, std::string("x\0y", 3)));
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"gem.dat"}); // no leftovers
}

TEST(FlagNamesFile, WorksInADirectoryWhoseNameIsNotLatin1) {
    QTemporaryDir dir;
    // The name mixes a character Latin-1 has with two it lacks, so a conversion through Latin-1
    // would lose the folder. Writing by the converted name and reading by the QString shows that
    // both reach the same file.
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
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an
    // error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = platform::WriteWholeFile(path.toStdString(), std::string(100, 'n'));
    // Restored before any check, because the limit holds for the whole process and would also cut
    // the test program's own output to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(path), "old name\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"gem.dat"});

    EXPECT_FALSE(platform::WriteWholeFile(dir.filePath("no/such/dir/gem.dat").toStdString(), "x"));
}

TEST(FlagNamesFile, ASaveClearsWhatAKilledSaveLeftAndNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("gem.dat");
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    // What saves killed before their rename left, and names of the user's own
    // files that come close to the pattern.
    const char* leftovers[] = {"gem.dat.dorvik-save-Ab12Cd.tmp", "gem.dat.dorvik-save-zzzzzz.tmp"};
    // Near misses of gem.dat.dorvik-save-, six letters or digits, .tmp: no such middle part, five
    // characters, seven, a "-" among the six, text after the end, text before the start, another
    // base name.
    const char* usersFiles[] = {"gem.dat.backup",
                                "gem.dat.a1B2c3",
                                "gem.dat.dorvik-save-Ab12C.tmp",
                                "gem.dat.dorvik-save-Ab12Cde.tmp",
                                "gem.dat.dorvik-save-Ab-2Cd.tmp",
                                "gem.dat.dorvik-save-Ab12Cd.tmp.old",
                                "old gem.dat.dorvik-save-Ab12Cd.tmp",
                                "other.dat.dorvik-save-Ab12Cd.tmp"};
    for (const char* name : leftovers)
        touch(name);
    for (const char* name : usersFiles)
        touch(name);

    // A save running in another process holds its temporary file.
    const std::string running = dir.filePath("gem.dat.dorvik-save-Run123.tmp").toStdString();
    // The child sends one byte once its file exists and is locked. Without that wait the save
    // could run before the lock and the result would depend on timing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    // The child must never leave this branch, or it would run the rest of the tests a second time.
    // Only SIGKILL ends it, as it would a save cut off half-way.
    if (saver == 0) {
        const int fd = open(running.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "r", 1);
        for (;;)
            pause();
    }
    // A failed ASSERT returns from the test at once; the destructor then still kills and reaps the
    // child, which would otherwise wait forever.
    struct KillOnExit {
        pid_t pid;
        ~KillOnExit() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } killer{saver};
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);

    ASSERT_TRUE(platform::WriteWholeFile(path.toStdString(), "a\r\n"));
    QStringList expected = {"gem.dat", "gem.dat.dorvik-save-Run123.tmp"};
    for (const char* name : usersFiles)
        expected << QString::fromLatin1(name);
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);

    // Killed in the middle of its save: the next save clears its file too.
    kill(saver, SIGKILL);
    // Waiting makes sure the child is gone, and its lock with it, before the next save looks at
    // the file.
    waitpid(saver, nullptr, 0);
    // The child is reaped and its number may be given to another process, so the destructor must
    // not signal it.
    killer.pid = 0;
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(platform::WriteWholeFile(path.toStdString(), "b\r\n"));
    expected.removeOne("gem.dat.dorvik-save-Run123.tmp");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(contents(path), "b\r\n");
}

TEST(FlagNamesFile, ASaveKeepsThePermissionsAndWritesThroughALink) {
    QTemporaryDir dir;
    const std::string real = dir.filePath("real.dat").toStdString();
    const std::string link = dir.filePath("gem.dat").toStdString();
    ASSERT_TRUE(platform::WriteWholeFile(real, "old\r\n"));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // A relative target is resolved from the link's own folder, not from the working directory.
    ASSERT_EQ(symlink("real.dat", link.c_str()), 0);

    ASSERT_TRUE(platform::WriteWholeFile(link, "new\r\n"));
    struct stat info {};
    // lstat describes the link itself, where stat would follow it. A rename onto the link's name
    // would leave a plain file here.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(contents(QString::fromStdString(real)), "new\r\n");
}

} // namespace
