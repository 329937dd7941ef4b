#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Nyquist = SampleRate / 2.0;

using Wave = std::vector<double>;

size_t Samples(double seconds) { return size_t(std::lround(seconds * SampleRate)); }

double MidiFreq(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Adds w into the wave at the given time, growing it as needed.
void MixAt(Wave& into, const Wave& w, double at, double gain)
{
    const size_t start = Samples(at);
    if (into.size() < start + w.size())
        into.resize(start + w.size(), 0.0);
    for (size_t i = 0; i < w.size(); ++i)
        into[start + i] += w[i] * gain;
}

// Scales to the given peak and converts; the last few milliseconds fade so that no
// sound ends on a click.
std::vector<int16_t> ToPcm(Wave w, double peak)
{
    const size_t fade = std::min(w.size(), Samples(0.006));
    for (size_t i = 0; i < fade; ++i)
        w[w.size() - 1 - i] *= double(i) / double(fade);
    double m = 0;
    for (double v : w)
        m = std::max(m, std::abs(v));
    const double k = m > 0 ? peak / m : 0;
    std::vector<int16_t> out(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(w[i] * k, -1.0, 1.0) * 32767));
    return out;
}

// A partial: a sine at a frequency with its own level and exponential decay (per second).
struct Partial {
    double ratio, level, decay;
};

// A struck tone: partials above the fundamental, an attack ramp, a hard stop at length.
Wave Struck(double freq, double length, const std::vector<Partial>& partials, double attack = 0.002,
            double pitchDrop = 0.0)
{
    Wave w(Samples(length), 0.0);
    for (const Partial& pt : partials) {
        const double f = freq * pt.ratio;
        if (f >= Nyquist * 0.9)
            continue;
        double phase = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            const double t = double(i) / SampleRate;
            // A hammer or a mallet bends the pitch a touch sharp at first.
            phase += 2 * Pi * f * (1 + pitchDrop * std::exp(-t * 40)) / SampleRate;
            w[i] += pt.level * std::sin(phase) * std::exp(-pt.decay * t);
        }
    }
    const size_t a = std::max<size_t>(1, Samples(attack));
    for (size_t i = 0; i < std::min(a, w.size()); ++i)
        w[i] *= double(i) / double(a);
    // Whatever still rings at the end is let go smoothly rather than cut.
    const size_t r = std::min(w.size(), Samples(0.02));
    for (size_t i = 0; i < r; ++i)
        w[w.size() - 1 - i] *= double(i) / double(r);
    return w;
}

Wave Bell(double freq, double length, double ring = 1.0)
{
    // Glockenspiel-like: a bright fundamental and the bar's inharmonic overtones.
    return Struck(freq, length, {{1, 1.0, 3.2 / ring}, {2.0, 0.25, 6 / ring}, {2.76, 0.35, 9 / ring},
                                 {5.40, 0.18, 16 / ring}, {8.93, 0.07, 24 / ring}});
}

Wave Piano(double freq, double length)
{
    // Stiff strings: partials a little sharp of the harmonics, the upper ones dying first;
    // two strings a hair apart give the slow beating of a real unison.
    std::vector<Partial> parts;
    const double inharm = 0.00035;
    for (int n = 1; n <= 12; ++n) {
        const double ratio = n * std::sqrt(1 + inharm * n * n);
        const double level = std::pow(double(n), -1.25) * (n == 2 ? 1.25 : 1.0);
        const double decay = 2.6 + 1.1 * n;
        parts.push_back({ratio * 1.0004, level * 0.5, decay});
        parts.push_back({ratio * 0.9996, level * 0.5, decay * 1.15});
    }
    Wave w = Struck(freq, length, parts, 0.003, 0.0015);
    // A soft felt thump at the strike.
    std::mt19937 rng{unsigned(freq)};
    std::normal_distribution<double> noise(0, 1);
    double lp = 0;
    for (size_t i = 0; i < std::min(w.size(), Samples(0.02)); ++i) {
        lp += 0.2 * (noise(rng) - lp);
        w[i] += 0.12 * lp * std::exp(-double(i) / SampleRate * 220);
    }
    // A damper lets the note go over the last 80 ms.
    const size_t rel = Samples(0.08);
    for (size_t i = 0; i < rel && i < w.size(); ++i)
        w[w.size() - 1 - i] *= double(i) / double(rel);
    return w;
}

