#include "platform/widgets/FontEngine.h"

#include <QByteArray>
#include <QtGlobal>

#include <windows.h>

namespace platform {

namespace {
// Wine's ntdll exports its version; Windows' does not.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
} // namespace

void ChooseFontEngine() {
    if (UnderWine() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:fontengine=freetype"));
}

} // namespace platform
