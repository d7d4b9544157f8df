// Procedural tunes: a chord progression with pad, bass, a melody that walks
// the scale and a simple drum pattern, all from wavetables so that three
// minutes of music render in a fraction of a second.

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/content/audio.h"
#include "tools/content/noise.h"

namespace content {
namespace {

constexpr float kTwoPi = 6.2831853f;
// Entries in one cycle of a waveform. Table holds one more, so that Note can read entry k + 1 even
// when k is 2047.
constexpr int kTable = 2048;

using Table = std::array<float, kTable + 1>;

// Band-limited enough for these registers: a few harmonics per voice.
Table MakeTable(const std::vector<float>& harmonics) {
    Table t{};
    // Runs up to and including kTable. Every harmonic completes whole cycles there, so the extra
    // entry matches entry 0 and the loop point has no step.
    for (int i = 0; i <= kTable; ++i) {
        float v = 0;
        for (size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] * std::sin(kTwoPi * float(h + 1) * float(i) / kTable);
        t[size_t(i)] = v;
    }
    return t;
}

// Note 69 is 440 Hz and 12 notes double the pitch, so note 57 gives 220 Hz.
float MidiHz(int note) {
    return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f);
}

// progression must not be empty, since Render takes the bar number modulo its size. drums scales
// the gain of every drum sound.
struct Tune {
    const char* file;
    float seconds;
    float bpm;
    int root;                      // MIDI note of the key
    std::array<int, 7> scale;      // semitone offsets
    std::vector<int> progression;  // scale degrees, one chord per bar
    uint32_t seed;
    float drums;  // 0 = none
};

// One buffer of fixed length to which each voice adds its samples. Voices are cut off at its end,
// and nothing limits the sum here; Render levels it afterwards.
class Mixer {
  public:
    explicit Mixer(float seconds) : out_(size_t(seconds * kSampleRate), 0.0f) {}

    // A note from a wavetable with attack and release envelopes.
    void Note(const Table& table, float startSec, float lengthSec, float hz, float gain,
              float attack, float release) {
        const size_t start = size_t(startSec * kSampleRate);
        // The release comes on top of lengthSec, so a note rings on into whatever follows it.
        const size_t length = size_t((lengthSec + release) * kSampleRate);
        const float step = hz * kTable / kSampleRate;
        float phase = 0;
        for (size_t i = 0; i < length && start + i < out_.size(); ++i) {
            const float t = float(i) / kSampleRate;
            // attack and release are both divisors and have to be above zero.
            float env = std::min(1.0f, t / attack);
            if (t > lengthSec) env *= std::max(0.0f, 1 - (t - lengthSec) / release);
            const int k = int(phase);
            const float f = phase - float(k);
            out_[start + i] +=
                gain * env * (table[size_t(k)] + (table[size_t(k) + 1] - table[size_t(k)]) * f);
            phase += step;
            // One subtraction is enough while step is below kTable, that is, while hz stays below
            // the sample rate.
            if (phase >= kTable) phase -= kTable;
        }
    }

    void Kick(float at, float gain) {
        const size_t start = size_t(at * kSampleRate);
        float phase = 0;
        for (size_t i = 0; i < size_t(0.25f * kSampleRate) && start + i < out_.size(); ++i) {
            const float t = float(i) / kSampleRate;
            // The pitch drops from 50 + 90 = 140 Hz towards 50 Hz. Adding up the phase step by
            // step keeps the wave continuous while the frequency changes.
            phase += kTwoPi * (50 + 90 * std::exp(-t * 30)) / kSampleRate;
            out_[start + i] += gain * std::sin(phase) * std::exp(-t * 14);
        }
    }

    void Noise(float at, float length, float gain, float decay, uint32_t seed) {
        const size_t start = size_t(at * kSampleRate);
        Scatter s(seed);
        float prev = 0;
        for (size_t i = 0; i < size_t(length * kSampleRate) && start + i < out_.size(); ++i) {
            const float t = float(i) / kSampleRate;
            const float w = s.Range(-1, 1);
            out_[start + i] += gain * (w - prev) * std::exp(-t * decay);  // high-passed
            prev = w;
        }
    }

    std::vector<float>& Samples() { return out_; }

