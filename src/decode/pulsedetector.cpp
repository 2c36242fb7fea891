#include "decode/pulsedetector.h"

#include "decode/decodemath.h"
#include "decode/pwmdecode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <opencv2/core.hpp>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

// 67-tap low-pass: Hamming-windowed sinc, cut-off 0.05 cycles per sample, unit sum.
constexpr std::array<double, CPulseDetector::kFilterTaps> kLowPass{
    -0.0006240066989931, -0.0004797080889209, -0.0002800914690899, 3.843170719702e-19,  0.0003829385148896,
    0.0008758649192399,  0.00145883850198,    0.002076449174657,   0.002635473299604,   0.003010368102846,
    0.003057204197818,   0.002635198039114,   0.001633544308422,   -1.517847754768e-18, -0.002233142000464,
    -0.004930263717419,  -0.007844914268031,  -0.01062652856678,   -0.01284260778174,   -0.01401553721684,
    -0.01367108177512,   -0.01139368953785,   -0.006882337475699,  3.143738350184e-18,  0.009189951776748,
    0.02040598378524,    0.0331529031442,     0.04674976353502,    0.06037952136738,    0.07315609018928,
    0.08420217263088,    0.09272972204798,    0.09811431639276,    0.0999552093378,     0.09811431639276,
    0.09272972204798,    0.08420217263088,    0.07315609018928,    0.06037952136738,    0.04674976353502,
    0.0331529031442,     0.02040598378524,    0.009189951776748,   3.143738350184e-18,  -0.006882337475699,
    -0.01139368953785,   -0.01367108177512,   -0.01401553721684,   -0.01284260778174,   -0.01062652856678,
    -0.007844914268031,  -0.004930263717419,  -0.002233142000464,  -1.517847754768e-18, 0.001633544308422,
    0.002635198039114,   0.003057204197818,   0.003010368102846,   0.002635473299604,   0.002076449174657,
    0.00145883850198,    0.0008758649192399,  0.0003829385148896,  3.843170719702e-19,  -0.0002800914690899,
    -0.0004797080889209, -0.0006240066989931,
};

constexpr int kWin = CPulseDetector::kWindowSize;
static_assert(kWin % 64 == 0 && (kWin & (kWin - 1)) == 0);
constexpr int kFilterHistory = CPulseDetector::kFilterTaps - 1;
// Room for this many inputs after the filter's history before the line slides back.
constexpr std::size_t kDelayRoom = 1024;
constexpr std::size_t kFixedPulseCap = 2000;
constexpr std::size_t kAdaptivePulseCap = 100;
constexpr std::size_t kPeakCap = 100;
// Stick-slip mode never runs the head test that trims the recent list.
constexpr std::size_t kRecentCap = 2000;
// A pulse centred by the slot bound is found within this many pulse widths of it.
constexpr double kDetectionLag = 4.0;

struct MinMax {
    float max = 0.0f;
    float min = 0.0f;
    int iMax = 0;
    int iMin = 0;
};

// Largest and smallest of count values (count >= 1); on ties the last position wins.
MinMax ScanMinMax(const float* values, int count)
{
    MinMax r{values[0], values[0], 0, 0};
    for (int i = 1; i < count; ++i) {
        if (values[i] >= r.max) {
            r.max = values[i];
            r.iMax = i;
        }
        if (values[i] <= r.min) {
            r.min = values[i];
            r.iMin = i;
        }
    }
    return r;
}

DetectorResult Code(PulseResult code)
{
    return DetectorResult{code, 0, 0.0f};
}

DetectorResult Measured(double interval)
{
    return DetectorResult{PulseResult::Pulse, 0, static_cast<float>(interval)};
}

bool InWindow(int begin, int count)
{
    return begin >= 0 && count >= 1 && begin + count <= kWin;
}

// The largest float not above v: for a float x, x > FloatFloor(v) exactly when
// double(x) > v, so the scan compares the window's floats as they are.
float FloatFloor(double v)
{
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v)
        f = std::nextafter(f, -HUGE_VALF);
    return f;
}

#if defined(__x86_64__)
// The vector width is chosen by the processor; results are the same either way.
const bool kHasAvx = [] {
    __builtin_cpu_init(); // this may run before the runtime's own initialisation
    return __builtin_cpu_supports("avx") != 0;
}();
#endif

