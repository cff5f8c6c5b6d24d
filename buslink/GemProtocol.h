#pragma once
// What the GEM speaks on the bus: its address, the requests a tester sends it
// and the answers it gives. A positive answer repeats the request's first
// bytes with 0x40 added to the service byte (10 -> 50, 22 C9 FE -> 62 C9 FE).
// No Qt: the link, the window, dorvikctl and gemsim all build on this.
#include "buslink/BusMessage.h"

#include <algorithm>
#include <array>
#include <cstdint>

// The GEM's bus address.
constexpr std::uint8_t GemAddress = 0x52;

namespace gem {

using TService = std::array<std::uint8_t, 3>;

// One-byte services of diagnostic mode, for any module.
constexpr std::uint8_t StartDiagnosticService = 0x10;
constexpr std::uint8_t StopDiagnosticService = 0x20;
constexpr std::uint8_t TesterPresentService = 0x3F; // the keep-alive

// The configuration read: 22 C9 FE; answered by 62 C9 FE and five flag bytes.
constexpr TService ReadConfigService{0x22, 0xC9, 0xFE};
constexpr std::uint8_t ReadConfigLen = 3;
constexpr std::uint8_t ReadConfigAnswerLen = 8;
// The configuration write: B1 01 55 and four flag bytes; answered by F1 01 55.
constexpr TService WriteConfigService{0xB1, 0x01, 0x55};
constexpr std::uint8_t WriteConfigLen = 7;
constexpr std::uint8_t WriteConfigAnswerLen = 3;
// The flag bytes follow the three service bytes.
constexpr std::uint8_t FirstFlagByte = 3;
constexpr int ReadFlagBytes = 5;
constexpr int WrittenFlagBytes = 4;

constexpr std::uint8_t PositiveAnswer(std::uint8_t service) {
    return static_cast<std::uint8_t>(service | 0x40);
}
constexpr TService PositiveAnswer(const TService& service) {
    return {PositiveAnswer(service[0]), service[1], service[2]};
}

// A one-byte service request to Address (start, stop, keep-alive).
inline TBusMessage ServiceRequest(std::uint8_t Address, std::uint8_t Service) {
    TBusMessage msg;
    msg.TA = Address;
    msg.Len = 1;
    msg.Data[0] = Service;
    return msg;
}

// Makes Msg a request of Service to the GEM: its address, the three service
// bytes and Len. The bytes behind them (the flags of a write) stay.
inline void SetService(TBusMessage& Msg, const TService& Service, std::uint8_t Len) {
    Msg.TA = GemAddress;
    std::copy(Service.begin(), Service.end(), Msg.Data);
    Msg.Len = Len;
}

// Whether Msg carries Service in its first bytes with exactly Len data bytes.
inline bool HasService(const TBusMessage& Msg, const TService& Service, std::uint8_t Len) {
    return Msg.Len == Len && std::equal(Service.begin(), Service.end(), Msg.Data);
}

// The read request to the GEM.
inline TBusMessage ReadConfigRequest() {
    TBusMessage msg;
    SetService(msg, ReadConfigService, ReadConfigLen);
    return msg;
}

// Only the answers asked for count: the read's with its five flag bytes, the
// write's without any.
inline bool IsReadConfigAnswer(const TBusMessage& Msg) {
    return HasService(Msg, PositiveAnswer(ReadConfigService), ReadConfigAnswerLen);
}
inline bool IsWriteConfigAnswer(const TBusMessage& Msg) {
    return HasService(Msg, PositiveAnswer(WriteConfigService), WriteConfigAnswerLen);
}

} // namespace gem
