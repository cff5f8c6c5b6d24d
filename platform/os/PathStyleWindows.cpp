/*
 * Picks the Windows path rules for builds on that system.
 */
#include "platform/os/PathStyle.h"

namespace platform {

TPathStyle NativePathStyle() {
    return TPathStyle::Windows;
}

} // namespace platform
