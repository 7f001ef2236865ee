#include "external/wire/StampClock.h"

#include <algorithm>

namespace {

const int64_t kSecondUs = 1000000;
// Back: a stream's decoding times never go back; shown times alone go back
// by the reordering of pictures, which is less than this.
const int64_t kBackUs = kSecondUs / 2;
// A step back further than this and two frames tells a break for the
// packets after it to judge: a join whose clock starts again a little
// before the part before ended is a jump; a wobble that the packets after
// it do not follow stays within kBackUs as it was.
const int64_t kStepBackUs = kSecondUs / 10;
const int64_t kBackShownUs = 3 * kSecondUs / 2;
// A stream's first packet may lie this far behind the others' (interleaving).
const int64_t kLateBackUs = 5 * kSecondUs;
// Packets after a break that decide it, and the most held for it.
const int kConfirm = 3;
const size_t kWindow = 64;
// A frame is shown at most this long after it is decoded (pictures held for
// reordering); a shown stamp further from its decoding one is damage.
const int64_t kReorderUs = 5 * kSecondUs;
// Beyond this a stamp is no time at all (a damaged one, near the ends of the
// range): kept from the sums of shifts, which would overflow.
const int64_t kSaneUs = int64_t(1) << 61;

bool Counts(StampClock::Kind kind)
{
    return kind == StampClock::Kind::Picture || kind == StampClock::Kind::Sound;
}

}  // namespace

void StampClock::Restart(int64_t shiftUs)
{
    m_pending.clear();
    m_ready.clear();
    m_streams.clear();
    m_clock = 0;
    m_any = false;
    m_shift = shiftUs;
    m_jumped = false;
    m_shiftBefore = shiftUs;
    m_lastPos = -1;
}

const StampClock::Span* StampClock::SpanOf(int stream) const
{
    auto it = m_streams.find(stream);
    return it != m_streams.end() && it->second.span.packets > 0 ? &it->second.span : nullptr;
}

StampClock::Held StampClock::Describe(const Packet& packet)
{
    Held held = {packet, kNone, 0, false, false, -1, false, 0, false, Verdict()};
    if (packet.kind == Kind::Unknown)
        return held;
    Stream& stream = m_streams[packet.stream];
    stream.kind = packet.kind;
    const bool counts = Counts(packet.kind);
    Packet& p = held.packet;
    // Stamps out of all range are none: they would overflow every sum.
    const auto sane = [](int64_t us) { return us != kNone && us < kSaneUs && us > -kSaneUs; };
    if (counts && ((p.dts != kNone && !sane(p.dts)) || (p.pts != kNone && !sane(p.pts)))) {
        p.pts = p.dts = kNone;
        held.verdict.damaged = true;
        ++m_damaged;
    }
    // A shown stamp far from its decoding one is damage (the decoding one
    // is judged below): the frame is shown when it is decoded.
    if (counts && p.pts != kNone && p.dts != kNone) {
        const int64_t apart = p.pts - p.dts;
        if (apart > kReorderUs || apart < -kReorderUs) {
            p.pts = kNone;
            held.verdict.shownLost = true;
            ++m_damaged;
        }
    }
    held.rawUs = p.dts != kNone ? p.dts : p.pts;
    held.durationUs = p.duration > 0 && p.duration < kSaneUs ? p.duration : 0;
    held.judged = counts && held.rawUs != kNone;
    held.unstamped = counts && held.rawUs == kNone;
    // In a sound stream found spread, a frame that leaps past the one read
    // before it follows it instead (before its leap could pass for a jump).
    if (held.judged && packet.kind == Kind::Sound) {
        if (stream.spread && stream.rawEnd != kNone && held.rawUs > stream.rawEnd + kBackUs) {
            held.judged = false;
            held.spread = true;
        }
        stream.rawEnd = held.rawUs + held.durationUs;
    }
    return held;
}

bool StampClock::Fits(const Held& held, int64_t shift, bool loose) const
{
    if (!m_any)
        return true;
    const int64_t t = held.rawUs + shift;
    auto it = m_streams.find(held.packet.stream);
    if (it != m_streams.end() && it->second.seen) {
        const Stream& s = it->second;
        const int64_t slack = s.ptsOnly ? kBackShownUs
                              : loose   ? kBackUs
                                        : std::min(kBackUs, std::max(kStepBackUs, 2 * s.typical));
        const bool back = t < s.last - slack;
        const bool forward = t > std::max(m_clock, s.end) + kJumpUs;
        return !back && !forward;
    }
    return t >= m_clock - kLateBackUs && t <= m_clock + kJumpUs;
}

