#pragma once
// The rules of the bus link without Qt and without I/O: the module registry,
// one request queue per module, the input buffer and the phases of the poll
// cycle. Bytes and the time come in; the frame to write comes out, and each
// request's state says how it ended. T_Telvane drives it from its timer and
// its port.
#include "buslink/BusMessage.h"
#include "buslink/Frame.h"
#include "buslink/Request.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One registered module address.
struct TModuleNode {
    bool Removed = false; // unregistered; taken out once it is the last of the list
    bool DiagnosticActive = false;
    double LastSent = 0; // when a frame last went to the module
    std::uint8_t Address = 0;
    std::vector<std::shared_ptr<TRequestNode>> Requests; // oldest first
};

namespace buslink {

class TLinkCore {
public:
    // Spans of time in days.
    static constexpr double RequestTimeout = 0.00001;    // 0.864 s
    static constexpr double KeepAliveInterval = 0.00005; // 4.32 s
    static constexpr int InBufferSize = 1027;
    static constexpr int InBufferLimit = 1004; // more held after a read is an overflow

    std::uint8_t Tester() const { return FTester; }
    void SetTester(std::uint8_t value) { FTester = value; }

    // ---- registry and queues
    // Listed modules, removed ones included, in the order they registered.
    const std::vector<std::shared_ptr<TModuleNode>>& Modules() const { return FModules; }
    std::shared_ptr<TModuleNode> FindModule(std::uint8_t Address) const;
    // lrOk, or lrAlreadyRegistered while the address is listed (even when removed).
    int RegisterModule(std::uint8_t Address, double Now);
    // Marks the module removed; false when the address is not listed.
    bool UnregisterModule(std::uint8_t Address);
    // Queues a request that a caller waits for; the caller holds it.
    std::shared_ptr<TRequestNode> QueueRequest(TModuleNode& Module, const TBusMessage& Msg,
                                               double Now);
    // Queues a keep-alive that nobody waits for.
    void SendTesterPresent(std::uint8_t Address, double Now);

    // ---- received bytes not yet consumed, oldest first
    const std::uint8_t* InBuffer() const { return FInBuffer; }
    int InLength() const { return FInLength; }
    int InRoom() const { return InBufferSize - FInLength; }
    // Appends at most InRoom() bytes.
    void Receive(const std::uint8_t* Bytes, int Count);

    // ---- one poll cycle, phase by phase (the driver writes between the
    // second and the third, and reads the time for each)
    // Frame phase: works off the held input. Echoes mark their requests; a
    // reply completes its module's oldest pending request; unusable input is
    // dropped.
    void TakeFrames();
    // Frames from other stations taken so far (answers), whether a module took them or not.
    int AnswersSeen() const { return FAnswersSeen; }
    // Transmit phase: the one request that goes out in this cycle, for all
    // modules together; its module's LastSent := Now.
    std::optional<TBusMessage> Transmit(double Now);
    // The port's device went away: every pending request ends at once, by
    // whether its frame was handed to the port. Runs after the frame phase,
    // so an echo or reply read before the failure still counts.
    void Disconnect();
    // Cleanup phase: frees done requests, times out pending ones, takes out a
    // removed module at the end of the list and queues keep-alives.
    void Cleanup(double Now);

private:
    // Looks for one frame at the front of FInBuffer and places it in FReceived.
    TExtract ExtractFrame();

    std::uint8_t FTester = 0;
    std::vector<std::shared_ptr<TModuleNode>> FModules;
    std::uint8_t FInBuffer[InBufferSize] = {};
    int FInLength = 0;
    TBusMessage FReceived; // the frame most recently extracted
    int FAnswersSeen = 0;
};

} // namespace buslink
