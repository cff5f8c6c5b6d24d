/*
 * Picks the POSIX path rules for builds on such systems.
 */
#include "platform/os/PathStyle.h"

namespace platform {

TPathStyle NativePathStyle() {
    return TPathStyle::Posix;
}

} // namespace platform
