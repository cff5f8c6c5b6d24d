// The first start's copies into the user's folder, through the whole-file
// save: the copy is there complete or not at all.
#include "platform/os/UserFolders.h"
#include "platform/os/WholeFile.h"

namespace platform {

bool CopyUserFile(const std::string& Source, const std::string& Target) {
    std::string bytes;
    if (!ReadWholeFile(Source, bytes))
        return false;
    return WriteWholeFile(Target, bytes);
}

} // namespace platform