  private:
    std::vector<float> out_;
};

std::vector<float> Render(const Tune& tune) {
    static const Table pad = MakeTable({1, 0.5f, 0.25f, 0.12f});
    static const Table bass = MakeTable({1, 0.6f, 0.3f, 0.2f, 0.1f});
    static const Table lead = MakeTable({1, 0, 0.33f, 0, 0.2f, 0, 0.14f});
    Mixer mix(tune.seconds);
    Scatter walk(tune.seed);
    const float beat = 60.0f / tune.bpm, bar = beat * 4;
    // Song 1 at 96 bpm has bars of 2.5 s, so 40 s hold 16. The loop below plays 15 of them and
    // leaves the last for the releases to die away.
    const int bars = int(tune.seconds / bar);
    auto degreeNote = [&](int degree, int octave) {
        // Degrees beyond the scale carry into the next octave: degree 9 becomes d = 2, 12
        // semitones higher.
        const int d = ((degree % 7) + 7) % 7;
        return tune.root + tune.scale[size_t(d)] + 12 * (octave + (degree < 0 ? -1 : degree / 7));
    };
    int melody = 4;
    for (int b = 0; b < bars - 1; ++b) {
        const int chord = tune.progression[size_t(b) % tune.progression.size()];
        const float t0 = float(b) * bar;
        // The last bars thin out: the tune ends rather than stops.
        const bool ending = b >= bars - 3;
        // Every second scale degree from the chord's root, which stacks thirds into a triad.
        for (int k = 0; k < 3; ++k)
            mix.Note(pad, t0, bar * 0.95f, MidiHz(degreeNote(chord + 2 * k, 0)), 0.05f, 0.3f, 0.6f);
        // Root on each beat except the third, which takes the degree four steps up, the fifth.
        for (int q = 0; q < 4; ++q)
            mix.Note(bass, t0 + float(q) * beat, beat * 0.8f,
                     MidiHz(degreeNote(chord + (q == 2 ? 4 : 0), -2)), 0.16f, 0.01f, 0.08f);
        // Melody: eighth notes walking the scale, resting now and then, and
        // landing on a chord tone at each bar.
        for (int e = 0; e < 8 && !ending; ++e) {
            // The first two bars of every eight have no melody, and they draw nothing from walk.
            // The tune depends on the order of draws, so an added or removed draw changes all the
            // notes after it. A rest at e == 0 also skips the landing on the chord.
            if (b % 8 < 2 || walk.Unit() < 0.25f) continue;
            if (e == 0)
                melody = chord + 7 * (melody >= chord + 7 ? 1 : 0) + 2 * walk.Below(2);
            else
                melody += walk.Below(5) - 2;
            // Keeps the line within two octaves and the degree from going negative.
            melody = std::clamp(melody, 0, 12);
            mix.Note(lead, t0 + float(e) * beat * 0.5f, beat * 0.45f, MidiHz(degreeNote(melody, 1)),
                     0.08f, 0.01f, 0.12f);
        }
        if (tune.drums > 0 && !ending)
            for (int q = 0; q < 4; ++q) {
                // Kick on beats one and three, a noise burst on two and four, and a shorter one
                // halfway after each beat. The noise is seeded from bar and beat instead of walk,
                // so changing the drums leaves the melody alone.
                const float at = t0 + float(q) * beat;
                if (q % 2 == 0)
                    mix.Kick(at, 0.5f * tune.drums);
                else
                    mix.Noise(at, 0.18f, 0.18f * tune.drums, 22, tune.seed + uint32_t(b * 4 + q));
                mix.Noise(at + beat * 0.5f, 0.05f, 0.06f * tune.drums, 90,
                          tune.seed + 7 + uint32_t(b * 4 + q));
            }
    }
    std::vector<float>& s = mix.Samples();
    // Fade in and out, then level to a comfortable peak.
    const size_t fade = size_t(1.5f * kSampleRate);
    for (size_t i = 0; i < fade && i < s.size(); ++i) {
        s[i] *= float(i) / float(fade);
        s[s.size() - 1 - i] *= float(i) / float(fade);
    }
    // Measured after the fades, so the loudest sample that remains ends up at 0.8. A silent buffer
    // is left as it is, which avoids dividing by zero.
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak > 0)
        for (float& v : s) v *= 0.8f / peak;
    return s;
}

}  // namespace

void WriteMusic(PackWriter& pack) {
    // The two scales differ only in the sixth degree, 8 against 9 semitones.
    const std::array<int, 7> minor{0, 2, 3, 5, 7, 8, 10}, dorian{0, 2, 3, 5, 7, 9, 10};
    const Tune tunes[] = {
        {"Music/Brakmoor Theme.wav", 60, 84, 50, minor, {0, 5, 2, 6, 0, 3, 4, 4}, 6600, 0.6f},
        {"Music/Song 1.wav", 40, 96, 57, dorian, {0, 3, 0, 4, 5, 3, 4, 0}, 6700, 0.4f},
        {"Music/Song 2.wav", 180, 108, 52, minor, {0, 0, 5, 5, 3, 3, 4, 4, 0, 2, 5, 4}, 6800, 1.0f},
    };
    for (const Tune& tune : tunes) pack.WriteFile(tune.file, EncodeWav(Render(tune)));
}

}  // namespace content