// Filter outputs of the kLanes inputs from x on (x[-66] .. x[kLanes - 1] are
// read). Each is summed tap by tap from tap 0, as one input at a time would
// be, so the sums come out bit for bit the same whatever the vector width;
// the lanes side by side keep the sums in vector registers.
constexpr int kLanes = 10;
#if defined(__x86_64__)
__attribute__((target("avx"))) void SumTapsAvx(const double* x, double* sum)
{
    __m256d s0 = _mm256_setzero_pd();
    __m256d s1 = _mm256_setzero_pd();
    __m128d s2 = _mm_setzero_pd();
    for (int tap = 0; tap < CPulseDetector::kFilterTaps; ++tap) {
        const __m256d h = _mm256_set1_pd(kLowPass[static_cast<std::size_t>(tap)]);
        const double* z = x - tap;
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(h, _mm256_loadu_pd(z)));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(h, _mm256_loadu_pd(z + 4)));
        s2 = _mm_add_pd(s2, _mm_mul_pd(_mm256_castpd256_pd128(h), _mm_loadu_pd(z + 8)));
    }
    _mm256_storeu_pd(sum, s0);
    _mm256_storeu_pd(sum + 4, s1);
    _mm_storeu_pd(sum + 8, s2);
}
#endif

void SumTaps(const double* x, double* sum)
{
#if defined(__x86_64__)
    if (kHasAvx) {
        SumTapsAvx(x, sum);
        return;
    }
    __m128d s0 = _mm_setzero_pd();
    __m128d s1 = _mm_setzero_pd();
    __m128d s2 = _mm_setzero_pd();
    __m128d s3 = _mm_setzero_pd();
    __m128d s4 = _mm_setzero_pd();
    for (int tap = 0; tap < CPulseDetector::kFilterTaps; ++tap) {
        const __m128d h = _mm_set1_pd(kLowPass[static_cast<std::size_t>(tap)]);
        const double* z = x - tap;
        s0 = _mm_add_pd(s0, _mm_mul_pd(h, _mm_loadu_pd(z)));
        s1 = _mm_add_pd(s1, _mm_mul_pd(h, _mm_loadu_pd(z + 2)));
        s2 = _mm_add_pd(s2, _mm_mul_pd(h, _mm_loadu_pd(z + 4)));
        s3 = _mm_add_pd(s3, _mm_mul_pd(h, _mm_loadu_pd(z + 6)));
        s4 = _mm_add_pd(s4, _mm_mul_pd(h, _mm_loadu_pd(z + 8)));
    }
    _mm_storeu_pd(sum, s0);
    _mm_storeu_pd(sum + 2, s1);
    _mm_storeu_pd(sum + 4, s2);
    _mm_storeu_pd(sum + 6, s3);
    _mm_storeu_pd(sum + 8, s4);
#else
    std::fill_n(sum, kLanes, 0.0);
    for (int tap = 0; tap < CPulseDetector::kFilterTaps; ++tap)
        for (int j = 0; j < kLanes; ++j)
            sum[j] += kLowPass[static_cast<std::size_t>(tap)] * x[j - tap];
#endif
}

#if defined(__x86_64__)
// Largest and smallest above zero, eight values at a time from values[0] on,
// widening the given ones; returns where it stopped.
__attribute__((target("avx"))) int PositiveRangeAvx(const float* values, int count, float& largest,
                                                    float& smallest)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 none = _mm256_set1_ps(smallest);
    __m256 hi = _mm256_set1_ps(largest);
    __m256 lo = none;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 v = _mm256_loadu_ps(values + i);
        const __m256 positive = _mm256_cmp_ps(v, zero, _CMP_GT_OQ);
        hi = _mm256_max_ps(_mm256_and_ps(positive, v), hi); // a value not above zero offers 0
        lo = _mm256_min_ps(_mm256_or_ps(_mm256_and_ps(positive, v), _mm256_andnot_ps(positive, none)), lo);
    }
    alignas(32) float his[8];
    alignas(32) float los[8];
    _mm256_store_ps(his, hi);
    _mm256_store_ps(los, lo);
    for (int k = 0; k < 8; ++k) {
        largest = std::max(largest, his[k]);
        smallest = std::min(smallest, los[k]);
    }
    return i;
}