// Odd and even harmonics of a soft pulse, only those below the Nyquist limit.
double Pulse(double phase, double freq, double evenLevel)
{
    double s = 0;
    for (int n = 1; n * freq < Nyquist * 0.8 && n <= 24; ++n)
        s += (n % 2 ? 1.0 : evenLevel) * std::sin(n * phase) / n;
    return s;
}

double Triangle(double phase)
{
    double s = 0;
    for (int n = 1; n <= 9; n += 2)
        s += ((n / 2) % 2 ? -1.0 : 1.0) * std::sin(n * phase) / (n * n);
    return s * 8 / (Pi * Pi);
}

// A sweep: frequency and level each follow a function of time.
template <class F, class L, class S>
Wave Sweep(double length, F freqAt, L levelAt, S shape)
{
    Wave w(Samples(length));
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = double(i) / SampleRate;
        const double f = freqAt(t);
        phase += 2 * Pi * f / SampleRate;
        w[i] = levelAt(t) * shape(phase, f);
    }
    const size_t r = std::min(w.size(), Samples(0.005));
    for (size_t i = 0; i < r; ++i)
        w[w.size() - 1 - i] *= double(i) / double(r);
    return w;
}

double Sine(double phase, double) { return std::sin(phase); }

// ---------------------------------------------------------------- effects

Wave RightAnswer()
{
    // "Pin-pon": a high bell, then a long one a major third below, with a shimmer.
    Wave w;
    MixAt(w, Bell(MidiFreq(88), 0.5, 0.8), 0.0, 0.9);
    MixAt(w, Bell(MidiFreq(84), 1.1, 1.6), 0.17, 1.0);
    MixAt(w, Bell(MidiFreq(91), 0.9, 1.2), 0.17, 0.25);
    MixAt(w, Bell(MidiFreq(96), 0.6, 1.0), 0.24, 0.15);
    return w;
}

Wave WrongAnswer()
{
    // The buzzer: two blasts of a low, rough chord.
    Wave w;
    for (double at : {0.0, 0.22}) {
        const double len = at == 0.0 ? 0.16 : 0.48;
        for (double f : {110.0, 116.5, 164.8}) {
            const Wave tone = Sweep(len, [f](double t) { return f * (1 - 0.02 * t); },
                                    [len](double t) { return std::clamp(std::min(t / 0.008, (len - t) / 0.04), 0.0, 1.0); },
                                    [](double ph, double fr) { return Pulse(ph, fr, 0.8); });
            MixAt(w, tone, at, 0.35);
        }
    }
    return w;
}

Wave BonusMarked()
{
    // Sparkle: bells running up two octaves with a tinkle over them.
    Wave w;
    const int notes[] = {84, 88, 91, 96, 100, 103, 108};
    for (int i = 0; i < 7; ++i)
        MixAt(w, Bell(MidiFreq(notes[i]), 0.45, 0.6), 0.045 * i, 0.7 - 0.05 * i);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 10; ++i)
        MixAt(w, Bell(MidiFreq(100 + 12 * u(rng)), 0.2, 0.4), 0.1 + 0.04 * i, 0.15);
    return w;
}

Wave TileCollected()
{
    // A round pop that springs upward.
    Wave w = Sweep(0.14, [](double t) { return 520 + 900 * (1 - std::exp(-t * 45)); },
                   [](double t) { return std::min(1.0, t / 0.002) * std::exp(-t * 26); }, Sine);
    MixAt(w, Sweep(0.1, [](double t) { return 1560 + 1200 * (1 - std::exp(-t * 45)); },
                   [](double t) { return std::min(1.0, t / 0.002) * std::exp(-t * 40); }, Sine),
          0.0, 0.25);
    return w;
}

Wave Miss()
{
    // A dull, sagging thud.
    Wave w = Sweep(0.32, [](double t) { return 210 * std::exp(-t * 3.2); },
                   [](double t) { return std::min(1.0, t / 0.004) * std::exp(-t * 9); },
                   [](double ph, double f) { return Pulse(ph, f, 0.3) * 0.8; });
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0, 1);
    // A muffled knock: noise through two low-pass stages, dying away.
    double lp1 = 0, lp2 = 0;
    const size_t knock = Samples(0.08);
    for (size_t i = 0; i < knock; ++i) {
        lp1 += 0.06 * (noise(rng) - lp1);
        lp2 += 0.06 * (lp1 - lp2);
        w[i] += 4.0 * lp2 * std::exp(-double(i) / SampleRate * 50) * (1 - double(i) / double(knock));
    }
    return w;
}

