// Our JSON writer against boost::json::serialize on a typical point-list reply.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "ZelmoLib/json_util.h"

namespace {

boost::json::value pointList(int points) {
  boost::json::object list;
  for (int i = 0; i < points; ++i) {
    boost::json::object p{{"name", "Indoor unit " + std::to_string(i)}, {"type", "AirCon"}, {"stat", "on"},
                          {"mode", "cool"}, {"sp", 25.5}, {"temp", 26.0}, {"fanstep", 3}, {"comm_stat", true}};
    list["p" + std::to_string(i)] = std::move(p);
  }
  return boost::json::array{"mplist", std::move(list)};
}

void BM_OurWriter(benchmark::State& state) {
  const auto v = pointList(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zelmo::json::write(v));
}
BENCHMARK(BM_OurWriter)->Arg(100)->Arg(5000);

void BM_BoostSerialize(benchmark::State& state) {
  const auto v = pointList(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(boost::json::serialize(v));
}
BENCHMARK(BM_BoostSerialize)->Arg(100)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
