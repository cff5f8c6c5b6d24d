// The session's one rule for writes: a write is built only on the flags of
// the last successful read, and any exchange that failed since (a read or a
// write) leaves nothing to build on. The window and dorvikctl read back
// after every write, which hides a session that breaks it; these cases do not.
#include "app/GemSession.h"
#include "buslink/Request.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TBusMessage ReadAnswer(std::vector<std::uint8_t> flags) {
    TBusMessage m;
    m.TA = 0xF0;
    m.SA = GemAddress;
    m.Len = gem::ReadConfigAnswerLen;
    const gem::TService answer = gem::PositiveAnswer(gem::ReadConfigService);
    std::copy(answer.begin(), answer.end(), m.Data);
    std::copy(flags.begin(), flags.end(), m.Data + FirstFlagByte);
    return m;
}

// The write's answer as the link leaves it in the request: Len 3, and the
// bytes behind it as they were (here junk, so a write built on them shows).
TBusMessage WriteAnswer() {
    TBusMessage m;
    m.TA = 0xF0;
    m.SA = GemAddress;
    m.Len = gem::WriteConfigAnswerLen;
    const gem::TService answer = gem::PositiveAnswer(gem::WriteConfigService);
    std::copy(answer.begin(), answer.end(), m.Data);
    std::fill(m.Data + FirstFlagByte, m.Data + 8, 0xAA);
    return m;
}

std::vector<std::uint8_t> Carried(const TBusMessage& write) {
    return {write.Data + FirstFlagByte, write.Data + FirstFlagByte + gem::WrittenFlagBytes};
}

} // namespace

TEST(GemSession, AWriteIsBuiltOnlyOnTheFlagsOfTheLastSuccessfulRead) {
    const TBusMessage read = ReadAnswer({0x81, 0x40, 0x00, 0x00, 0x00});
    struct Case {
        const char* name;
        std::function<void(TGemSession&)> before;
        bool built;                         // BuildWrite(3, csUnchecked) builds
        std::vector<std::uint8_t> carried; // and the write carries
    } cases[] = {
        {"no read", [](TGemSession&) {}, false, {}},
        {"a read", [&](TGemSession& s) { s.AcceptRead(lrOk, read); }, true, {0x89, 0x40, 0, 0}},
        {"a read, then one without answer",
         [&](TGemSession& s) {
             s.AcceptRead(lrOk, read);
             s.AcceptRead(lrNoReply, read);
         },
         false,
         {}},
        {"a read, then one answered by another service",
         [&](TGemSession& s) {
             s.AcceptRead(lrOk, read);
             s.AcceptRead(lrOk, WriteAnswer());
         },
         false,
         {}},
        {"a read, then a write without answer",
         [&](TGemSession& s) {
             s.AcceptRead(lrOk, read);
             s.BuildWrite(1, csUnchecked);
             EXPECT_FALSE(s.AcceptWrite(lrNoReply, s.GemConfig));
         },
         false,
         {}},
        {"a read, then a write cut off by a disconnect",
         [&](TGemSession& s) {
             s.AcceptRead(lrOk, read);
             s.BuildWrite(1, csUnchecked);
             EXPECT_FALSE(s.AcceptWrite(lrDisconnectedAfterSend, s.GemConfig));
         },
         false,
         {}},
        // Answered, not yet read back: built on the read, not on the answer's bytes.
        {"a read, then an answered write",
         [&](TGemSession& s) {
             s.AcceptRead(lrOk, read);
             s.BuildWrite(1, csUnchecked);
             s.GemConfig = WriteAnswer();
             EXPECT_TRUE(s.AcceptWrite(lrOk, s.GemConfig));
         },
         true,
         {0x89, 0x40, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGemSession session;
        c.before(session);
        const TBusMessage left = session.GemConfig;
        EXPECT_EQ(session.BuildWrite(3, csUnchecked), c.built);
        EXPECT_EQ(session.ConfigRead(), c.built);
        if (!c.built) {
            EXPECT_EQ(Carried(session.GemConfig), Carried(left)) << "built nothing";
            continue;
        }
        EXPECT_TRUE(gem::HasService(session.GemConfig, gem::WriteConfigService,
                                    gem::WriteConfigLen));
        EXPECT_EQ(session.GemConfig.TA, GemAddress);
        EXPECT_EQ(Carried(session.GemConfig), c.carried);
    }
}
