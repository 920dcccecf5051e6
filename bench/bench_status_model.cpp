// The status model under the sizes of a large site: building the lists against parsing
// their replies, a push to a member of a large group against a push to a lone point, and a
// burst of pushes. Prints the ratios at the end of the run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <boost/json.hpp>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/group_status.h"
#include "ZelmoLib/api/api_impl.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/api/account_info.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/settings/local_settings.h"
#include "ratio_reporter.h"

namespace bj = boost::json;
using namespace zelmo;

namespace {

// Must stay at least ten times kGroups, since group g names points g * 10 and g * 10 + 4. With 500
// groups the highest are p4990 and p4994.
constexpr int kPoints = 5000;
constexpr int kGroups = 500;
constexpr int kMembers = 100;
constexpr int kScenes = 200;

// Shared by the point map, the group members, the scene actions and the pushes, so that an id made
// in one is found in the others.
std::string pid(int i) { return "p" + std::to_string(i); }

// Every fifth point (4, 9, 14 and so on) is a "Value" and the others are "Ac". The group targets,
// BigGroup and the burst's pushes repeat this i % 5 rule and must change with it.
bj::object pointEntry(int i) {
  const bool ac = i % 5 != 4;
  bj::object p{{"name", "Indoor unit " + std::to_string(i)}, {"type", ac ? "Ac" : "Value"},
               {"icon", ac ? "ceiling" : "meter"},           {"comm_stat", true},
               {"error", bj::object{{"E1", false}}},         {"alert", bj::object{}}};
  if (ac) {
    // Multiples of 3 start "on": p0 and p3 are on, p1 is off.
    p["stat"] = i % 3 ? "off" : "on";
    p["mode"] = "cool";
    p["sp"] = 25.5;
    p["csp"] = 26.0;
    p["hsp"] = 21.0;
    p["temp"] = 24.0;
    p["fanstep"] = "auto";
    p["filter"] = "off";
    p["ir"] = false;
    p["rc_proh_cap"] = true;
    p["mode_cap"] = bj::object{{"cool", true}, {"heat", true}, {"fan", true}, {"dry", true}, {"auto", false}};
    p["fanstep_cap"] = bj::object{{"S", 3}, {"A", true}, {"Q", false}};
    p["csp_range"] = bj::array{18.0, 32.0};
    p["hsp_range"] = bj::array{16.0, 30.0};
    p["sp_step"] = 0.5;
  } else {
    p["usage"] = "power";
    p["av"] = 1200.5;
    p["unit"] = "kW";
  }
  return p;
}

// Kept as text, so that BM_ParseReplies parses the same replies that parsedPayloads() takes its
// trees from.
struct Replies {
  std::string points;
  std::string groups;
  std::string scenes;
};

// Built at the first call and shared afterwards, so no benchmark pays for it twice. The fixed seed
// gives the same groups in every run, which keeps timings comparable.
const Replies& replies() {
  static const Replies r = [] {
    std::mt19937 rng(7);
    bj::object points;
    for (int i = 0; i < kPoints; ++i) points[pid(i)] = pointEntry(i);
    bj::object groups;
    for (int g = 0; g < kGroups; ++g) {
      bj::array mp;
      // Drawn with replacement: a group has 100 entries but may list the same point twice.
      for (int m = 0; m < kMembers; ++m) mp.emplace_back(pid(static_cast<int>(rng() % kPoints)));
      // The targets follow the i % 5 rule: for g = 3 they are p30, an "Ac" with a "temp", and p34,
      // a "Value" with an "av".
      groups["g" + std::to_string(g)] = bj::object{{"name", "Group " + std::to_string(g)},
                                                   {"icon", "floor"},
                                                   {"mp", std::move(mp)},
                                                   {"temp_targ", pid(g * 10)},
                                                   {"value_targ", pid(g * 10 + 4)}};
    }
    bj::object scenes;
    for (int s = 0; s < kScenes; ++s) {
      bj::object action;
      // The ten points of a scene are distinct, as a * 11 stays below kPoints. Scene 199 starts at
      // 7363 % 5000, which is p2363.
      for (int a = 0; a < 10; ++a) action[pid((s * 37 + a * 11) % kPoints)] = bj::object{{"stat", "on"}, {"sp", 24.0}};
      scenes["s" + std::to_string(s)] =
          bj::object{{"name", "Scene " + std::to_string(s)}, {"owner", s % 2 ? "Admin" : "u1"}, {"action", action}};
    }
    return Replies{json::write(bj::array{"mplist", points}),
                   json::write(bj::array{"group", bj::array{"get_groups", groups}}),
                   json::write(bj::array{"scene", bj::array{"get_scenes", scenes}})};
  }();
  return r;
}

// Members are initialised in the order declared, so ctrl must stay last: its constructor is given
// the three above it.
struct Connection {
  LogoutReason reason;
  DateTimeInfo clock;
  LocalSettings preferences;
  ZelmoController ctrl{ZelmoController::Identity{}, reason, clock, preferences};
  Connection() {
    ApiImpl::of(ctrl).account().setAccountInfo(bj::object{
        {"class", "Admin"}, {"functions", bj::object{{"rc_proh", true}, {"sp_range", true}, {"setback", true}}}});
  }
};

// The payloads as the connection hands them over: the point map, ["get_groups", map] and
// ["get_scenes", map].
struct Payloads {
  bj::value points;
  bj::value groups;
  bj::value scenes;
};

Payloads parsedPayloads() {
  const auto& r = replies();
  // The lambda returns by value, so the element is moved out before the parsed temporary it
  // belongs to is destroyed.
  auto body = [](const std::string& text) { return std::move(bj::parse(text).as_array()[1]); };
  Payloads p;
  p.points = body(r.points);
  p.groups = std::move(body(r.groups).as_array()[1]);
  p.scenes = std::move(body(r.scenes).as_array()[1]);
  return p;
}

// Takes the payloads by value and moves them into the controller, so each build needs a set of its
// own. Points go in first, as groups and scenes refer to them by id.
void build(ZelmoController& ctrl, Payloads p) {
  ctrl.createPointList(std::move(p.points));
  ctrl.handleGroupData(std::move(p.groups));
  ctrl.handleSceneData(std::move(p.scenes));
}

// The base of the build ratio: plain parsing of all three replies, with no controller involved.
void BM_ParseReplies(benchmark::State& state) {
  const auto& r = replies();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bj::parse(r.points));
    benchmark::DoNotOptimize(bj::parse(r.groups));
    benchmark::DoNotOptimize(bj::parse(r.scenes));
  }
}
BENCHMARK(BM_ParseReplies)->Unit(benchmark::kMillisecond);

