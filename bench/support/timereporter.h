/*
** timereporter.h -- the console report of a benchmark run, keeping each
** benchmark's real time (milliseconds, by function name) for the ratios
** that the benchmark prints beside its reference.
*/
#ifndef TARN_BENCH_SUPPORT_TIMEREPORTER_H
#define TARN_BENCH_SUPPORT_TIMEREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) ms[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

#endif
