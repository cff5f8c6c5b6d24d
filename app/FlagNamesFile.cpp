#include "app/FlagNamesFile.h"

#include "platform/Application.h"


namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
constexpr const char* Delimiters = "\\:";
#else
constexpr char Separator = '/';
constexpr const char* Delimiters = "/";
#endif

bool isDelimiter(char c) {
    return std::string(Delimiters).find(c) != std::string::npos;
}

std::string& exeNameOverride() {
    static std::string name;
    return name;
}

} // namespace

std::string FlagNamesPath(const std::string& ExeName) {
    const std::size_t cut = ExeName.find_last_of(Delimiters);
    std::string dir = cut == std::string::npos ? std::string() : ExeName.substr(0, cut + 1);
    // A directory in a drive root ("C:\") keeps its backslash.
    if (!dir.empty() && dir.back() == Separator &&
        !(dir.size() >= 2 && isDelimiter(dir[dir.size() - 2])))
        dir.pop_back();
    return dir + Separator + "gem.dat";
}

std::string FlagNamesFileName() {
    const std::string& name = exeNameOverride();
    return FlagNamesPath(name.empty() ? platform::ExeName() : name);
}

void SetFlagNamesExeName(const std::string& ExeName) {
    exeNameOverride() = ExeName;
}