// Only build() is timed. The new controller, the copy of the payloads that build() consumes and
// the teardown all fall between PauseTiming and ResumeTiming; otherwise they would inflate the
// ratio to parsing.
void BM_BuildLists(benchmark::State& state) {
  const Payloads parsed = parsedPayloads();
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<Connection>();
    Payloads copy{parsed.points, parsed.groups, parsed.scenes};
    state.ResumeTiming();
    build(c->ctrl, std::move(copy));
    state.PauseTiming();
    benchmark::DoNotOptimize(c->ctrl.model().groupIdList().size());
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildLists)->Unit(benchmark::kMillisecond);

// One group of 1,000 members beside a point in no group; the pushed point's changes flip the
// group's "stat" each time, so the group also recomputes and publishes each time.
struct BigGroup {
  Connection c;
  bj::value on[2];
  bj::value lone[2];
  BigGroup() {
    bj::object points;
    bj::array mp;
    for (int i = 0; i < 1000; ++i) {
      // A "Value" entry has no "stat", so members 4, 9, 14 and so on take entry 0 and the whole
      // group is "Ac".
      bj::object p = pointEntry(i % 5 == 4 ? 0 : i);
      // Overrides the "on" of every third entry. With all members off, p1 alone decides the
      // group's "stat", which the check in BM_PushGroupMember relies on.
      p["stat"] = "off";
      points[pid(i)] = std::move(p);
      mp.emplace_back(pid(i));
    }
    // The same entry as p1, so the two push benchmarks differ in group membership and not in the
    // kind of point.
    points["lone"] = pointEntry(1);
    c.ctrl.createPointList(std::move(points));
    c.ctrl.handleGroupData(bj::array{"get_groups", bj::object{{"g", bj::object{{"mp", mp}}}}});
    // The two pushes differ in both fields and p1 starts off at 24.0, so sending them in turn
    // changes the point every time.
    on[0] = bj::object{{"p1", bj::object{{"stat", "on"}, {"temp", 24.5}}}};
    on[1] = bj::object{{"p1", bj::object{{"stat", "off"}, {"temp", 24.0}}}};
    lone[0] = bj::object{{"lone", bj::object{{"stat", "on"}, {"temp", 24.5}}}};
    lone[1] = bj::object{{"lone", bj::object{{"stat", "off"}, {"temp", 24.0}}}};
  }
};

