/*
 * Reads files into memory in one go, and hands writes to ReplaceFileBytes, whose result it turns
 * into a message for the caller. It also owns the naming pattern of temporary save files: one
 * function builds such names and another recognises them, both from the same constants, so they
 * stay in step.
 */
#include "platform/os/WholeFile.h"

#include "platform/os/AnsiText.h"
#include "platform/os/RegularFile.h"
#include "platform/os/WholeFileReplace.h"

#include <QRandomGenerator>

namespace platform {

namespace {

// After a change to the pattern, leftovers named the old way are no longer recognised.
constexpr const char* TemporaryInfix = ".dorvik-save-";
constexpr const char* TemporarySuffix = ".tmp";
constexpr std::size_t TemporaryRandomLength = 6;

bool fail(std::string* Why, const std::string& text) {
    if (Why)
        *Why = text;
    return false;
}

// Plain ASCII ranges, so the answer does not depend on the locale as isalnum's does.
bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string randomLettersAndDigits() {
    static constexpr char chars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i)
        s += chars[QRandomGenerator::global()->bounded(static_cast<int>(sizeof chars - 1))];
    // sizeof counts the closing zero, so the bound is 63 - 1 = 62 and the index runs from 0 to 61.
    return s;
}

} // namespace

bool IsSaveTemporaryName(const std::string& EntryName, const std::string& TargetName) {
    const std::string prefix = TargetName + TemporaryInfix;
    const std::string suffix = TemporarySuffix;
    // The length is tested first, which keeps the compares and the indexing below in range. For
    // the target gem.dat it must be 7 + 13 + 6 + 4 = 30.
    if (EntryName.size() != prefix.size() + TemporaryRandomLength + suffix.size() ||
        EntryName.compare(0, prefix.size(), prefix) != 0 ||
        EntryName.compare(EntryName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i)
        if (!isLetterOrDigit(EntryName[prefix.size() + i]))
            return false;
    return true;
}

// The name is not checked against the folder, so the caller must create the file exclusively and
// try another name on a clash.
std::string NewSaveTemporaryName(const std::string& TargetName) {
    return TargetName + TemporaryInfix + randomLettersAndDigits() + TemporarySuffix;
}

bool ReadWholeFile(const std::string& FileName, std::string& Bytes, std::string* Why) {
    std::string why;
    const UniqueFile file = OpenRegularFile(FileName, nullptr, &why);
    if (!file)
        return fail(Why, "Cannot open file \"" + FileName + "\" (" + why + ")");
    // Collected in a local, so Bytes keeps its old contents when a read fails halfway.
    std::string data;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        data.append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    if (std::ferror(file.get()))
        return fail(Why, "Cannot read file \"" + FileName + "\"");
    Bytes = std::move(data);
    return true;
}

// ReplaceFileBytes: one file per OS (WholeFilePosix.cpp, WholeFileWindows.cpp).
bool WriteWholeFile(const std::string& FileName, const std::string& Bytes, std::string* Why) {
    switch (ReplaceFileBytes(FileName, Bytes)) {
    case ReplaceFailure::None:
        return true;
    case ReplaceFailure::CannotCreate:
        return fail(Why, "Cannot create file \"" + FileName + "\"");
    case ReplaceFailure::CannotWrite:
        break;
    }
    return fail(Why, "Cannot write file \"" + FileName + "\"");
}

} // namespace platform