// The same four values at a time.
int PositiveRangeSse(const float* values, int count, float& largest, float& smallest)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 none = _mm_set1_ps(smallest);
    __m128 hi = _mm_set1_ps(largest);
    __m128 lo = none;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 v = _mm_loadu_ps(values + i);
        const __m128 positive = _mm_cmpgt_ps(v, zero);
        hi = _mm_max_ps(_mm_and_ps(positive, v), hi);
        lo = _mm_min_ps(_mm_or_ps(_mm_and_ps(positive, v), _mm_andnot_ps(positive, none)), lo);
    }
    alignas(16) float his[4];
    alignas(16) float los[4];
    _mm_store_ps(his, hi);
    _mm_store_ps(los, lo);
    for (int k = 0; k < 4; ++k) {
        largest = std::max(largest, his[k]);
        smallest = std::min(smallest, los[k]);
    }
    return i;
}
#endif

// Largest and smallest of the values above zero (NaN is not); 0 and 1.0e8
// when none is.
void PositiveRange(const float* values, int count, float& largest, float& smallest)
{
    largest = 0.0f;
    smallest = 1.0e8f;
    int i = 0;
#if defined(__x86_64__)
    i = kHasAvx ? PositiveRangeAvx(values, count, largest, smallest)
                : PositiveRangeSse(values, count, largest, smallest);
#endif
    for (; i < count; ++i) {
        if (values[i] > 0.0f) {
            largest = std::max(largest, values[i]);
            smallest = std::min(smallest, values[i]);
        }
    }
}

// Bit i set when values[i] > bound, for count <= 64 values.
std::uint64_t AboveMask(const float* values, int count, float bound)
{
    std::uint64_t mask = 0;
    int i = 0;
#if defined(__x86_64__)
    const __m128 b = _mm_set1_ps(bound);
    for (; i + 4 <= count; i += 4)
        mask |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(values + i), b))) << i;
#endif
    for (; i < count; ++i)
        mask |= static_cast<std::uint64_t>(values[i] > bound) << i;
    return mask;
}

} // namespace

CPulseDetector::CPulseDetector() : m_delay(kFilterHistory + kDelayRoom, 0.0)
{
    ForgetFailures();
}

bool CPulseDetector::SetPulseWidth(unsigned samples)
{
    if (samples == 0 || samples * 3 >= static_cast<unsigned>(kWin))
        return false;
    if (m_dPulseWidth != samples) {
        m_dPulseWidth = samples;
        ForgetFailures();
    }
    return true;
}

void CPulseDetector::UseFailureCache(bool on)
{
    m_bFailureCache = on;
    ForgetFailures();
}

void CPulseDetector::ForgetFailures()
{
    m_knownFailures.fill(KnownFailure{});
    m_knownBits.fill(0);
    m_unknownMax.fill(HUGE_VALF);
}

void CPulseDetector::SetFrameLengths(const SequenceTables& tables)
{
    for (int t = 0; t < 3; ++t)
        m_userFrameLengths[static_cast<std::size_t>(t)] = pwmDecode::GetFrameLength(4 + t, tables);
}

int CPulseDetector::FrameLengthOf(int type) const
{
    if (type >= 4 && type <= 6)
        return m_userFrameLengths[static_cast<std::size_t>(type - 4)];
    return pwmDecode::GetFrameLength(type, SequenceTables{});
}

void CPulseDetector::ResetWave()
{
    m_window.fill(kEmptySample);
    m_shape.fill(kEmptySample);
    m_pulses.clear();
    m_nSyncState = -1;
    m_bTailDecoded = 0;
    ForgetFailures();
}

