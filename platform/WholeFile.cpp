#include "platform/WholeFile.h"

#include "platform/AnsiText.h"

#include <QFile>
#include <QSaveFile>

namespace platform {

namespace {
bool fail(std::string* Why, const std::string& text) {
    if (Why)
        *Why = text;
    return false;
}
} // namespace

bool ReadWholeFile(const std::string& FileName, std::string& Bytes, std::string* Why) {
    QFile file(FromFileName(FileName));
    if (!file.open(QIODevice::ReadOnly))
        return fail(Why, "Cannot open file \"" + FileName + "\"");
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(Why, "Cannot read file \"" + FileName + "\"");
    Bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

bool WriteWholeFile(const std::string& FileName, const std::string& Bytes, std::string* Why) {
    QSaveFile file(FromFileName(FileName));
    if (!file.open(QIODevice::WriteOnly))
        return fail(Why, "Cannot create file \"" + FileName + "\"");
    const qint64 size = static_cast<qint64>(Bytes.size());
    // Flush here and check: commit renames the new file over the old one even
    // when its own final flush fails (a full disk would leave a cut-off file).
    if (file.write(Bytes.data(), size) != size || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return fail(Why, "Cannot write file \"" + FileName + "\"");
    }
    if (!file.commit())
        return fail(Why, "Cannot write file \"" + FileName + "\"");
    return true;
}

} // namespace platform
