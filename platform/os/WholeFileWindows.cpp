// Files written in one piece, on Windows: QSaveFile writes beside the target
// and renames over it.
#include "platform/os/AnsiText.h"
#include "platform/os/WholeFileReplace.h"

#include <QSaveFile>

namespace platform {

ReplaceFailure ReplaceFileBytes(const std::string& FileName, const std::string& Bytes) {
    QSaveFile file(FromFileName(FileName));
    if (!file.open(QIODevice::WriteOnly))
        return ReplaceFailure::CannotCreate;
    const qint64 size = static_cast<qint64>(Bytes.size());
    // Flush here and check: commit renames the new file over the old one even
    // when its own final flush fails (a full disk would leave a cut-off file).
    if (file.write(Bytes.data(), size) != size || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return ReplaceFailure::CannotWrite;
    }
    if (!file.commit())
        return ReplaceFailure::CannotWrite;
    return ReplaceFailure::None;
}

} // namespace platform
