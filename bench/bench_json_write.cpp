// Our JSON writer against Boost.JSON's serializer writing into a kept buffer, on a typical
// point-list reply of 100 and 5,000 points: the text in memory the thread keeps, and the
// text as a string of its own (one allocation and copy of the finished text on both sides).
// Prints the ratios at the end (goal: at most 1.2).
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <cstdio>
#include <string>

#include "ZelmoLib/json_util.h"
#include "ratio_reporter.h"

namespace {

boost::json::value pointList(int points) {
  boost::json::object list;
  for (int i = 0; i < points; ++i) {
    boost::json::object p{{"name", "Indoor unit " + std::to_string(i)},
                          {"type", "AirCon"},
                          {"stat", "on"},
                          {"mode", "cool"},
                          {"sp", 25.5},
                          {"temp", 26.0},
                          {"fanstep", 3},
                          {"comm_stat", true}};
    list["p" + std::to_string(i)] = std::move(p);
  }
  boost::json::array reply;
  reply.emplace_back("mplist");
  reply.emplace_back(std::move(list));
  return reply;
}

// Boost.JSON's serializer into a buffer that is kept between texts.
class KeptSerializer {
 public:
  std::string_view write(const boost::json::value& v) {
    m_serializer.reset(&v);
    std::size_t size = 0;
    while (!m_serializer.done()) {
      if (m_buffer.size() - size < 4096) m_buffer.resize(std::max<std::size_t>(2 * m_buffer.size(), 65536));
      size += m_serializer.read(m_buffer.data() + size, m_buffer.size() - size).size();
    }
    return {m_buffer.data(), size};
  }

 private:
  boost::json::serializer m_serializer;
  std::string m_buffer;
};

void BM_OurScratchText(benchmark::State& state) {
  const auto v = pointList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const zelmo::json::ScratchText text(v);
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_OurScratchText)->Arg(100)->Arg(5000);

void BM_BoostKeptBuffer(benchmark::State& state) {
  const auto v = pointList(static_cast<int>(state.range(0)));
  KeptSerializer s;
  // Boost.JSON writes numbers in another form (2.55E1 for 25.5): the same value, read back.
  const std::string_view text = s.write(v);
  if (boost::json::parse(boost::json::string_view(text.data(), text.size())) != v)
    state.SkipWithError("not the same text");
  for (auto _ : state) benchmark::DoNotOptimize(s.write(v).data());
}
BENCHMARK(BM_BoostKeptBuffer)->Arg(100)->Arg(5000);

void BM_OurWrite(benchmark::State& state) {
  const auto v = pointList(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zelmo::json::write(v));
}
BENCHMARK(BM_OurWrite)->Arg(100)->Arg(5000);

void BM_BoostKeptBufferString(benchmark::State& state) {
  const auto v = pointList(static_cast<int>(state.range(0)));
  KeptSerializer s;
  for (auto _ : state) benchmark::DoNotOptimize(std::string(s.write(v)));
}
BENCHMARK(BM_BoostKeptBufferString)->Arg(100)->Arg(5000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const char* n : {"100", "5000"}) {
    const std::string points = std::string(n) + " points";
    reporter.ratio("text in kept memory, " + points + ": ours / serializer", std::string("BM_OurScratchText/") + n,
                   std::string("BM_BoostKeptBuffer/") + n, 1.2);
    reporter.ratio("text as a string, " + points + ": ours / serializer", std::string("BM_OurWrite/") + n,
                   std::string("BM_BoostKeptBufferString/") + n, 1.2);
  }
  return 0;
}
