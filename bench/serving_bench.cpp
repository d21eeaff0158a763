// Cost of answering the web view's request for a page file from the compiled-in table: look-up,
// Brotli decoding and the content policy, exactly as the scheme handler does it per request.
// Besides Google Benchmark's mean, each case reports the 50th and 99th percentile of single requests,
// in wall time and in the thread's CPU time (which a loaded machine's preemption does not inflate).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "core/assets/asset_request.h"
#include "core/assets/content_policy.h"
#include "core/assets/embedded_assets.h"

namespace {

constexpr const char* kOrigin = "rirozu-app://localhost";

std::string firstKeyEndingWith(std::string_view suffix) {
  for (const auto& entry : rirozu::embeddedAssetTable().files) {
    if (entry.key.ends_with(suffix)) return std::string(entry.key);
  }
  return {};
}

double threadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void answer(benchmark::State& state, const std::string& path) {
  const auto& table = rirozu::embeddedAssetTable();
  const auto policy = rirozu::productionPolicy(RIROZU_SERVICE_ORIGIN);
  const std::string url = std::string(kOrigin) + path;
  if (path.empty() || rirozu::answerAssetRequest(table, policy, kOrigin, url).status != 200) {
    state.SkipWithError("file not in the table");
    return;
  }
  std::vector<double> micros, cpuMicros;
  micros.reserve(1 << 16);
  cpuMicros.reserve(1 << 16);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const double cpuStart = threadCpuMicros();
    const auto start = std::chrono::steady_clock::now();
    auto response = rirozu::answerAssetRequest(table, policy, kOrigin, url);
    const auto end = std::chrono::steady_clock::now();
    cpuMicros.push_back(threadCpuMicros() - cpuStart);
    benchmark::DoNotOptimize(response.body.data());
    bytes += response.body.size();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::sort(cpuMicros.begin(), cpuMicros.end());
  auto at = [](const std::vector<double>& sorted, double q) {
    return sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
  };
  state.counters["p50_us"] = at(micros, 0.50);
  state.counters["p99_us"] = at(micros, 0.99);
  state.counters["cpu_p50_us"] = at(cpuMicros, 0.50);
  state.counters["cpu_p99_us"] = at(cpuMicros, 0.99);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_EntryDocument(benchmark::State& state) { answer(state, "/index.html"); }
void BM_Script(benchmark::State& state) { answer(state, firstKeyEndingWith(".js")); }
void BM_Style(benchmark::State& state) { answer(state, firstKeyEndingWith(".css")); }

BENCHMARK(BM_EntryDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Style)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
