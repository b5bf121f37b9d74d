// The guarded vector scans against their portable forms, side by side in one run: finding the
// name separator of a header line, and widening a line's bytes to UTF-16 units. The lengths are a
// short header line, a long one and a folded block's worth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/text_scan.h"

namespace {

using namespace quillmark;

template <size_t (*Find)(std::u16string_view, char16_t)>
void BM_FindChar(benchmark::State& state) {
  // The separator near the end, as in a line whose name is as long as the line: the worst case.
  const auto length = static_cast<size_t>(state.range(0));
  std::u16string line(length, u'x');
  line[length - 1] = u':';
  for (auto _ : state) {
    benchmark::DoNotOptimize(Find(line, u':'));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length * 2));
}

template <void (*Widen)(const uint8_t*, size_t, char16_t*)>
void BM_WidenBytes(benchmark::State& state) {
  const auto length = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> bytes(length, 'a');
  std::u16string out(length, u'\0');
  for (auto _ : state) {
    Widen(bytes.data(), length, out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

BENCHMARK(BM_FindChar<common::FindChar>)->Name("BM_FindChar/build")->Arg(12)->Arg(78)->Arg(1000);
BENCHMARK(BM_FindChar<common::portable::FindChar>)
    ->Name("BM_FindChar/portable")
    ->Arg(12)
    ->Arg(78)
    ->Arg(1000);
BENCHMARK(BM_WidenBytes<common::WidenBytes>)
    ->Name("BM_WidenBytes/build")
    ->Arg(12)
    ->Arg(78)
    ->Arg(1000);
BENCHMARK(BM_WidenBytes<common::portable::WidenBytes>)
    ->Name("BM_WidenBytes/portable")
    ->Arg(12)
    ->Arg(78)
    ->Arg(1000);

}  // namespace
