#include "buslink/LinkCore.h"

#include "buslink/GemProtocol.h"

#include <algorithm>
#include <cstring>

namespace buslink {

// ---------------------------------------------------------------- registry and queues

std::shared_ptr<TModuleNode> TLinkCore::FindModule(std::uint8_t Address) const {
    for (const std::shared_ptr<TModuleNode>& m : FModules)
        if (m->Address == Address)
            return m;
    return nullptr;
}

int TLinkCore::RegisterModule(std::uint8_t Address, double Now) {
    if (FindModule(Address))
        return lrAlreadyRegistered;
    auto module = std::make_shared<TModuleNode>();
    module->Address = Address;
    module->LastSent = Now;
    FModules.push_back(std::move(module));
    return lrOk;
}

bool TLinkCore::UnregisterModule(std::uint8_t Address) {
    const std::shared_ptr<TModuleNode> module = FindModule(Address);
    if (!module)
        return false;
    module->Removed = true;
    return true;
}

std::shared_ptr<TRequestNode> TLinkCore::QueueRequest(TModuleNode& Module, const TBusMessage& Msg,
                                                      double Now) {
    auto request = std::make_shared<TRequestNode>(Msg, Now, true);
    Module.Requests.push_back(request);
    return request;
}

void TLinkCore::SendTesterPresent(std::uint8_t Address, double Now) {
    TBusMessage msg = gem::ServiceRequest(Address, gem::TesterPresentService);
    msg.SA = FTester;
    if (const std::shared_ptr<TModuleNode> module = FindModule(Address))
        module->Requests.push_back(std::make_shared<TRequestNode>(msg, Now, false));
}

// ---------------------------------------------------------------- input

void TLinkCore::Receive(const std::uint8_t* Bytes, int Count) {
    const int taken = std::clamp(Count, 0, InRoom());
    if (taken == 0)
        return; // an empty read may come with no buffer at all
    std::memcpy(FInBuffer + FInLength, Bytes, static_cast<size_t>(taken));
    FInLength += taken;
}

TExtract TLinkCore::ExtractFrame() {
    return buslink::ExtractFrame(FInBuffer, FInLength, FReceived);
}

// ---------------------------------------------------------------- poll cycle

void TLinkCore::TakeFrames() {
    // A dropped byte does not end the phase: unusable input is worked off in
    // the same cycle, so line noise never piles up in FInBuffer and the frames
    // behind it are seen at once.
    for (TExtract found; (found = ExtractFrame()) != TExtract::NoFrame;) {
        if (found == TExtract::Dropped)
            continue;
        if (FReceived.SA == FTester) {
            if (const std::shared_ptr<TModuleNode> m = FindModule(FReceived.TA))
                for (const std::shared_ptr<TRequestNode>& r : m->Requests)
                    if (r->Pending() && SameMessage(r->Msg(), FReceived))
                        r->EchoSeen();
            continue;
        }
        ++FAnswersSeen;
        if (const std::shared_ptr<TModuleNode> m = FindModule(FReceived.SA)) {
            // The oldest pending request takes the reply. An answered request
            // may stay queued while its waiter is held by a nested wait; were
            // it given the reply again, the request behind it would time out
            // and a write the module carried out would be reported as
            // unanswered.
            const auto first = std::find_if(m->Requests.begin(), m->Requests.end(),
                                            [](const auto& r) { return r->Pending(); });
            if (first != m->Requests.end())
                (*first)->Answer(FReceived);
        }
    }
}

std::optional<TBusMessage> TLinkCore::Transmit(double Now) {
    // Sent again in every cycle until its echo is seen or it is completed.
    for (const std::shared_ptr<TModuleNode>& m : FModules)
        for (const std::shared_ptr<TRequestNode>& r : m->Requests)
            if (r->State() == TRequestNode::TState::Queued) {
                m->LastSent = Now;
                r->Transmitted();
                return r->Msg();
            }
    return std::nullopt;
}

void TLinkCore::Disconnect() {
    for (const std::shared_ptr<TModuleNode>& m : FModules)
        for (const std::shared_ptr<TRequestNode>& r : m->Requests)
            r->Disconnect();
}

void TLinkCore::Cleanup(double Now) {
    for (size_t i = 0; i < FModules.size(); ++i) {
        TModuleNode& m = *FModules[i];
        // A waiter still holding a request of a removed module keeps it.
        std::erase_if(m.Requests, [](const auto& r) { return r->Done(); });
        for (const std::shared_ptr<TRequestNode>& r : m.Requests)
            if (r->Pending() && Now - r->QueuedAt() > RequestTimeout)
                r->TimeOut();
        if (m.Removed && i + 1 == FModules.size()) {
            FModules.pop_back();
            break;
        }
        if (Now - m.LastSent > KeepAliveInterval && m.DiagnosticActive)
            SendTesterPresent(m.Address, Now);
    }
}

} // namespace buslink
