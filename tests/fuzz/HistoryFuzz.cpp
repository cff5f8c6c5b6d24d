// gem-history.log as any run (or an editor, or a full disk) may have left
// it: every line read as `history` lists it, in both its forms, and the
// search undo makes.
#include "FuzzInput.h"
#include "app/ConfigHistory.h"
#include "tools/dorvikctl/FlagReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const TConfigHistory history(fuzz::WriteInputFile(Data, Size), "/nonexistent/dorvik");
    history.ForEach([](int Number, const THistoryEntry& Entry) {
        (void)Entry.Shown();
        (void)Entry.Landed();
        (void)dorvikctl::HistoryEntryJson(Number, Entry);
        return true;
    });
    TUndoFinding finding;
    history.FindUndo("COM2 /dev/ttyS1", finding);
    return 0;
}
