// The COM port's queue call on a real Windows serial port: COM1 is a
// pseudo-terminal with the bus simulator behind it, which echoes every frame
// and answers the GEM's requests.
#include "buslink/Frame.h"
#include "platform/serial/SerialComPort.h"
#include "tests/windows/Check.h"
#include "tests/windows/WindowsTests.h"

#include <windows.h>

namespace wintest {

namespace {

int queued(HANDLE port) {
    return platform::DriverInputQueue(platform::NativeHandleValue(port));
}

// Waits for the simulator's bytes to arrive (a bounded wait on another process).
int waitForQueued(HANDLE port, int count) {
    const DWORD start = GetTickCount();
    int n = queued(port);
    while (n < count && GetTickCount() - start < 5000) {
        Sleep(10);
        n = queued(port);
    }
    return n;
}

} // namespace

void DriverQueueCountsTheBytesWaitingOnCom1() {
    CHECK_EQ(queued(INVALID_HANDLE_VALUE), -1);

    HANDLE port = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(port != INVALID_HANDLE_VALUE);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    CHECK(GetCommState(port, &dcb));
    dcb.BaudRate = 10400;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    SetCommState(port, &dcb); // a pseudo-terminal may refuse the speed; the bytes flow anyway
    // A fault must not hang the program in a read.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = 2000;
    CHECK(SetCommTimeouts(port, &timeouts));

    CHECK_EQ(queued(port), 0);

    // Start diagnostic: the echo of the frame, then the GEM's answer 0x50.
    TBusMessage start;
    start.TA = 0x52;
    start.SA = 0xF0;
    start.Len = 1;
    start.Data[0] = 0x10;
    std::uint8_t frame[buslink::MaxFrameLength];
    const int length = buslink::BuildFrame(start, 0xF0, frame);
    DWORD written = 0;
    CHECK(WriteFile(port, frame, static_cast<DWORD>(length), &written, nullptr));
    CHECK_EQ(written, static_cast<DWORD>(length));

    REQUIRE(waitForQueued(port, 10) == 10);
    std::uint8_t in[64] = {};
    DWORD read = 0;
    CHECK(ReadFile(port, in, 10, &read, nullptr));
    CHECK_EQ(read, 10u);
    CHECK_EQ(queued(port), 0);

    int held = static_cast<int>(read);
    TBusMessage received;
    REQUIRE(buslink::ExtractFrame(in, held, received) == buslink::TExtract::Frame);
    CHECK(buslink::SameMessage(received, start));
    REQUIRE(buslink::ExtractFrame(in, held, received) == buslink::TExtract::Frame);
    CHECK(received.TA == 0xF0 && received.SA == 0x52 && received.Len == 1 &&
          received.Data[0] == 0x50);
    CHECK_EQ(held, 0);
    CloseHandle(port);
}

} // namespace wintest

namespace wintest {

// The port as the link opens it: the Win32 calls, reading what ClearCommError
// says is queued (no communication events, which wine never reports on a
// pseudo-terminal).
void ComPortExchangesAFrameOnCom1() {
    CHECK_EQ(platform::ComDevicePath("COM2"), std::string("COM2"));
    CHECK_EQ(platform::ComDevicePath("COM10"), std::string("\\\\.\\COM10"));
    CHECK_EQ(platform::ComDevicePath("COMX"), std::string("COMX"));
    CHECK(platform::OpenSerialComPort("COM9") == nullptr);

    auto port = platform::OpenSerialComPort(platform::ComDevicePath("COM1"));
    REQUIRE(port != nullptr);
    port->ApplyLineSettings(10400); // a pseudo-terminal may refuse the speed; bytes flow anyway
    CHECK_EQ(port->BytesWaiting(), 0);
    std::uint8_t none[4];
    CHECK_EQ(port->Read(none, 4), 0); // returns at once with nothing queued

    TBusMessage start;
    start.TA = 0x52;
    start.SA = 0xF0;
    start.Len = 1;
    start.Data[0] = 0x10;
    std::uint8_t frame[buslink::MaxFrameLength];
    const int length = buslink::BuildFrame(start, 0xF0, frame);
    CHECK_EQ(port->Write(frame, length), length);

    const DWORD begin = GetTickCount();
    while (port->BytesWaiting() < 10 && GetTickCount() - begin < 5000)
        Sleep(10);
    std::uint8_t in[64] = {};
    int held = port->Read(in, port->BytesWaiting());
    REQUIRE(held == 10);
    TBusMessage received;
    REQUIRE(buslink::ExtractFrame(in, held, received) == buslink::TExtract::Frame);
    CHECK(buslink::SameMessage(received, start));
    REQUIRE(buslink::ExtractFrame(in, held, received) == buslink::TExtract::Frame);
    CHECK(received.SA == 0x52 && received.Data[0] == 0x50);
    CHECK(!port->Failed());
}

} // namespace wintest