Wave BarrelPicked()
{
    // A short wooden click.
    Wave w = Struck(1750, 0.07, {{1, 1.0, 70}, {2.3, 0.5, 110}, {3.9, 0.25, 160}}, 0.0008);
    MixAt(w, Struck(880, 0.05, {{1, 0.6, 90}}, 0.0008), 0.0, 1.0);
    return w;
}

Wave PickingOpens()
{
    // "Pi-ko": two soft blips, the second higher.
    Wave w;
    auto blip = [](double f, double len) {
        return Sweep(len, [f](double) { return f; },
                     [len](double t) { return std::clamp(std::min(t / 0.003, (len - t) / 0.015), 0.0, 1.0); },
                     [](double ph, double fr) { return Pulse(ph, fr, 0.2) * 0.7 + 0.3 * std::sin(ph); });
    };
    MixAt(w, blip(1319, 0.05), 0.0, 0.6);
    MixAt(w, blip(1976, 0.07), 0.065, 0.55);
    return w;
}

Wave GameOverPhrase()
{
    // A melody that falls and runs out of breath, over a sinking bass.
    Wave w;
    const int melody[] = {79, 78, 77, 76, 75, 74};
    double at = 0;
    for (int i = 0; i < 6; ++i) {
        const double len = i < 5 ? 0.2 : 1.1;
        const double f = MidiFreq(melody[i]);
        const Wave tone = Sweep(len + 0.05,
            [f, i](double t) { return f * (1 + (i == 5 ? 0.012 * std::sin(2 * Pi * 5.5 * t) * std::min(1.0, t * 2) - 0.03 * t : 0)); },
            [len](double t) { return std::clamp(std::min(t / 0.01, (len + 0.05 - t) / 0.06), 0.0, 1.0) * std::exp(-t * 1.2); },
            [](double ph, double fr) { return 0.6 * Triangle(ph) + 0.4 * Pulse(ph, fr, 0.5); });
        MixAt(w, tone, at, 0.5);
        at += 0.21;
    }
    const int bass[] = {55, 53, 50, 43};
    for (int i = 0; i < 4; ++i) {
        const double len = i < 3 ? 0.4 : 1.0;
        const double f = MidiFreq(bass[i]);
        const Wave tone = Sweep(len, [f](double) { return f; },
                                [len](double t) { return std::clamp(std::min(t / 0.01, (len - t) / 0.08), 0.0, 1.0); },
                                [](double ph, double) { return Triangle(ph); });
        MixAt(w, tone, 0.42 * i, 0.45);
    }
    return w;
}

Wave BonusCollected()
{
    // A quick rising arpeggio that opens into a ringing major chord.
    Wave w;
    const int run[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i)
        MixAt(w, Bell(MidiFreq(run[i]), 0.35, 0.6), 0.06 * i, 0.6);
    for (int n : {84, 88, 91, 96})
        MixAt(w, Bell(MidiFreq(n), 1.2, 1.8), 0.32, 0.42);
    for (int i = 0; i < 6; ++i)
        MixAt(w, Bell(MidiFreq(103 + (i % 3) * 4), 0.25, 0.5), 0.34 + 0.07 * i, 0.12);
    return w;
}

// ---------------------------------------------------------------- tune

struct Note {
    int Midi;     // 0: rest
    double Start; // beats
    double Len;
};

// "C5:1 R:2 ..." in eighth notes, from a start beat.
std::vector<Note> Phrase(const std::string& text, double& beat)
{
    static const int Step[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        const size_t colon = tok.find(':');
        const double len = std::stod(tok.substr(colon + 1)) / 2;
        if (tok[0] != 'R') {
            int midi = Step[tok[0] - 'A'];
            size_t i = 1;
            if (tok[i] == '#') {
                ++midi;
                ++i;
            } else if (tok[i] == 'b') {
                --midi;
                ++i;
            }
            midi += 12 * (std::stoi(tok.substr(i, colon - i)) + 1);
            notes.push_back({midi, beat, len});
        }
        beat += len;
    }
    return notes;
}

// A chord of the tune: the bass root, and the two notes that the off-beat stabs add to
// the root two octaves up.
struct Chord {
    int Root;
    int Upper1, Upper2;
};