void StampClock::Take(Held& held, int64_t shift)
{
    if (held.packet.kind == Kind::Unknown)
        return;
    held.verdict.moved = true;
    if (!held.judged)
        return;
    Stream& s = m_streams[held.packet.stream];
    s.spread = false;
    int64_t duration = held.durationUs;
    // A frame's length is a claim too: one of hours in a stream of frames of
    // milliseconds is damage, and would stretch the stream.
    if (s.typical > 0 && duration > std::max(8 * s.typical, s.typical + kSecondUs)) {
        duration = s.typical;
        held.verdict.duration = duration;
    } else if (duration > 0) {
        s.typical = duration;
    }
    s.lengthless = duration <= 0;
    const int64_t t = held.rawUs + shift;
    const int64_t shown = held.packet.pts != kNone ? held.packet.pts + shift : t;
    s.ptsOnly = held.packet.dts == kNone;
    s.last = s.seen ? std::max(s.last, t) : t;
    s.end = s.seen ? std::max(s.end, shown + duration) : shown + duration;
    s.seen = true;
    s.span.first = s.span.packets > 0 ? std::min(s.span.first, shown) : shown;
    s.span.end = s.span.packets > 0 ? std::max(s.span.end, shown + duration) : shown + duration;
    ++s.span.packets;
    m_clock = m_any ? std::max(m_clock, t) : t;
    m_any = true;
}

void StampClock::TakeDamaged(Held& held)
{
    held.verdict.damaged = true;
    held.verdict.shownLost = false;
    ++m_damaged;
    Stream& s = m_streams[held.packet.stream];
    if (!s.seen)
        return;
    // It follows the stream's frame before, as the decoder will place it.
    int64_t duration = held.durationUs;
    if (s.typical > 0 && (duration <= 0 || duration > std::max(8 * s.typical, s.typical + kSecondUs))) {
        duration = s.typical;
        held.verdict.duration = duration;
    }
    s.end += std::max<int64_t>(duration, 0);
    s.span.end = std::max(s.span.end, s.end);
    ++s.span.packets;
}

void StampClock::TakeUnstamped(Held& held)
{
    // A stream without stamps (a raw picture stream) lasts as its frames'
    // lengths add up, from where the clock stood when it began.
    Stream& s = m_streams[held.packet.stream];
    if (held.durationUs <= 0)
        return;
    if (!s.seen && s.span.packets == 0) {
        s.end = m_any ? m_clock : 0;
        s.span.first = s.end;
    }
    s.end += held.durationUs;
    s.span.end = std::max(s.span.packets > 0 ? s.span.end : s.end, s.end);
    ++s.span.packets;
}

void StampClock::Push(const Packet& packet)
{
    if (packet.pos >= 0)
        m_lastPos = packet.pos;
    m_pending.push_back(Describe(packet));
    m_pending.back().placeAt = m_lastPos;
    Judge(false);
}

void StampClock::End()
{
    Judge(true);
}

bool StampClock::Pop(Verdict* verdict)
{
    if (m_ready.empty())
        return false;
    *verdict = m_ready.front();
    m_ready.pop_front();
    return true;
}

void StampClock::Ready(Held& held, int64_t shift)
{
    held.verdict.shift = shift;
    m_ready.push_back(held.verdict);
    m_pending.pop_front();
}

void StampClock::Judge(bool final)
{
    while (!m_pending.empty()) {
        Held front = m_pending.front();
        int64_t shift = m_shift;
        if (front.before) {
            shift = front.beforeShift;
            Take(front, shift);
        } else if (front.spread) {
            TakeDamaged(front);
        } else if (front.unstamped) {
            TakeUnstamped(front);
        } else if (front.judged && OfTheRecordingBefore(front)) {
            // Beyond the packets that decided the jump (sparse sound fills
            // its packets slowly): neither damage nor a jump of its own.
            shift = m_shiftBefore;
            Take(front, shift);
        } else if (!front.judged || Fits(front, m_shift)) {
            if (front.judged) {
                const Leap leap = JudgeLeap(front, final);
                if (leap == Leap::Undecided)
                    return;  // more of its stream's packets tell
                if (leap == Leap::Damage || leap == Leap::Spread) {
                    TakeDamaged(front);
                    m_streams[front.packet.stream].spread = leap == Leap::Spread;
                    Ready(front, shift);
                    continue;
                }
            }
            Take(front, m_shift);
        } else {
            // A break with the clock: a jump if the packets after it follow
            // it, damage if they go on with the clock as it was. A packet
            // that fits both counts for the clock as it was.
            bool byPicture = false;
            const int64_t followOn = FollowOn(front.packet.stream, &byPicture);
            int64_t jumped = followOn - front.rawUs;
            int before = 0, after = 0;
            size_t looked = 1;
            for (; looked < m_pending.size() && before < kConfirm && after < kConfirm; ++looked) {
                const Held& next = m_pending[looked];
                if (!next.judged)
                    continue;
                if (Fits(next, m_shift))
                    ++before;
                else if (Fits(next, jumped))
                    ++after;
            }
            if (before < kConfirm && after < kConfirm && !final && m_pending.size() <= kWindow)
                return;  // undecided: more packets tell
            if (after > before) {
                // The packets read after the jump that go on with the clock
                // before it (a broadcast's last sound of the old recording
                // after the new one's first picture) keep that clock.
                int64_t firstShown = kNone;
                for (size_t i = 0; i < looked; ++i) {
                    Held& next = m_pending[i];
                    if (i > 0 && next.judged && Fits(next, m_shift)) {
                        next.before = true;
                        next.beforeShift = m_shift;
                    } else if (next.judged && IsPicture(next.packet.stream) && (i == 0 || Fits(next, jumped))) {
                        const int64_t shown = next.packet.pts != kNone ? next.packet.pts : next.rawUs;
                        if (firstShown == kNone || shown < firstShown)
                            firstShown = shown;
                    }
                }
                // Following a picture, the new recording's first shown picture
                // takes its place: its first decoded one is stamped earlier by
                // the reordering of pictures, and its sound starts under that.
                if (byPicture && firstShown != kNone) {
                    const int64_t refined = followOn - firstShown;
                    if (refined - jumped < kBackShownUs && jumped - refined < kBackShownUs)
                        jumped = refined;
                }
                m_shiftBefore = m_shift;
                m_jumped = true;
                m_shift = jumped;
                shift = jumped;
                m_steps.push_back(Step{front.placeAt, front.rawUs, jumped});
                Take(front, m_shift);
            } else if (Fits(front, m_shift, true)) {
                Take(front, m_shift);
            } else {
                TakeDamaged(front);
            }
        }
        Ready(front, shift);
    }
}

