// A file the viewer saved and opens again, or any file opened in its place:
// the rows it takes are written back to the same text and read again.
#include "FuzzInput.h"
#include "tools/traceview/TraceFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    QString why;
    const auto rows = traceview::ParseTraceFile(
        QByteArray(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size)), why);
    if (!rows)
        return 0;
    const auto again = traceview::ParseTraceFile(traceview::TraceFileText(*rows), why);
    if (!again || *again != *rows)
        std::abort();
    return 0;
}
