#include "app/FlagNamesFile.h"

#include "platform/AnsiText.h"
#include "platform/Application.h"

#include <QFile>
#include <QSaveFile>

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

bool ReadFlagNamesFile(const std::string& Path, std::string& Bytes) {
    QFile file(platform::FromFileName(Path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    Bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

bool WriteFlagNamesFile(const std::string& Path, const std::string& Bytes) {
    QSaveFile file(platform::FromFileName(Path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = static_cast<qint64>(Bytes.size());
    // Flush here and check: commit renames the new file over the old one even
    // when its own final flush fails (a full disk would leave a cut-off file).
    if (file.write(Bytes.data(), size) != size || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
