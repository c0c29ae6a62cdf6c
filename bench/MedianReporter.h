#pragma once
// Console reporter that keeps the wall time of every repetition of each
// benchmark, so that a verdict rests on the median rather than on one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_times[key(r.run_name)].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // Median wall time per iteration, in the benchmark's unit, of "name" or
    // "name/args"; 0 when it did not run.
    double median(const std::string &name) const {
        const auto it = m_times.find(name);
        if (it == m_times.end() || it->second.empty())
            return 0;
        std::vector<double> t = it->second;
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }

private:
    static std::string key(const benchmark::BenchmarkName &n) {
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }

    std::map<std::string, std::vector<double>> m_times;
};