StampClock::Leap StampClock::JudgeLeap(const Held& front, bool final) const
{
    auto it = m_streams.find(front.packet.stream);
    if (it == m_streams.end() || !it->second.seen)
        return Leap::None;
    const Stream& s = it->second;
    const int64_t slack = s.ptsOnly ? kBackShownUs : kBackUs;
    const int64_t t = front.rawUs + m_shift;
    if (t <= s.end + slack)
        return Leap::None;
    // Ahead of where its stream's frames end: a gap in the stream when its
    // packets after it follow on from it; a damaged stamp, however near,
    // when they go on from before it. Sound whose frames after it each leap
    // ahead again has no gaps but a count of time gone wrong (a damaged
    // frame length): its frames follow one another.
    const bool sound = IsSound(front.packet.stream);
    int follow = 0, back = 0, spread = 0;
    int64_t end = t + front.durationUs;
    for (size_t i = 1; i < m_pending.size() && follow < kConfirm && back < kConfirm && spread < kConfirm; ++i) {
        const Held& next = m_pending[i];
        if ((!next.judged && !next.spread) || next.packet.stream != front.packet.stream)
            continue;
        const int64_t at = next.rawUs + m_shift;
        if (at < t - slack)
            ++back;
        else if (sound && (next.spread || at > end + slack))
            ++spread;
        else
            ++follow;
        end = std::max(end, at + next.durationUs);
    }
    if (follow < kConfirm && back < kConfirm && spread < kConfirm && !final && m_pending.size() <= kWindow)
        return Leap::Undecided;
    if (back > follow && back >= spread)
        return Leap::Damage;
    // Packets that come with no length (sound in ASF, timed only where
    // each begins) last up to the next: one ahead of the last's start is no
    // frame length gone wrong.
    if (s.lengthless && front.durationUs <= 0)
        return Leap::None;
    return spread > follow || (s.spread && follow == 0) ? Leap::Spread : Leap::None;
}

bool StampClock::OfTheRecordingBefore(const Held& held) const
{
    if (!m_jumped)
        return false;
    auto it = m_streams.find(held.packet.stream);
    if (it == m_streams.end() || !it->second.seen)
        return false;
    const Stream& s = it->second;
    const int64_t slack = s.ptsOnly ? kBackShownUs : kBackUs;
    const int64_t now = held.rawUs + m_shift, before = held.rawUs + m_shiftBefore;
    return now > s.end + slack && before >= s.end - slack && before <= s.end + slack;
}

bool StampClock::IsPicture(int stream) const
{
    auto it = m_streams.find(stream);
    return it != m_streams.end() && it->second.kind == Kind::Picture;
}

bool StampClock::IsSound(int stream) const
{
    auto it = m_streams.find(stream);
    return it != m_streams.end() && it->second.kind == Kind::Sound;
}

int64_t StampClock::FollowOn(int stream, bool* byPicture) const
{
    // The part after a jump follows on where the picture before it ended:
    // the sound of a recording runs on past its last picture by its
    // encoder's padding, which the next one's sound is laid over. Without a
    // picture running up to the jump, where the stream that jumps ended,
    // unless that stream had paused: then where any stream ended.
    int64_t latest = m_clock;
    const Stream* picture = nullptr;
    for (const auto& s : m_streams) {
        if (!s.second.seen)
            continue;
        latest = std::max(latest, s.second.end);
        if (s.second.kind == Kind::Picture && s.second.end >= m_clock - kSecondUs &&
            (!picture || s.second.end > picture->end))
            picture = &s.second;
    }
    if (picture) {
        *byPicture = true;
        return picture->end;
    }
    auto it = m_streams.find(stream);
    if (it != m_streams.end() && it->second.seen && it->second.end >= m_clock - kSecondUs)
        return it->second.end;
    return latest;
}
