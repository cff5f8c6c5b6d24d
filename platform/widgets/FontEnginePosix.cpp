/*
 * Leaves the font engine as it is: ChooseFontEngine does nothing here.
 */
#include "platform/widgets/FontEngine.h"

namespace platform {

void ChooseFontEngine() {}

} // namespace platform
