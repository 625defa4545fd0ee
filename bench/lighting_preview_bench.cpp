// One lighting preview step per mode, as the panel runs it every 50 ms, plus
// finding the key buttons whose tint changed (the panel repaints only those).
// The 50 ms period is 50,000,000 ns; each step should cost a tiny fraction.
#include <benchmark/benchmark.h>

#include "config/lighting_preview.h"

namespace {

using namespace tolvaren;

void BM_PreviewStep(benchmark::State& state) {
  LightingState lighting;
  lighting.panelSwitch = true;
  lighting.mode = static_cast<int>(state.range(0));
  lighting.multicolour = state.range(1) != 0;
  lighting.colour = {200, 120, 40};
  lighting.direction = kDirectionFirst;
  PreviewState preview;
  SeededPreviewRandom random(1);
  for (auto _ : state) {
    const PreviewTints before = preview.tints;
    StepPreview(preview, lighting, random);
    benchmark::DoNotOptimize(ChangedKeys(before, preview.tints));
  }
  state.SetLabel("mode " + std::to_string(lighting.mode) + (lighting.multicolour ? " multicolour" : " one colour"));
}

void AllModes(benchmark::internal::Benchmark* b) {
  for (int mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20}) {
    for (int multicolour : {0, 1}) b->Args({mode, multicolour});
  }
}
BENCHMARK(BM_PreviewStep)->Apply(AllModes);

}  // namespace