void AddLead(Wave& w, const Note& n, double spb)
{
    const double f = MidiFreq(n.Midi);
    const double len = n.Len * spb * 0.92;
    const Wave tone = Sweep(len + 0.08,
        [f](double t) { return f * (1 + 0.006 * std::sin(2 * Pi * 5.8 * t) * std::clamp((t - 0.15) * 4, 0.0, 1.0)); },
        [len](double t) {
            const double a = std::min(1.0, t / 0.008);
            const double d = 0.72 + 0.28 * std::exp(-t * 9);
            const double r = t < len ? 1.0 : std::max(0.0, 1 - (t - len) / 0.08);
            return a * d * r;
        },
        [](double ph, double fr) { return 0.55 * Pulse(ph, fr, 0.45) + 0.45 * Triangle(ph); });
    MixAt(w, tone, n.Start * spb, 0.32);
}

void AddPluck(Wave& w, int midi, double at, double gain)
{
    const Wave tone = Struck(MidiFreq(midi), 0.3, {{1, 1, 9}, {2, 0.5, 14}, {3, 0.3, 20}, {4, 0.15, 28}, {5, 0.08, 34}}, 0.003);
    MixAt(w, tone, at, gain);
}

void AddBass(Wave& w, int midi, double at, double len)
{
    const double f = MidiFreq(midi);
    const Wave tone = Sweep(len, [f](double) { return f; },
                            [len](double t) { return std::min(1.0, t / 0.005) * (0.6 + 0.4 * std::exp(-t * 8)) * std::clamp((len - t) / 0.03, 0.0, 1.0); },
                            [](double ph, double fr) { return 0.8 * Triangle(ph) + 0.2 * Pulse(ph, fr, 0.6); });
    MixAt(w, tone, at, 0.42);
}

void AddKick(Wave& w, double at)
{
    MixAt(w, Sweep(0.18, [](double t) { return 45 + 110 * std::exp(-t * 28); }, [](double t) { return std::exp(-t * 18); }, Sine), at, 0.5);
}

void AddNoise(Wave& w, double at, double len, double decay, double bright, double gain, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 1);
    Wave n(Samples(len));
    double prev = 0, lp = 0;
    for (size_t i = 0; i < n.size(); ++i) {
        const double x = noise(rng);
        const double hp = x - prev; // bright: the difference of two samples
        prev = x;
        lp += 0.3 * (x - lp);
        n[i] = (bright * hp + (1 - bright) * lp) * std::exp(-double(i) / SampleRate * decay) *
               std::min(1.0, double(n.size() - i) / double(Samples(0.005)));
    }
    MixAt(w, n, at, gain);
}

} // namespace

std::vector<SoundFile> MakeSoundEffects()
{
    std::vector<SoundFile> out;
    out.push_back({"seikai.wav", ToPcm(RightAnswer(), 0.85)});
    out.push_back({"fuseikai.wav", ToPcm(WrongAnswer(), 0.75)});
    out.push_back({"bonus.wav", ToPcm(BonusMarked(), 0.8)});
    out.push_back({"get.wav", ToPcm(TileCollected(), 0.7)});
    out.push_back({"error.wav", ToPcm(Miss(), 0.8)});
    out.push_back({"decide.wav", ToPcm(BarrelPicked(), 0.7)});
    out.push_back({"piko1.wav", ToPcm(PickingOpens(), 0.6)});
    out.push_back({"gameover.wav", ToPcm(GameOverPhrase(), 0.8)});
    out.push_back({"bonusget.wav", ToPcm(BonusCollected(), 0.85)});
    // The C major scale from C5 to C6, one note for each barrel.
    const int scale[8] = {72, 74, 76, 77, 79, 81, 83, 84};
    for (int i = 0; i < 8; ++i)
        out.push_back({"piano" + std::to_string(i + 1) + ".wav", ToPcm(Piano(MidiFreq(scale[i]), 0.42), 0.55)});
    return out;
}