void CPulseDetector::LowPassFilter(const float* input, int count, float* output)
{
    // A block's inputs at once (lanes past count compute what nobody reads).
    for (int done = 0; done < count; done += kLanes) {
        const int m = std::min(kLanes, count - done);
        if (m_delayEnd + kLanes > m_delay.size()) {
            std::copy(m_delay.begin() + static_cast<std::ptrdiff_t>(m_delayEnd - kFilterHistory),
                      m_delay.begin() + static_cast<std::ptrdiff_t>(m_delayEnd), m_delay.begin());
            m_delayEnd = kFilterHistory;
        }
        double* x = m_delay.data() + m_delayEnd;
        for (int j = 0; j < m; ++j)
            x[j] = input[done + j];
        double sum[kLanes];
        SumTaps(x, sum);
        m_delayEnd += static_cast<std::size_t>(m);
        for (int j = 0; j < m; ++j)
            output[done + j] = static_cast<float>(std::max(0.0, sum[j]));
    }
}

void CPulseDetector::AppendBlock(const float* samples, int count, bool adaptive)
{
    const int n = std::clamp(count, 0, kWin);
    std::array<float, kWin> filtered;
    const float* incoming = samples;
    if (adaptive) {
        m_nSampleClock += 10;
        LowPassFilter(samples, n, filtered.data());
        incoming = filtered.data();
        // Threshold from the last 205 samples above zero, before the window moves.
        float largest = 0.0f;
        float smallest = 0.0f;
        PositiveRange(m_window.data() + 3891, kWin - 3891, largest, smallest);
        if (largest != 0.0f && smallest != 1.0e8f)
            m_dAdaptiveThreshold = smallest + 0.2 * (largest - smallest);
    }
    if (n > 0) {
        std::copy_n(incoming, n, m_window.Slide(static_cast<std::size_t>(n)));
        if (adaptive)
            std::fill_n(m_shape.Slide(static_cast<std::size_t>(n)), n, 0.0f);
    }
    if (!adaptive)
        m_shape.fill(kEmptySample);
    // The new samples take the places of those that left, and none of their failures.
    for (int k = 0; k < n; ++k) {
        const auto slot = static_cast<unsigned>(m_nSampleBase + k) % kWin;
        m_knownBits[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
        float& highest = m_unknownMax[slot / 64];
        highest = std::max(highest, incoming[k]);
    }
    m_nSampleBase += n;
    m_nSearchPos = std::max(0, m_nSearchPos - n);
    m_nLastPeak = m_nSearchPos;
}

void CPulseDetector::ListPulse(double centre, std::size_t cap)
{
    if (m_pulses.size() >= cap) {
        m_pulses.pop_front();
        if (!m_recentPulses.empty())
            m_recentPulses.pop_front();
    }
    if (m_recentPulses.size() >= kRecentCap)
        m_recentPulses.pop_front();
    m_pulses.push_back(centre);
    m_recentPulses.push_back(centre);
}

bool CPulseDetector::CheckFixedPulse(int pos, int& first, int& last) const
{
    const int n = TruncToInt(1.6 * m_dPulseWidth);
    if (pos + n >= kWin || n <= 0)
        return false;
    int count = 0;
    first = -1;
    last = -1;
    for (int i = pos; i < pos + n; ++i) {
        if (m_window[static_cast<std::size_t>(i)] > m_dLevel) {
            ++count;
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (count == 0)
        return false;
    const int w = last - first;
    return w > 0.5 * m_dPulseWidth && w < 1.2 * m_dPulseWidth && std::abs(w - count) < 4;
}

DetectorResult CPulseDetector::AddSamplesFixedThreshold(int /*block*/, const float* samples, int count)
{
    AppendBlock(samples, samples ? count : 0, false);
    for (int pos = m_nSearchPos; pos < kWin; ++pos) {
        int first = 0;
        int last = 0;
        if (m_window[static_cast<std::size_t>(pos)] > m_dLevel && CheckFixedPulse(pos, first, last)) {
            ListPulse(m_nSampleBase + (first + last) / 2.0, kFixedPulseCap);
            m_nSearchPos = TruncToInt(last + m_dPulseWidth);
            pos = m_nSearchPos;
        }
    }
    return AfterSearch();
}

DetectorResult CPulseDetector::AddSamplesAdaptiveThreshold(int /*block*/, const float* samples, int count)
{
    AppendBlock(samples, samples ? count : 0, true);
    const float* w = m_window.data();
    const float bound = FloatFloor(m_dAdaptiveThreshold);
    // The edge search refuses a candidate with less than one pulse width before
    // it or three after it.
    const int end = std::min(kWin, TruncToInt(std::ceil(kWin - 3.0 * m_dPulseWidth)));
    int settled = m_bFailureCache ? SettledFrom() : kWin;
    for (int pos = std::max(m_nSearchPos, TruncToInt(std::ceil(m_dPulseWidth))); pos < end; ++pos) {
        if (pos >= settled) {
            pos = NextUnknownCandidate(pos, end, bound);
            if (pos >= end)
                break;
        } else if (!(w[pos] > m_dAdaptiveThreshold)) {
            continue;
        }
        int peak = 0;
        int lo = 0;
        int hi = 0;
        if (FindPulseEdges(pos, peak, lo, hi)) {
            if (hi - lo > 0.2 * m_dPulseWidth) {
                ListPulse(m_nSampleBase + (lo + hi) / 2.0, kAdaptivePulseCap);
                if (m_peaks.size() >= kPeakCap)
                    m_peaks.pop_front();
                m_peaks.push_back(m_dPeakValue);
            }
            m_nSearchPos = TruncToInt(peak + m_dPulseWidth);
            pos = m_nSearchPos;
            if (m_bFailureCache)
                settled = SettledFrom();
        }
    }
    return AfterSearch();
}

int CPulseDetector::SettledFrom() const
{
    // A remembered failure lapses once what its search read (back to 2.4 pulse
    // widths before the candidate) leaves the window, or once the last peak
    // passes the search's start (1.2 widths before the candidate). Failures
    // remembered further in than both hold whenever their bit is set.
    const double pw = m_dPulseWidth;
    return std::max(static_cast<int>(std::ceil(2.4 * pw)) + 2,
                    m_nLastPeak + static_cast<int>(std::ceil(1.2 * pw)) + 2);
}

int CPulseDetector::NextUnknownCandidate(int pos, int end, float bound)
{
    // Group by group of 64 places (by absolute sample number): a group whose
    // unremembered samples are all at or below the bound holds no candidate.
    const float* w = m_window.data();
    while (pos < end) {
        const auto slot = static_cast<unsigned>(m_nSampleBase + pos) % kWin;
        const unsigned group = slot / 64;
        const unsigned offset = slot % 64;
        const int count = std::min(static_cast<int>(64 - offset), end - pos);
        if (m_unknownMax[group] > bound) {
            std::uint64_t known = m_knownBits[group] >> offset;
            if (count < 64)
                known &= (std::uint64_t{1} << count) - 1;
            const std::uint64_t unknown = AboveMask(w + pos, count, bound) & ~known;
            if (unknown != 0)
                return pos + std::countr_zero(unknown);
            if (count == 64) {
                // The whole group looked at: its bound becomes exact again.
                float highest = -HUGE_VALF;
                for (int i = 0; i < 64; ++i)
                    if (!(known >> i & 1))
                        highest = std::max(highest, w[pos + i]);
                m_unknownMax[group] = highest;
            }
        }
        pos += count;
    }
    return end;
}

DetectorResult CPulseDetector::AfterSearch()
{
    DetectorResult result;
    if (!m_pulses.empty()) {
        if (m_bStickSlipDecode) {
            if (m_bStickSlipArmed) {
                m_bStickSlipArmed = 0;
                m_pulses.clear();
            } else {
                result = MeasureStickSlip();
            }
        } else {
            result = FindSyncHead();
        }
    } else if (m_bStickSlipDecode && m_bStickSlipArmed) {
        m_bStickSlipArmed = 0;
    }
    if (result.IsPulse())
        result.PulseIndex = m_nPulseIndex;
    return result;
}

bool CPulseDetector::FindPulseEdges(int a, int& peakOut, int& loOut, int& hiOut)
{
    const double pw = m_dPulseWidth;
    const int n = TruncToInt(1.6 * pw);
    if (a + 3 * pw >= kWin || a - pw < 0 || !InWindow(a, n))
        return false;

    // Until a pulse is found the same candidates come up block after block;
    // one whose search failed on the samples alone fails again (a failed
    // search changes nothing), so it is looked at once.
    const int at = m_nSampleBase + a;
    const auto slot = static_cast<unsigned>(at) % kWin;
    KnownFailure& known = m_knownFailures[slot];
    const int lastPeak = m_nSampleBase + m_nLastPeak; // absolute; it only moves on
    if (m_bFailureCache && known.at == at && m_nSampleBase <= known.maxBase && lastPeak <= known.maxLastPeak)
        return false;
    // The failure holds while nothing the search read reaches window position 0
    // (where the starts clamp) and the last peak stays at or before the search
    // start, or, for a search that started after the last peak, while the last
    // peak stays where it is.
    double clearance = a - pw;
    int lastPeakBound = INT_MAX;
    bool afterLastPeak = false;
    bool clamped = false;
    auto failOnContent = [&]() {
        if (m_bFailureCache && !clamped && clearance >= 0.0) {
            known = KnownFailure{at, m_nSampleBase + static_cast<int>(std::floor(clearance)), lastPeakBound};
            // The scan skips by bit only failures that the last peak's moving on cannot undo.
            const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
            if (afterLastPeak)
                m_knownBits[slot / 64] &= ~bit;
            else
                m_knownBits[slot / 64] |= bit;
        }
        return false;
    };
    const float* w = m_window.data();

    // First highest sample of the candidate stretch: a plain scan, as the
    // library's search costs more than a few dozen samples do.
    int p = a;
    float lowest = w[a];
    bool finite = std::isfinite(w[a]);
    for (int i = a + 1; i < a + n; ++i) {
        if (w[i] > w[p])
            p = i;
        lowest = std::min(lowest, w[i]);
        finite = finite && std::isfinite(w[i]);
    }
    // Below a thousandth of the stretch's mean? The mean lies between the
    // stretch's lowest and highest samples (widened by far more than the sum's
    // rounding), so the library's sum is taken only for a difference in between.
    const double spread = 1e-5 * std::max(std::fabs(lowest), std::fabs(w[p]));
    const double meanLow = lowest - spread;
    const double meanHigh = w[p] + spread;
    double mean = 0.0;
    bool meanTaken = false;
    auto belowShareOfMean = [&](double difference) {
        if (finite && difference < 0.001 * meanLow)
            return true;
        if (finite && difference >= 0.001 * meanHigh)
            return false;
        if (!meanTaken) {
            mean = cv::sum(cv::Mat(1, n, CV_32F, const_cast<float*>(w + a)))[0] / n;
            meanTaken = true;
        }
        return difference < 0.001 * mean;
    };

    int s = TruncToInt(p - 1.2 * pw);
    if (s < m_nLastPeak) {
        s = m_nLastPeak + 1;
        clearance = std::min<double>(clearance, s);
        lastPeakBound = lastPeak;
        afterLastPeak = true;
    } else {
        clearance = std::min(clearance, p - 1.2 * pw);
        lastPeakBound = m_nSampleBase + s;
    }
    const int e = TruncToInt(p + pw);
    if (!InWindow(s, e - s))
        return false;
    MinMax r = ScanMinMax(w + s, e - s);

    // A higher sample within half a pulse width after the peak: not the peak yet.
    if (s + r.iMax + 0.5 * pw >= kWin)
        return false;
    const int half = TruncToInt(0.5 * pw);
    if (half >= 1 && ScanMinMax(w + s + r.iMax, half).max != r.max)
        return failOnContent();
    if (s + r.iMax != p) {
        if (s + r.iMax > p)
            p = s + r.iMax;
        else
            return failOnContent();
    }
    if (belowShareOfMean(r.max - r.min))
        return failOnContent();

    // The rise from the last trough to the peak.
    if (!InWindow(s, p + 3 - s))
        return false;
    r = ScanMinMax(w + s, p + 3 - s);
    const double max1 = r.max;
    if (r.iMax - r.iMin > 1.2 * pw || r.iMax - r.iMin < 0.4 * pw)
        return failOnContent();

    const int peak = s + r.iMax;
    const int nA = TruncToInt(pw);
    if (peak - 1.2 * pw < 0.0)
        clamped = true;
    else
        clearance = std::min(clearance, peak - 1.2 * pw);
    const int b0 = std::max(0, TruncToInt(peak - 1.2 * pw));
    const int nB = TruncToInt(1.2 * pw);
    if (!InWindow(peak, nA) || !InWindow(b0, nB))
        return false;
    const MinMax after = ScanMinMax(w + peak, nA);
    const MinMax before = ScanMinMax(w + b0, nB);
    const double minA = after.min;
    const double minB = before.min;
    const int end = peak + after.iMin;
    if (end >= kWin)
        return false;
    if (belowShareOfMean(max1 - minA) || belowShareOfMean(max1 - minB))
        return failOnContent();
    if (max1 - minA <= 0.0 || max1 - minB <= 0.0)
        return failOnContent(); // flat: no shape to normalise

    const int base = TruncToInt(std::fabs(minA + minB) / 2.0);
    int amp = TruncToInt(max1 - std::fabs(minA + minB) / 2.0);

    // A pulse riding on a rising base keeps 80 % of the base rise in its amplitude.
    int dt = m_nSampleClock - m_nRefClock;
    if (amp < 0.95 * m_nAmpRef && amp > 0.6 * m_nAmpRef && base > m_nBaseRef && dt < 3 * pw) {
        amp = TruncToInt((static_cast<double>(base) - m_nBaseRef) * 0.8 + amp);
        m_nRefClock = m_nSampleClock;
    }
    dt = m_nSampleClock - m_nRefClock;
    if (dt > 3 * pw) {
        m_nRefClock = m_nSampleClock;
        m_nBaseRef = base;
        m_nAmpRef = amp;
    } else if (m_nBaseRef > base) {
        m_nBaseRef = base;
    }

    const int rise = b0 + before.iMin;
    for (int i = rise; i <= peak; ++i)
        m_shape[static_cast<std::size_t>(i)] = static_cast<float>((w[i] - minB) / (max1 - minB) * amp + 1.0);
    for (int i = peak; i <= end; ++i)
        m_shape[static_cast<std::size_t>(i)] = static_cast<float>((w[i] - minA) / (max1 - minA) * amp + 1.0);

    int lo = -1;
    for (int i = rise; i <= end; ++i) {
        if (m_shape[static_cast<std::size_t>(i)] >= m_dLevel) {
            lo = i;
            break;
        }
    }
    int hi = -1;
    for (int i = end; i > rise; --i) {
        if (m_shape[static_cast<std::size_t>(i)] >= m_dLevel) {
            hi = i;
            break;
        }
    }
    if (lo < 0 || hi < 0)
        lo = hi = 0;

    m_nLastPeak = peak;
    m_dPeakValue = max1;
    peakOut = peak;
    loOut = lo;
    hiOut = hi;
    return true;
}

DetectorResult CPulseDetector::FindSyncHead()
{
    const double pw = m_dPulseWidth;
    const double g = 9.5 * pw;
    m_nStatus = 0;

    if (m_bTailDecoded) {
        // The frame's last pulse went out on its own; no later pulse can join the frame.
        m_bTailDecoded = 0;
        const bool complete = m_nPulseIndex >= m_nFrameLength;
        m_nSyncState = 0;
        m_pulses.pop_front();
        m_nPulseIndex = 0;
        return Code(complete ? PulseResult::FrameEnd : PulseResult::SyncLost);
    }
    // The newest pulse of a running frame is decoded once the next one shows
    // where it lies; when two slot lengths pass after its slot without one, it
    // is decoded alone, as any later pulse could only lose the synchronisation.
    if (m_nSyncState == 1 && m_pulses.size() == 3 && m_nPulseIndex < m_nFrameLength &&
        m_nSampleBase + kWin > m_dSlotStart + 3.0 * g + kDetectionLag * pw) {
        const DetectorResult result = DecodeSlot(SlotInterval(m_pulses.back()));
        if (result.IsPulse())
            m_bTailDecoded = 1;
        return result;
    }

    if (m_pulses.size() < 4)
        return Code(PulseResult::Nothing);
    while (m_pulses.size() > 4)
        m_pulses.pop_front();
    while (m_recentPulses.size() > 4)
        m_recentPulses.pop_front();

    if (m_recentPulses.size() == 4 && m_recentPulses[1] - m_recentPulses[0] < 2.3 * pw &&
        m_recentPulses[2] - m_recentPulses[1] < 2.3 * pw) {
        m_nSyncState = 1;
        m_dSlotStart = m_recentPulses[2] + pw;
        m_pulses.pop_front();
        m_recentPulses.pop_front();
        m_nFrameLength = 10000;
        m_nPulseIndex = 0;
        m_nStatus = 0;
        m_nSlotSkip = 0;
        return Code(PulseResult::HeadFound);
    }
    if (m_nSyncState != 1) {
        m_pulses.pop_front();
        return Code(PulseResult::NoHead);
    }
    if (m_nPulseIndex >= m_nFrameLength) {
        m_nSyncState = 0;
        m_pulses.pop_front();
        m_nPulseIndex = 0;
        m_nStatus = 0;
        return Code(PulseResult::FrameEnd);
    }

    const double p3 = m_pulses[3];
    // Two pulses in one slot: the weaker goes (on equal peaks the older).
    if (p3 < m_dSlotStart + g - 0.025 * pw) {
        if (m_peaks.size() <= 1)
            return Code(PulseResult::PulsesUnranked);
        const std::size_t newest = m_peaks.size() - 1;
        const bool dropOlder = m_peaks[newest - 1] <= m_peaks[newest];
        m_peaks.erase(m_peaks.begin() + static_cast<std::ptrdiff_t>(dropOlder ? newest - 1 : newest));
        m_pulses.erase(m_pulses.begin() + (dropOlder ? 2 : 3));
        m_nStatus = -2;
        m_bPulseError = 1;
        return Code(PulseResult::PulseRemoved);
    }
    // The pulse p2 is decoded now that p3 shows where it lies.
    const double interval = SlotInterval(m_pulses[2]);
    // The next slot is empty.
    if (p3 > m_dSlotStart + 2.0 * g) {
        m_nStatus = 0;
        m_nSlotSkip = 2;
        m_dSlotStart += g;
        if (p3 > m_dSlotStart + 2.0 * g) {
            m_nStatus = 0;
            m_nSyncState = 0;
            return Code(PulseResult::SyncLost);
        }
    }
    return DecodeSlot(interval);
}

double CPulseDetector::SlotInterval(double pulse) const
{
    return (pulse - m_dPulseWidth - m_dSlotStart) / 10.0;
}

DetectorResult CPulseDetector::DecodeSlot(double interval)
{
    const double pw = m_dPulseWidth;
    m_dSlotStart += 9.5 * pw;
    if (m_pulses.size() >= 4)
        m_pulses.pop_front();

    // An empty slot is counted when the pulse after it is decoded.
    if (m_nSlotSkip == 1) {
        m_nSlotSkip = 0;
        m_nPulseIndex += 1;
    } else if (m_nSlotSkip > 1) {
        m_nSlotSkip = 1;
    }
    m_nPulseIndex += 1;

    if (m_nPulseIndex == 1) {
        m_nFrameType = TruncToInt(interval * 2.0 / (pw / 10.0) + 0.5);
        m_nFrameLength = FrameLengthOf(m_nFrameType);
    }
    if (interval > 0.0)
        return Measured(interval);
    if (std::fabs(interval) <= 0.2 * pw / 10.0)
        return Measured(0.0);
    m_nSyncState = 0;
    return Code(PulseResult::SyncLost);
}

DetectorResult CPulseDetector::MeasureStickSlip()
{
    const double pw = m_dPulseWidth;
    m_nStickSlipLimit = 17;
    if (m_pulses.size() < 2)
        return Code(PulseResult::Nothing);
    const double interval = (m_pulses[1] - pw - m_pulses[0]) / 10.0;
    m_pulses.pop_front();
    if (interval > m_nStickSlipLimit * pw / 10.0)
        return Code(PulseResult::StickSlipTooLong);
    if (interval > 0.0) {
        const auto time = static_cast<float>(RoundToInt(interval * 2.0 / (pw / 10.0) - 4.0) * 0.2);
        return time >= 0.0f ? Measured(time) : Code(PulseResult::StickSlipTooShort);
    }
    if (std::fabs(interval) <= 0.2 * pw / 10.0)
        return Measured(0.0);
    return Code(PulseResult::StickSlipEarly);
}
