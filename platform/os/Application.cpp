#include "platform/os/Application.h"

#include "platform/os/AnsiText.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

// Qt gives "/" on every system; Windows paths travel with backslashes.
std::string ExeName() {
    return ToFileName(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

} // namespace platform
