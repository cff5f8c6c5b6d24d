/*
 * Wraps exchanges with the GEM in their history records, while the caller does the transfer. A
 * write is built and recorded as pending on construction, judged by Answered, and closed by
 * Complete after any read-back. FBefore and FWritten are copies, because the answer and the
 * read-back overwrite the session's GemConfig.
 */
#include "app/GemExchange.h"

#include "buslink/Request.h"

TGemExchange::TGemExchange(TPortText HistoryPort, THistoryFailed HistoryFailed,
                           std::string ExeName)
    : FHistoryPort(std::move(HistoryPort)), FHistoryFailed(std::move(HistoryFailed)),
      FHistory({}, std::move(ExeName)) {}

void TGemExchange::CheckHistory(bool Written, const std::string& Why) {
    if (Written || FHistoryFailureTold)
        return;
    // Set before the callback runs, so a history failure during it is not told again.
    FHistoryFailureTold = true;
    FHistoryFailed(FHistory.FileName(), Why);
}

void TGemExchange::RecordRead() {
    std::string why;
    CheckHistory(FHistory.RecordRead(FHistoryPort(), FSession.LastReadFlags(), &why), why);
}

TGemWrite::TGemWrite(TGemExchange& Exchange, int Index, TCheckState Current)
    : FExchange(Exchange), FBefore(Exchange.FSession.LastReadFlags()) {
    // FHold is constructed before this test, so a signal arriving later waits for the write to
    // finish. One already held skips BuildWrite and leaves GemConfig untouched.
    FBuilt = !platform::THeldSignals::Held() && FExchange.FSession.BuildWrite(Index, Current);
    RecordAhead();
}

TGemWrite::TGemWrite(TGemExchange& Exchange, const TWrittenFlags& Flags)
    : FExchange(Exchange), FBefore(Exchange.FSession.LastReadFlags()) {
    FBuilt = !platform::THeldSignals::Held() && FExchange.FSession.BuildWrite(Flags);
    RecordAhead();
}

// The read this write is built on, and the write as pending, are on disk
// before the request goes out.
void TGemWrite::RecordAhead() {
    if (!FBuilt)
        return;
    FWritten = Request();
    std::string why;
    FExchange.CheckHistory(FExchange.FHistory.RecordWriteAhead(FExchange.FHistoryPort(), FBefore,
                                                               FWritten, &why),
                           why);
}

bool TGemWrite::Answered(int Res) {
    FRes = Res;
    // GemConfig holds the write's own answer only until a read-back replaces it.
    FAnswer = TGemSession::WriteOutcome(Res, Request());
    return FExchange.FSession.AcceptWrite(Res, Request());
}

bool TGemWrite::ReadBackWanted() const {
    return !IsDisconnected(FRes);
}

TWriteOutcome TGemWrite::Complete() {
    // A copy, so AnswerOutcome keeps the verdict from the answer alone.
    TWriteOutcome outcome = FAnswer;
    std::string why;
    FExchange.CheckHistory(FExchange.FHistory.RecordWriteAndReadBack(FExchange.FHistoryPort(),
                                                                     FBefore, FWritten,
                                                                     FExchange.FSession, outcome,
                                                                     &why),
                           why);
    return outcome;
}
