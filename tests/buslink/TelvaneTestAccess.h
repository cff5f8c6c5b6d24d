#pragma once
// Lets the link tests run the poll cycle by hand and look at the link's fields.
#include "buslink/Telvane.h"

#include <QTimer>

#include <vector>

struct TelvaneTestAccess {
    // The poll timer stays on, as the link expects, but never fires in a test.
    static void HoldTimer(T_Telvane& link) {
        link.FPollTimer->setInterval(24 * 3600 * 1000);
        link.FPollTimer->start();
    }
    static QTimer* Timer(T_Telvane& link) { return link.FPollTimer; }
    static void PollTick(T_Telvane& link) { link.PollTick(); }
    static bool ReadInput(T_Telvane& link) { return link.ReadInput(); }
    static bool OpenPort(T_Telvane& link) { return link.OpenPort(); }
    static void SetInUse(T_Telvane& link, bool v) { link.FInUse = v; }
    static int InLength(const T_Telvane& link) { return link.FInLength; }
    static std::vector<std::uint8_t> InBuffer(const T_Telvane& link) {
        return {link.FInBuffer, link.FInBuffer + link.FInLength};
    }
    static int ModuleCount(const T_Telvane& link) { return link.FModuleCount; }
    static TModuleNode* FindModule(const T_Telvane& link, std::uint8_t a) {
        return link.FindModule(a);
    }
    static std::vector<std::uint8_t> ModuleOrder(const T_Telvane& link) {
        std::vector<std::uint8_t> order;
        for (TModuleNode* m = link.FModules.Next; m; m = m->Next)
            order.push_back(m->Address);
        return order;
    }
    // Queues a request nobody waits on, as a keep-alive is queued.
    static TRequestNode* Queue(T_Telvane& link, std::uint8_t address, const TBusMessage& msg) {
        return link.QueueRequest(link.FindModule(address), msg, false);
    }
    // Queues a request as a blocking operation does, without waiting on it.
    static TRequestNode* QueueWaited(T_Telvane& link, std::uint8_t address,
                                     const TBusMessage& msg) {
        return link.QueueRequest(link.FindModule(address), msg, true);
    }
    static int QueueLength(const T_Telvane& link, std::uint8_t address) {
        int n = 0;
        for (TRequestNode* r = link.FindModule(address)->Requests.Next; r; r = r->Next)
            ++n;
        return n;
    }
    static void SendTesterPresent(T_Telvane& link, std::uint8_t a) { link.SendTesterPresent(a); }
    static bool SendFrame(T_Telvane& link, const TBusMessage& m) { return link.SendFrame(m); }
};