void BM_PushGroupMember(benchmark::State& state) {
  BigGroup b;
  auto group = b.c.ctrl.model().getGroupStatusProvider("g");
  std::size_t i = 0;
  for (auto _ : state) b.c.ctrl.cos(b.on[i++ & 1]);
  // i is now the number of pushes. After three, the indexes sent were 0, 1, 0, so the group must
  // be "on"; after an even number it must be "off". A mismatch fails the benchmark, so a group
  // that ignores its member cannot pass as fast.
  if (json::stringOr(*group->state(), "stat") != (i & 1 ? "on" : "off")) state.SkipWithError("group not followed");
}
BENCHMARK(BM_PushGroupMember);

// Runs on the same BigGroup site as the member push, so the ratio shows what belonging to the
// large group costs.
void BM_PushLonePoint(benchmark::State& state) {
  BigGroup b;
  std::size_t i = 0;
  for (auto _ : state) b.c.ctrl.cos(b.lone[i++ & 1]);
}
BENCHMARK(BM_PushLonePoint);

// 5,000 pushes, one per point, with the 500 groups of the large site.
void BM_PushBurst(benchmark::State& state) {
  Connection c;
  build(c.ctrl, parsedPayloads());
  std::vector<bj::value> pushes[2];
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kPoints; ++i) {
      // The rounds differ in every field, so from the second iteration on each push brings new
      // values. In the first, some do not: p0 already is "on" at 24.0.
      bj::object changes = i % 5 == 4 ? bj::object{{"av", 1000.0 + round}}
                                      : bj::object{{"stat", round ? "off" : "on"}, {"temp", 24.0 + round}};
      pushes[round].emplace_back(bj::object{{pid(i), std::move(changes)}});
    }
  int round = 0;
  for (auto _ : state) {
    for (const auto& push : pushes[round]) c.ctrl.cos(push);
    round ^= 1;
  }
  // One iteration is a whole round of kPoints pushes, so the item rate counts single pushes.
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PushBurst)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // The names must match the registered benchmark functions, and the calls must follow the run,
  // which is what fills the reporter.
  reporter.ratio("status model, build lists / parse replies", "BM_BuildLists", "BM_ParseReplies", 3.0);
  reporter.ratio("status model, push to 1,000-member group / lone point", "BM_PushGroupMember", "BM_PushLonePoint",
                 2.0);
  // The time is that of a whole round, hence the division by kPoints. Without a positive time the
  // line is left out.
  if (reporter.time("BM_PushBurst") > 0)
    std::printf("burst of %d pushes, 500 groups: %.0f ns per push\n", kPoints, reporter.time("BM_PushBurst") / kPoints);
  benchmark::Shutdown();
  return 0;
}
