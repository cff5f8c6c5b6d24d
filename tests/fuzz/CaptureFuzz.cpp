// The capture that gemsim --replay reads: a capture it takes is then played
// back, each recorded request written to it as a tester would.
#include "FuzzInput.h"
#include "tools/gemsim/CaptureFile.h"
#include "tools/gemsim/Replay.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::string error;
    const std::optional<gemsim::Capture> capture =
        gemsim::ParseCapture(std::string(fuzz::Text(Data, Size)), error);
    if (!capture)
        return 0;
    gemsim::Replay replay(*capture, std::nullopt, nullptr);
    std::int64_t now = 0;
    for (const auto& [request, times] : capture->requests)
        for (std::size_t i = 0; i <= times.size(); ++i) {
            replay.OnInput(request.data(), request.size(), now);
            now += 1000;
            replay.TakeDue(now);
        }
    (void)replay.Summary();
    return 0;
}
