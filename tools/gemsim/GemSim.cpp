#include "GemSim.h"

#include "buslink/Frame.h"

#include <algorithm>

namespace gemsim {

GemSim::GemSim(const Options& options, FrameLog log, FlagsChanged changed)
    : options_(options), log_(std::move(log)), changed_(std::move(changed)), flags_(options.flags),
      random_(options.seed) {}

// A rate of 0 returns before drawing, so a fault that is off does not shift the random sequence of
// the others. Draws lie below 1, so a rate of 1 is true each time.
bool GemSim::Chance(double rate) {
    if (rate <= 0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < rate;
}

void GemSim::AddNoise(Bytes& out) {
    if (!Chance(options_.noise))
        return;
    const int count = std::uniform_int_distribution<int>(1, 3)(random_);
    for (int i = 0; i < count; ++i)
        out.push_back(
            static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random_)));
}

GemSim::Bytes GemSim::OnInput(const std::uint8_t* data, size_t count, std::int64_t nowMs) {
    Bytes out;
    if (options_.noEcho)
        return out; // no converter: nothing comes back, nothing reaches the bus
    // The echo is a plain copy made before the frames are looked at, so noise and half frames come
    // back too.
    out.assign(data, data + count);
    for (size_t i = 0; i < count; ++i) {
        input_[inputLength_++] = data[i];
        TBusMessage frame;
        for (;;) {
            // Tried after each byte and repeated until NoFrame, so one call can handle several
            // frames. A result that is neither Frame nor NoFrame just goes round again.
            const buslink::TExtract r = buslink::ExtractFrame(input_, inputLength_, frame);
            if (r == buslink::TExtract::NoFrame)
                break;
            if (r == buslink::TExtract::Frame)
                OnFrame(frame, nowMs);
        }
    }
    if (inputLength_ == 0)
        AddNoise(out); // only at a frame boundary
    return out;
}

void GemSim::OnFrame(const TBusMessage& frame, std::int64_t nowMs) {
    std::uint8_t bytes[buslink::MaxFrameLength];
    const int length = buslink::BuildFrame(frame, frame.SA, bytes);
    log_("RX", Bytes(bytes, bytes + length));
    if (frame.TA != GemAddress)
        return;
    // A module that needs the gap after its answer does not take a request
    // that comes sooner: it neither answers it nor counts it as a keep-alive.
    if (options_.minGapMs > 0 && lastAnswerMs_ >= 0 && nowMs - lastAnswerMs_ < options_.minGapMs) {
        if (note_)
            note_("ignored: the request came " + std::to_string(nowMs - lastAnswerMs_) +
                  " ms after the last answer, sooner than --min-gap " +
                  std::to_string(options_.minGapMs));
        return;
    }
    lastFrameMs_ = nowMs;
    if (options_.silent || frame.Len == 0)
        return;
    const std::uint8_t* d = frame.Data;
    const auto oneByte = [&](std::uint8_t service) { return frame.Len == 1 && d[0] == service; };
    if (oneByte(gem::StartDiagnosticService)) {
        diagnostic_ = true;
        Answer(frame, {gem::PositiveAnswer(d[0])}, nowMs);
        return;
    }
    if (oneByte(gem::StopDiagnosticService)) {
        // Answered in and out of diagnostic mode, so a tester can always end it.
        diagnostic_ = false;
        Answer(frame, {gem::PositiveAnswer(d[0])}, nowMs);
        return;
    }
    if (!diagnostic_)
        return;
    const gem::TService readAnswer = gem::PositiveAnswer(gem::ReadConfigService);
    const gem::TService writeAnswer = gem::PositiveAnswer(gem::WriteConfigService);
    if (oneByte(gem::TesterPresentService)) {
        Answer(frame, {gem::PositiveAnswer(d[0])}, nowMs);
    } else if (gem::HasService(frame, gem::ReadConfigService, gem::ReadConfigLen)) {
        if (options_.wrongService) // the write's answer, not the read's
            Answer(frame, {writeAnswer[0], writeAnswer[1], writeAnswer[2]}, nowMs);
        else
            Answer(frame,
                   {readAnswer[0], readAnswer[1], readAnswer[2], flags_[0], flags_[1], flags_[2],
                    flags_[3], flags_[4]},
                   nowMs);
    } else if (gem::HasService(frame, gem::WriteConfigService, gem::WriteConfigLen)) {
        if (!options_.ignoreWrites) {
            std::copy(d + gem::FirstFlagByte, d + gem::FirstFlagByte + gem::WrittenFlagBytes,
                      flags_.begin());
            changed_(flags_);
        }
        if (!options_.dropWriteAnswer)
            Answer(frame, {writeAnswer[0], writeAnswer[1], writeAnswer[2]}, nowMs);
    }
}

void GemSim::Answer(const TBusMessage& request, std::initializer_list<std::uint8_t> data,
                    std::int64_t nowMs) {
    TBusMessage reply;
    reply.TA = request.SA;
    reply.Len = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), reply.Data);
    std::uint8_t bytes[buslink::MaxFrameLength];
    const int length = buslink::BuildFrame(reply, GemAddress, bytes);
    // Adding 1 to the checksum makes it wrong whatever it was; FF wraps to 00.
    if (Chance(options_.corrupt))
        bytes[length - 1] = static_cast<std::uint8_t>(bytes[length - 1] + 1);
    // The delay is the same for each answer, so the queue stays sorted by due time while nowMs
    // does not go back. TakeDue and NextEventMs rely on this and look at the front only.
    pending_.push_back({nowMs + options_.replyDelayMs, Bytes(bytes, bytes + length)});
}

GemSim::Bytes GemSim::TakeDue(std::int64_t nowMs) {
    Bytes out;
    while (!pending_.empty() && pending_.front().dueMs <= nowMs) {
        log_("TX", pending_.front().bytes);
        lastAnswerMs_ = nowMs;
        AddNoise(out);
        out.insert(out.end(), pending_.front().bytes.begin(), pending_.front().bytes.end());
        pending_.pop_front();
    }
    return out;
}

void GemSim::Tick(std::int64_t nowMs) {
    // The limit itself counts: with the last frame at 1000 the mode ends at 6000, the very moment
    // NextEventMs names, so a caller waking then finds it done.
    if (diagnostic_ && nowMs - lastFrameMs_ >= DiagnosticHoldMs)
        diagnostic_ = false;
}

std::int64_t GemSim::NextEventMs() const {
    std::int64_t next = -1;
    if (!pending_.empty())
        next = pending_.front().dueMs;
    if (diagnostic_) {
        const std::int64_t expiry = lastFrameMs_ + DiagnosticHoldMs;
        next = next < 0 ? expiry : std::min(next, expiry);
    }
    return next;
}

} // namespace gemsim
