// The link's core fed a byte stream in reads of any size, with its poll
// cycle running between them: a registered GEM in diagnostic mode with a
// read and a write waiting, keep-alives due. Each read is one length byte, then that many
// bytes (to the end of the input at most); each cycle moves the clock on by
// the length byte's low bits, in tenths of a poll interval.
#include "FuzzInput.h"
#include "buslink/GemProtocol.h"
#include "buslink/LinkCore.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    buslink::TLinkCore core;
    core.SetTester(0xF0);
    double now = 1.0;
    core.RegisterModule(GemAddress, now);
    core.FindModule(GemAddress)->DiagnosticActive = true;
    std::vector<std::shared_ptr<TRequestNode>> waited;
    TBusMessage read = gem::ReadConfigRequest();
    read.SA = core.Tester();
    waited.push_back(core.QueueRequest(*core.FindModule(GemAddress), read, now));
    TBusMessage write = read;
    gem::SetService(write, gem::WriteConfigService, gem::WriteConfigLen);
    waited.push_back(core.QueueRequest(*core.FindModule(GemAddress), write, now));

    std::size_t at = 0;
    while (at < Size) {
        const std::uint8_t length = Data[at++];
        const std::size_t count = std::min<std::size_t>(length & 0x3F, Size - at);
        core.Receive(Data + at, static_cast<int>(count));
        at += count;
        if (core.InLength() > buslink::TLinkCore::InBufferSize)
            std::abort();
        core.TakeFrames();
        if (length & 0x40)
            core.Transmit(now);
        if (length == 0xFF)
            core.Disconnect();
        now += (length >> 6) * buslink::TLinkCore::RequestTimeout / 4;
        core.Cleanup(now);
    }
    for (const std::shared_ptr<TRequestNode>& r : waited) {
        if (r->Pending())
            continue;
        const int outcome = r->Finish();
        if (outcome > lrOk || outcome < lrDisconnectedAfterSend)
            std::abort();
    }
    return 0;
}
