// Weapon and explosion sounds: filtered noise bursts and falling tones with
// fast attacks and exponential decays.

#include <cmath>

#include "tools/content/audio.h"
#include "tools/content/noise.h"

namespace content {
namespace {

constexpr float kTwoPi = 6.2831853f;

// One-pole low-pass filter over white noise.
class Rumble {
  public:
    // For a positive cutoff k_ lies between 0 and 1, so the filter moves toward its input without
    // overshooting.
    Rumble(uint32_t seed, float cutoff)
        : scatter_(seed), k_(1 - std::exp(-kTwoPi * cutoff / kSampleRate)) {}
    float Next() {
        // A low cutoff means small steps and a quiet output, which is why the mixes below multiply
        // the low bands by factors such as 6 or 8.
        state_ += k_ * (scatter_.Range(-1, 1) - state_);
        return state_;
    }
    // The filter state is kept, so a cutoff changed on every sample glides without a jump.
    void Cutoff(float cutoff) { k_ = 1 - std::exp(-kTwoPi * cutoff / kSampleRate); }

  private:
    Scatter scatter_;
    float k_, state_ = 0;
};

std::vector<float> Silence(float seconds) {
    return std::vector<float>(size_t(seconds * kSampleRate), 0.0f);
}

void Normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    // A silent buffer has no peak to scale by, and skipping it avoids a division by zero.
    if (m > 0)
        for (float& v : s) v *= peak / m;
}

// A gun report: a sharp noise crack, a low thump whose pitch falls, a tail.
std::vector<float> Gun(float seconds, float thumpHz, float crackCutoff, float tail, uint32_t seed) {
    std::vector<float> s = Silence(seconds);
    Rumble crack(seed, crackCutoff), body(seed + 1, 400);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / kSampleRate;
        // Full level is reached after 1/800 s; starting from zero avoids a click.
        const float attack = std::min(1.0f, t * 800);
        // The phase is summed step by step because the pitch changes; multiplying time by the
        // current pitch would distort the sweep. A 90 Hz thump starts at 90 and sinks toward 54
        // Hz.
        phase += kTwoPi * thumpHz * (0.6f + 0.4f * std::exp(-t * 12)) / kSampleRate;
        // The crack falls to about a third in 25 ms and the thump in 111 ms; with a tail of 4 the
        // noise body takes 250 ms.
        s[i] = attack * (crack.Next() * 3 * std::exp(-t * 40) + std::sin(phase) * std::exp(-t * 9) +
                         body.Next() * 6 * std::exp(-t * tail));
    }
    Normalize(s, 0.9f);
    return s;
}

// A rocket or missile: a noisy hiss that swells and dies, its colour rising.
std::vector<float> Motor(float seconds, float fromHz, float toHz, uint32_t seed) {
    std::vector<float> s = Silence(seconds);
    Rumble hiss(seed, fromHz);
    for (size_t i = 0; i < s.size(); ++i) {
        // Here t is the share of the whole length, not seconds, so the envelope stretches with the
        // sound. It stays below 1, which keeps the base of the power positive.
        const float t = float(i) / float(s.size());
        hiss.Cutoff(fromHz + (toHz - fromHz) * t);
        const float env = std::min(1.0f, t * 20) * std::pow(1 - t, 1.5f);
        s[i] = hiss.Next() * env;
    }
    Normalize(s, 0.8f);
    return s;
}

std::vector<float> MachineGun() {
    std::vector<float> s = Silence(0.5f);
    for (int shot = 0; shot < 4; ++shot) {
        std::vector<float> pop = Gun(0.12f, 180, 5000, 60, 5100 + uint32_t(shot));
        // Shots start 0.11 s apart but last 0.12 s, so each tail runs under the next shot and has
        // to be added, not copied. The last one ends near 0.45 s, inside the buffer.
        const size_t at = size_t(shot) * size_t(0.11f * kSampleRate);
        for (size_t i = 0; i < pop.size() && at + i < s.size(); ++i) s[at + i] += pop[i] * 0.8f;
    }
    Normalize(s, 0.85f);
    return s;
}

// An explosion: a deep boom and a long rumble; buildings add crumbling.
std::vector<float> Explosion(float seconds, float depth, bool crumble, uint32_t seed) {
    std::vector<float> s = Silence(seconds);
    // Depth moves the two bands in opposite directions: 0.7 puts the boom at 84 Hz and the roar
    // near 1286 Hz, 1.4 puts them at 168 and about 643 Hz.
    Rumble boom(seed, 120 * depth), roar(seed + 1, 900 / depth), debris(seed + 2, 3000);
    Scatter clicks(seed + 3);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / kSampleRate;
        const float attack = std::min(1.0f, t * 400);
        phase += kTwoPi * (45 + 30 * std::exp(-t * 6)) / kSampleRate;
        // Dividing by the length leaves the boom at about 8 percent at the end, however long the
        // sound is.
        float v = boom.Next() * 8 * std::exp(-t * 2.5f / seconds) +
                  roar.Next() * 2 * std::exp(-t * 7) + std::sin(phase) * std::exp(-t * 5);
        // After 0.3 s about one sample in 250 gets a click of random sign and size.
        if (crumble && t > 0.3f && clicks.Unit() < 0.004f) v += clicks.Range(-1, 1) * 1.5f;
        // The debris swells up to 0.8 s and then fades, so a crumbling sound must last longer than
        // that.
        if (crumble) v += debris.Next() * std::exp(-std::fabs(t - 0.8f) * 3) * 0.8f;
        s[i] = attack * v;
    }
    Normalize(s, 0.95f);
    return s;
}

}  // namespace

void WriteSoundEffects(PackWriter& pack) {
    // Generators also use the seeds just after the one given, up to seed + 3, so the spacing of
    // ten keeps these sounds from sharing noise.
    pack.WriteFile("Sounds/cannon.wav", EncodeWav(Gun(1.0f, 90, 3000, 8, 5000)));
    pack.WriteFile("Sounds/cannon_heavy.wav", EncodeWav(Gun(1.6f, 60, 2000, 4, 5010)));
    pack.WriteFile("Sounds/rocket.wav", EncodeWav(Motor(1.2f, 800, 3500, 5020)));
    pack.WriteFile("Sounds/mortar.wav", EncodeWav(Gun(0.8f, 140, 1500, 10, 5030)));
    pack.WriteFile("Sounds/missile.wav", EncodeWav(Motor(1.6f, 500, 2500, 5040)));
    pack.WriteFile("Sounds/mg.wav", EncodeWav(MachineGun()));
    pack.WriteFile("Sounds/explode_small.wav", EncodeWav(Explosion(0.8f, 1.4f, false, 5200)));
    pack.WriteFile("Sounds/explode_medium.wav", EncodeWav(Explosion(1.3f, 1.0f, false, 5210)));
    pack.WriteFile("Sounds/explode_large.wav", EncodeWav(Explosion(2.0f, 0.7f, false, 5220)));
    pack.WriteFile("Sounds/explode_building.wav", EncodeWav(Explosion(2.0f, 0.8f, true, 5230)));
}

}  // namespace content