std::vector<int16_t> MakeClearTune()
{
    const double bpm = 144, spb = 60.0 / bpm;
    // Sixteen bars in C major: a bouncing theme, its answer, a rising middle, the theme
    // again with a closing cadence.
    const char* const bars[16] = {
        "E5:1 G5:1 C6:2 B5:1 C6:1 G5:2",   "A5:2 E5:1 A5:1 C6:2 B5:1 A5:1",
        "F5:1 A5:1 C6:2 D6:1 C6:1 A5:1 F5:1", "G5:3 A5:1 B5:2 D6:2",
        "E6:2 D6:1 C6:1 G5:2 E5:1 G5:1",   "A5:2 C6:1 B5:1 A5:2 E5:2",
        "F5:1 A5:1 D6:2 B5:1 A5:1 G5:1 B5:1", "C6:4 R:2 G5:1 B5:1",
        "C6:2 A5:1 C6:1 F6:2 E6:1 D6:1",   "D6:2 B5:1 D6:1 G6:2 F6:1 E6:1",
        "E6:1 D6:1 B5:1 G5:1 C6:1 B5:1 A5:1 E5:1", "F#5:2 A5:1 C6:1 B5:2 D6:2",
        "E6:1 G6:1 E6:1 C6:1 D6:1 E6:1 C6:1 G5:1", "A5:1 C6:1 E6:1 A6:1 G6:2 E6:2",
        "F6:1 E6:1 D6:1 C6:1 B5:1 C6:1 D6:2", "C6:2 G5:1 E5:1 C6:4",
    };
    const Chord C{48, 64, 67}, Am{45, 60, 64}, F{41, 69, 72}, G{43, 59, 62}, Dm{50, 65, 69},
        Em{40, 67, 71}, D7{50, 66, 72};
    const Chord halves[32] = {C, C, Am, Am, F, F, G, G, C, C, Am, Am, Dm, G, C, C,
                              F, F, G, G, Em, Am, D7, G, C, C, Am, Am, F, G, C, C};

    Wave w;
    double beat = 0;
    std::vector<Note> lead;
    for (const char* b : bars) {
        const std::vector<Note> ph = Phrase(b, beat);
        lead.insert(lead.end(), ph.begin(), ph.end());
    }
    // A one-bar drum lead-in, then the tune.
    const double intro = 4 * spb;
    for (int i = 0; i < 4; ++i)
        AddNoise(w, i * spb, 0.12, 30, 0.4, i == 3 ? 0.35 : 0.2, 100u + unsigned(i));
    AddPluck(w, 60, 3 * spb, 0.25);
    AddPluck(w, 64, 3.5 * spb, 0.25);

    Wave melody;
    for (const Note& n : lead)
        AddLead(melody, n, spb);
    // A soft echo under the melody.
    Wave echoed = melody;
    const size_t delay = Samples(spb * 0.75);
    echoed.resize(melody.size() + delay * 3, 0.0);
    for (size_t i = delay; i < echoed.size(); ++i)
        echoed[i] += 0.28 * echoed[i - delay];
    MixAt(w, echoed, intro, 1.0);

    for (int h = 0; h < 32; ++h) {
        const Chord& ch = halves[h];
        const double t0 = intro + h * 2 * spb;
        const bool last = h == 31;
        if (last) {
            AddBass(w, ch.Root, t0, 2.5);
            for (int n : {ch.Upper1, ch.Upper2, ch.Root + 24, ch.Upper1 + 12})
                MixAt(w, Bell(MidiFreq(n), 2.6, 2.4), t0, 0.22);
            AddNoise(w, t0, 2.0, 2.2, 0.85, 0.12, 77);
            AddKick(w, t0);
            break;
        }
        // Bass: root on the beat, fifth on the next.
        AddBass(w, ch.Root, t0, spb * 0.9);
        AddBass(w, ch.Root + 7 - (ch.Root + 7 > 52 ? 12 : 0), t0 + spb, spb * 0.9);
        // Chord stabs on the off-beats.
        for (double off : {0.5, 1.5})
            for (int n : {ch.Upper1, ch.Upper2, ch.Root + 24})
                AddPluck(w, n, t0 + off * spb, 0.11);
        // Drums: kick on one and three, snare on two and four, hats on every eighth.
        const bool firstHalf = h % 2 == 0;
        AddKick(w, t0);
        AddNoise(w, t0 + spb, 0.16, 22, 0.55, firstHalf ? 0.22 : 0.25, unsigned(h) * 7 + 1);
        for (int e = 0; e < 4; ++e)
            AddNoise(w, t0 + e * spb / 2, 0.05, 90, 0.95, e % 2 ? 0.07 : 0.05, unsigned(h) * 13 + unsigned(e));
    }
    // Gentle saturation keeps the peaks round.
    for (double& v : w)
        v = std::tanh(v * 1.2) / 1.2;
    return ToPcm(w, 0.9);
}
