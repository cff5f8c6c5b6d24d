// A trace record as a viewer receives it from any sender: parsed, then shown
// as a --print line.
#include "FuzzInput.h"
#include "tools/traceview/TraceRow.h"

#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    traceview::TraceRow row;
    std::string why;
    if (traceview::ParseRecord(std::span(Data, Size), static_cast<std::uint32_t>(Size), row, why))
        (void)traceview::PrintLine(row);
    return 0;
}
