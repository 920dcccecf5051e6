#pragma once
// The console reporter of our benchmarks that also keeps each run's CPU time per iteration
// (in nanoseconds, whatever unit the run prints in), so that a program can print the ratios
// its goals are stated in after all runs. CPU time, not the wall clock: other programs on
// the same CPU do not count. A run whose work leaves the main thread (workers) measures the
// CPU time of the whole process (MeasureProcessCPUTime). Every program prints its goals in
// the same form:
//
//   <what>: <value> (goal: at most <goal>) met
//   <what>: <value> (goal: at most <goal>) NOT met
//   <what>:   n/a (goal: at most <goal>) not measured
//
// A goal measured by several runs within the program (the large-site benchmarks, whose setup
// takes minutes) gives their median, the runs after it:
//
//   <what>: <median> (goal: at most <goal>) met [median of 3: <run>, <run>, <run>]
//
// The last when the run that measures it did not run (filtered out, skipped with an error):
// a goal is never reported as met on a value nobody measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
        times[plainName(run.benchmark_name())] = run.GetAdjustedCPUTime() * nanoseconds(run.time_unit);
  }
  std::map<std::string, double> times;

  // The time of run `name` in nanoseconds; 0 when it did not run or failed.
  double time(const std::string& name) const {
    const auto it = times.find(name);
    return it == times.end() ? 0.0 : it->second;
  }

  // The ratio of run `a` to run `b`; empty when either did not run.
  std::optional<double> ratioOf(const std::string& a, const std::string& b) const {
    const double x = time(a), y = time(b);
    if (x <= 0 || y <= 0) return std::nullopt;
    return x / y;
  }

  // Prints the ratio of run `a` to run `b` against a goal of at most `goal`. True when the
  // goal is met.
  bool ratio(const std::string& what, const std::string& a, const std::string& b, double goal) const {
    return atMost(what, ratioOf(a, b), goal);
  }

  // Prints a measured value against a goal of at most `goal`; "not measured" for an empty
  // value. True when the goal is met.
  static bool atMost(const std::string& what, std::optional<double> value, double goal) {
    return report(what, value, "at most", goal, value && *value <= goal);
  }
  // The same against a goal of at least `goal`.
  static bool atLeast(const std::string& what, std::optional<double> value, double goal) {
    return report(what, value, "at least", goal, value && *value >= goal);
  }
  // A measured figure without a goal; nothing when it was not measured.
  static void figure(const std::string& what, std::optional<double> value) {
    if (value) std::printf("%-60s %5.2f\n", (what + ":").c_str(), *value);
    std::fflush(stdout);
  }

  // The median of `runs`; empty when there are none.
  static std::optional<double> median(std::vector<double> runs) {
    if (runs.empty()) return std::nullopt;
    std::sort(runs.begin(), runs.end());
    const std::size_t n = runs.size();
    return n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
  }
  // The median of `runs` against a goal of at most `goal`, the runs after it; "not measured"
  // when fewer than `expected` ran. True when the goal is met.
  static bool atMost(const std::string& what, const std::vector<double>& runs, double goal, std::size_t expected) {
    const auto value = runs.size() >= expected ? median(runs) : std::nullopt;
    const bool met = report(what, value, "at most", goal, value && *value <= goal, runsOf(runs));
    return met;
  }
  // The median of `runs` as a figure, the runs after it; nothing when none ran.
  static void figure(const std::string& what, const std::vector<double>& runs) {
    if (const auto value = median(runs))
      std::printf("%-60s %5.2f%s\n", (what + ":").c_str(), *value, runsOf(runs).c_str());
    std::fflush(stdout);
  }

 private:
  static bool report(const std::string& what, std::optional<double> value, const char* bound, double goal, bool met,
                     const std::string& runs = {}) {
    if (value)
      std::printf("%-60s %5.2f (goal: %s %.2f) %s%s\n", (what + ":").c_str(), *value, bound, goal,
                  met ? "met" : "NOT met", runs.c_str());
    else
      std::printf("%-60s   n/a (goal: %s %.2f) not measured%s\n", (what + ":").c_str(), bound, goal, runs.c_str());
    std::fflush(stdout);
    return met;
  }

  // " [median of 3: a, b, c]"; empty for no runs.
  static std::string runsOf(const std::vector<double>& runs) {
    if (runs.empty()) return {};
    std::string out = " [median of " + std::to_string(runs.size()) + ":";
    char number[32];
    for (std::size_t i = 0; i < runs.size(); ++i) {
      std::snprintf(number, sizeof number, "%s %.2f", i ? "," : "", runs[i]);
      out += number;
    }
    return out + "]";
  }

  // The name without the "/process_time" that MeasureProcessCPUTime adds.
  static std::string plainName(std::string name) {
    const std::string mark = "/process_time";
    const auto at = name.find(mark);
    if (at != std::string::npos) name.erase(at, mark.size());
    return name;
  }
  static double nanoseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1.0;
    }
  }
};
