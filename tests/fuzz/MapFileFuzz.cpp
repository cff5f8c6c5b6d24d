// The link map beside the executable, read as the trace facility reads it at
// start (line entries, then public symbols), then looked up as a trace
// record's caller is. A broken map may throw its two errors and no other.
#include "FuzzInput.h"
#include "trace/RangeList.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string& file = fuzz::WriteInputFile(Data, Size);
    TRangeList lines, publics;
    std::vector<std::string> units;
    std::intptr_t delta = 0;
    try {
        lines.ReadMapFile(file, units, delta);
    } catch (const EConvertError&) {
    } catch (const EInOutError&) {
    }
    try {
        publics.ReadMapFile1(file, delta);
    } catch (const EConvertError&) {
    } catch (const EInOutError&) {
    }
    for (const TRangeList* list : {&lines, &publics})
        if (list->Count() > 0)
            for (std::intptr_t key : {std::intptr_t{0}, delta, delta + 0x1000, INTPTR_MAX})
                (void)list->Item(list->Find(key));
    return 0;
}
