/*
 * Derives the colour and brightness curves at compile time, spells the key layouts out by hand,
 * and lends everything out as read-only references or spans. The curves form a chain: two 32-step
 * ramps make the wheel and the wheel fills the palette, while half a wave is mirrored into the
 * full one and most of that is reused in the breath. A derived table must therefore stand after
 * its source, and editing a ramp changes what is built from it. All the data has static storage,
 * so callers may keep what the accessors return.
 */
#include "config/lighting_preview_tables.h"

#include <algorithm>

namespace tolvaren::preview {
namespace {

// Cannot clash with a button, as the ids in these layouts start at 1010. Code that walks a layout
// has to skip it.
constexpr int N = kNoKeyId;

// Starts at 1 rather than 0 because the segment before has already ended on 0 in this channel.
// Steps widen with brightness, from 2 at the bottom to 14 at the top.
constexpr std::array<std::uint8_t, 32> kRising = {
    1,  3,  5,  7,  10, 14, 18, 22, 26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
// Leaves out 255, which the previous segment ended on, and must reach exactly 0, since the next
// segment holds this channel at 0.
constexpr std::array<std::uint8_t, 32> kFalling = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

// In each segment one channel moves while the other two stay at 0 or 255. The seams are
// continuous: entry 31 is {255, 255, 0} and entry 32 is {248, 255, 0}. Pure red comes last, at
// 191, and wrapping to entry 0 goes on with {255, 1, 0}.
constexpr std::array<Rgb, kWheelSize> MakeWheel() {
  std::array<Rgb, kWheelSize> wheel{};
  for (std::size_t i = 0; i < 32; ++i) {
    const std::uint8_t s = kRising[i], f = kFalling[i];
    wheel[i] = {255, s, 0};
    wheel[32 + i] = {f, 255, 0};
    wheel[64 + i] = {0, 255, s};
    wheel[96 + i] = {0, f, 255};
    wheel[128 + i] = {s, 0, 255};
    wheel[160 + i] = {255, 0, f};
  }
  return wheel;
}
constexpr std::array<Rgb, kWheelSize> kWheel = MakeWheel();

// Entries 192..255 repeat wheel entries 0..63, so entry 200 is wheel entry 8, {255, 26, 0}. A
// uniform draw thus favours the red to green part of the wheel.
constexpr std::array<Rgb, kPaletteSize> MakePalette() {
  std::array<Rgb, kPaletteSize> palette{};
  for (std::size_t i = 0; i < kPaletteSize; ++i) palette[i] = kWheel[i % kWheelSize];
  return palette;
}
constexpr std::array<Rgb, kPaletteSize> kPalette = MakePalette();

// The rising half of the wave; the wave falls back through the same values.
constexpr std::array<std::uint8_t, kWaveSize / 2> kWaveRise = {
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// Mirrors the rise about the middle, which doubles both ends: entries 47 and 48 are both 255, and
// entries 95 and 0 are both 22 when the phase wraps.
constexpr std::array<std::uint8_t, kWaveSize> MakeWave() {
  std::array<std::uint8_t, kWaveSize> wave{};
  for (std::size_t i = 0; i < kWaveRise.size(); ++i) {
    wave[i] = kWaveRise[i];
    wave[kWaveSize - 1 - i] = kWaveRise[i];
  }
  return wave;
}
constexpr std::array<std::uint8_t, kWaveSize> kWave = MakeWave();

// 80 values, then zeros.
constexpr std::array<std::uint8_t, kPulseSize> kPulse = {
    0,   4,   8,   14,  22,  33,  45,  61,  77,  94,  114, 134, 158, 182, 206, 234, 255,
    248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158, 152, 146,
    140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,  81,  77,  73,  69,  65,
    61,  57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,  20,  18,  16,  14,
    12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   2,   1};

constexpr std::array<std::uint8_t, 20> kBreathStart = {3,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                       12, 13, 14, 16, 18, 20, 22, 24, 27, 30};
constexpr std::array<std::uint8_t, 16> kBreathEnd = {20, 18, 16, 14, 13, 12, 11, 10,
                                                     9,  8,  7,  6,  5,  4,  3,  3};
// The breath rises through its own start to the wave's 33, follows the wave
// up and down to 22 and falls through its own end.
constexpr std::size_t kWaveFrom33 = 4;

// The start fills 0..19, the wave 20..111 and the end 112..127, with the peak of 255 at 63 and 64.
// The lowest level is 3, so a breathing key never goes fully dark.
constexpr std::array<std::uint8_t, kBreathSize> MakeBreath() {
  std::array<std::uint8_t, kBreathSize> breath{};
  std::size_t n = 0;
  for (std::uint8_t v : kBreathStart) breath[n++] = v;
  // Starting at the wave's 33 avoids repeating the 30 that closes the start.
  for (std::size_t i = kWaveFrom33; i < kWaveSize; ++i) breath[n++] = kWave[i];
  for (std::uint8_t v : kBreathEnd) breath[n++] = v;
  return breath;
}
// Too small a sum would leave zeros at the tail, a dark gap in every breath.
static_assert(kBreathStart.size() + (kWaveSize - kWaveFrom33) + kBreathEnd.size() == kBreathSize);
constexpr std::array<std::uint8_t, kBreathSize> kBreath = MakeBreath();

// A key's row here is its bit number in the front planes, so rows must not be reordered. A wide
// key such as 1043 is met twice when columns are walked.
constexpr std::array<GridRow, kKeyGridRows> kGrid = {{
    {N, N, 1022, 1010, 1011, 1012, 1013, N, 1014, 1015, 1023, 1024, 1025, 1026, 1027, 1028, 1091, 1092,
     1093, N, N, N, N},
    {N, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1043, 1043, 1094,
     1095, 1096, 1104, 1105, 1106, 1107},
    {N, 1056, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1042, 1042, 1097,
     1098, 1099, 1108, 1109, 1110, N},
    {N, 1069, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1070, N, N, N, N, N,
     1112, 1113, 1114, 1111},
    {N, 1082, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081, N, N, N, N, 1103, N,
     1115, 1116, 1117, 1118},
    {1083, 1084, 1085, N, N, N, 1090, N, N, 1086, 1086, 1174, 1088, N, 1089, 1089, 1100, 1101, 1102,
     1120, 1120, 1119, N},
}};

// Runs left along the top from 1093, down the left side, back along the bottom and up the right,
// then winds inward to 1113. Unlike in the grid, wide keys appear once.
constexpr std::array<int, kOrderSize> kOrder = {
    1093, 1092, 1091, 1028, 1027, 1026, 1025, 1024, 1023, 1015, 1014, 1013, 1012, 1011, 1010,
    1022, 1029, 1056, 1069, 1082, 1083, 1084, 1085, 1090, 1086, 1174, 1088, 1089, 1100, 1101,
    1102, 1120, 1119, 1118, 1111, 1107, 1106, 1105, 1104, 1096, 1095, 1094, 1043, 1041, 1040,
    1039, 1038, 1037, 1036, 1035, 1034, 1033, 1032, 1031, 1030, 1044, 1058, 1071, 1072, 1073,
    1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081, 1103, 1115, 1116, 1117, 1114, 1110, 1109,
    1108, 1099, 1098, 1097, 1042, 1055, 1054, 1053, 1052, 1051, 1050, 1049, 1048, 1047, 1046,
    1045, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1070, 1112, 1113};

// The first entry, 88, stands for key 1047. Having no repeats lets a full pass reach every key
// once.
constexpr std::array<std::uint8_t, kOrderSize> kSparkle = {
    88, 24, 101, 57, 16, 69, 35, 34, 36, 51, 78, 18, 12, 66, 97,  9,  33, 41, 55, 52, 48,
    95, 77, 70,  10, 23, 39, 3,  102, 17, 65, 22, 31, 4,  85, 76, 15, 60, 54, 21, 83, 94,
    6,  61, 49,  20, 5,  14, 68, 98,  71, 27, 81, 1,  0,  87, 46, 75, 37, 73, 32, 79, 8,
    29, 72, 56,  44, 99, 13, 47, 42,  93, 91, 80, 86, 89, 43, 28, 58, 59, 38, 53, 2,  62,
    64, 90, 96,  74, 92, 40, 25, 26,  7,  30, 50, 84, 45, 67, 19, 103, 100, 82, 11, 63};

// The rings differ in length, hence separate arrays behind spans. Together they hold each of the
// 104 keys exactly once; the outer ones are cut off by the keyboard's edge, leaving three keys in
// the last.
constexpr int kRing0[] = {1052};
constexpr int kRing1[] = {1038, 1051, 1065, 1066, 1053, 1039};
constexpr int kRing2[] = {1024, 1037, 1050, 1064, 1077, 1078, 1079, 1067, 1054, 1040};
constexpr int kRing3[] = {1023, 1036, 1049, 1063, 1076, 1086, 1080, 1068, 1055, 1041, 1025};
constexpr int kRing4[] = {1015, 1035, 1048, 1062, 1075, 1174, 1081, 1070, 1042, 1043, 1026, 1027};
constexpr int kRing5[] = {1014, 1034, 1047, 1061, 1074, 1090, 1088, 1089, 1097, 1094, 1028};
constexpr int kRing6[] = {1013, 1033, 1046, 1060, 1073, 1100, 1103, 1098, 1095, 1091};
constexpr int kRing7[] = {1012, 1032, 1045, 1059, 1072, 1101, 1102, 1099, 1096, 1093, 1092};
constexpr int kRing8[] = {1011, 1031, 1044, 1058, 1071, 1085, 1115, 1112, 1108, 1104};
constexpr int kRing9[] = {1010, 1030, 1056, 1069, 1082, 1084, 1120, 1116, 1113, 1109, 1105};
constexpr int kRing10[] = {1022, 1029, 1083, 1119, 1117, 1114, 1110, 1106};
constexpr int kRing11[] = {1118, 1111, 1107};
constexpr std::array<std::span<const int>, kRingCount> kRings = {
    kRing0, kRing1, kRing2, kRing3, kRing4, kRing5, kRing6, kRing7, kRing8, kRing9, kRing10, kRing11};

// Read downwards, the columns are paths that close in on the middle; the second pair of columns
// joins at row 3 and the third at row 6. Paths cross, so a row can name one key twice, as row 15
// does with 1066.
constexpr std::array<std::array<int, kShowRowWidth>, kShowRowCount> kShowRows = {{
    {1022, 1118, N, N, N, N},
    {1010, 1119, N, N, N, N},
    {1011, 1120, N, N, N, N},
    {1012, 1102, 1029, 1118, N, N},
    {1013, 1101, 1030, 1117, N, N},
    {1014, 1100, 1031, 1116, N, N},
    {1015, 1089, 1032, 1115, 1056, 1111},
    {1023, 1088, 1033, 1103, 1044, 1114},
    {1024, 1174, 1034, 1081, 1045, 1113},
    {1025, 1086, 1035, 1080, 1046, 1112},
    {1041, 1078, 1036, 1079, 1047, N},
    {1055, 1065, 1037, 1078, 1048, N},
    {1068, 1051, 1038, 1065, 1049, 1070},
    {1080, 1038, 1039, 1051, 1050, 1068},
    {1079, 1039, 1053, 1038, 1051, 1067},
    {1078, 1040, 1066, 1039, 1052, 1066},
    {1065, 1041, 1065, 1053, 1053, 1065},
    {1051, 1055, 1051, 1066, 1054, N},
    {1038, 1068, N, N, N, N},
    {1039, 1080, N, N, N, N},
}};

// Both columns go round the same loops, the second running ahead. Rows 0..10 circle eleven outer
// keys six places apart, and rows 11..15 circle the five inner keys three places apart.
constexpr std::array<std::array<int, 2>, kShowPairCount> kShowPairs = {{
    {1038, 1080}, {1039, 1079}, {1040, 1078}, {1041, 1065}, {1055, 1051}, {1068, 1038},
    {1080, 1039}, {1079, 1040}, {1078, 1041}, {1065, 1055}, {1051, 1068}, {1052, 1067},
    {1053, 1066}, {1054, 1052}, {1067, 1053}, {1066, 1054},
}};

}  // namespace

const std::array<Rgb, kWheelSize>& ColourWheel() { return kWheel; }
const std::array<Rgb, kPaletteSize>& RandomPalette() { return kPalette; }
const std::array<std::uint8_t, kWaveSize>& WaveCurve() { return kWave; }
const std::array<std::uint8_t, kPulseSize>& PulseCurve() { return kPulse; }
const std::array<std::uint8_t, kBreathSize>& BreathCurve() { return kBreath; }
const std::array<GridRow, kKeyGridRows>& KeyGrid() { return kGrid; }
const std::array<int, kOrderSize>& KeyOrder() { return kOrder; }
const std::array<std::uint8_t, kOrderSize>& SparkleOrder() { return kSparkle; }
// A ring number of 12 or more gives an empty span, so a loop over its keys simply does nothing.
std::span<const int> Ring(std::size_t ring) { return ring < kRingCount ? kRings[ring] : std::span<const int>{}; }
const std::array<std::array<int, kShowRowWidth>, kShowRowCount>& ShowRows() { return kShowRows; }
const std::array<std::array<int, 2>, kShowPairCount>& ShowPairs() { return kShowPairs; }

}  // namespace tolvaren::preview
