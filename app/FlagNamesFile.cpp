#include "app/FlagNamesFile.h"

#include "platform/Application.h"

namespace {

std::string& exeNameOverride() {
    static std::string name;
    return name;
}

} // namespace

std::string FlagNamesPath(const std::string& ExeName, TPathStyle Style) {
    const bool windows = Style == TPathStyle::Windows;
    const std::string delimiters = windows ? "\\/:" : "/";
    const char separator = windows ? '\\' : '/';
    const auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string::npos; };

    const std::size_t cut = ExeName.find_last_of(delimiters);
    std::string dir = cut == std::string::npos ? std::string() : ExeName.substr(0, cut + 1);
    // A drive root ("C:\" or "C:/") keeps its separator, and a directory part
    // that ends at the drive colon ("C:") keeps the colon.
    if (!dir.empty() && dir.back() != ':' && !(dir.size() >= 2 && isDelimiter(dir[dir.size() - 2])))
        dir.pop_back();
    return dir + separator + "gem.dat";
}

std::string FlagNamesFileName() {
    const std::string& name = exeNameOverride();
    return FlagNamesPath(name.empty() ? platform::ExeName() : name);
}

void SetFlagNamesExeName(const std::string& ExeName) {
    exeNameOverride() = ExeName;
}
