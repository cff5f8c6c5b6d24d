/*
 * Keeps the last reply the module gave to a read and builds writes only on it. A valid read sets
 * FLastRead; a failed read or write clears it, and both BuildWrite forms then refuse until a read
 * succeeds. GemConfig serves as buffer for request and answer, so after a failure its bytes may
 * not be the module's flags.
 */
#include "app/GemSession.h"

#include "buslink/Request.h"

#include <algorithm>

TReadFlags TGemSession::LastReadFlags() const {
    return FLastRead ? ReadFlagsOf(*FLastRead) : TReadFlags{};
}

TBusMessage TGemSession::ReadRequest() {
    return gem::ReadConfigRequest();
}

bool TGemSession::AcceptRead(int Res, const TBusMessage& Answer) {
    if (Res != lrOk || !gem::IsReadConfigAnswer(Answer)) {
        ForgetRead();
        return false;
    }
    GemConfig = Answer;
    FLastRead = Answer;
    FFlagsLost = false;
    return true;
}

bool TGemSession::BuildWrite(int Index, TCheckState Current) {
    if (!FLastRead)
        return false;
    // Built on the flags last read, never on what a failed exchange left here.
    GemConfig = *FLastRead;
    // Row 10 shown as csUnchecked: 10 div 8 is 1 and 10 mod 8 is 2, so bit 2 of Data[4] is set.
    ToggleConfigBit(GemConfig, Index, FirstFlagByte, Current);
    gem::SetService(GemConfig, gem::WriteConfigService, gem::WriteConfigLen);
    return true;
}

bool TGemSession::BuildWrite(const TWrittenFlags& Flags) {
    if (!FLastRead)
        return false;
    GemConfig = *FLastRead;
    // Replaces Data[3] to Data[6] only; the bytes around them stay as last read until SetService
    // turns the reply into a write request.
    std::copy(Flags.begin(), Flags.end(), GemConfig.Data + FirstFlagByte);
    gem::SetService(GemConfig, gem::WriteConfigService, gem::WriteConfigLen);
    return true;
}

bool TGemSession::AcceptWrite(int Res, const TBusMessage& Answer) {
    if (Res == lrOk && gem::IsWriteConfigAnswer(Answer))
        return true;
    ForgetRead();
    return false;
}

TWriteOutcome TGemSession::WriteOutcome(int Res, const TBusMessage& Answer) {
    switch (Res) {
    case lrOk:
        return gem::IsWriteConfigAnswer(Answer) ? TWriteOutcome::Ok : TWriteOutcome::WrongAnswer;
    case lrNoReply:
        return TWriteOutcome::NoReply;
    case lrDisconnectedAfterSend:
        return TWriteOutcome::Disconnected;
    case lrDisconnected: // the device was gone before the frame went to the port
        return TWriteOutcome::NotSent;
    default: // never echoed
        return TWriteOutcome::NoEcho;
    }
}

bool TGemSession::Holds(const TBusMessage& ReadAnswer, const TBusMessage& Write) {
    // A read's fifth flag byte is left out, since no write carries it: a difference there does not
    // count.
    return WrittenFlagsOf(ReadAnswer) == WrittenFlagsOf(Write);
}

TReadFlags TGemSession::ReadFlagsOf(const TBusMessage& ReadAnswer) {
    TReadFlags flags;
    // The array's size sets the length: five bytes here, Data[3] to Data[7], but four in
    // WrittenFlagsOf.
    std::copy_n(ReadAnswer.Data + FirstFlagByte, flags.size(), flags.begin());
    return flags;
}

TWrittenFlags TGemSession::WrittenFlagsOf(const TBusMessage& Msg) {
    TWrittenFlags flags;
    std::copy_n(Msg.Data + FirstFlagByte, flags.size(), flags.begin());
    return flags;
}
