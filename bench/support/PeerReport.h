#pragma once

// A console reporter that also prints, once every benchmark has run, how the
// subject (the GPU run) compares with its peers on the same input: for each
// input, the subject's time divided by each peer's. The time of a benchmark is
// its median real time when it was repeated (--benchmark_repetitions), else
// its mean real time. Benchmarks are named Subject/Input (Input is the
// argument, or the name part after the first slash).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nq::bench {

class PeerReport : public benchmark::ConsoleReporter {
public:
    PeerReport(std::string subject, std::vector<std::string> peers)
        : mSubject(std::move(subject)), mPeers(std::move(peers)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            auto [name, input] = Split(run.run_name);
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Entry& entry = mTimes[input][name];
            if (median || !entry.median) {
                // Repetitions report each run before their median; the median wins.
                entry.seconds = seconds;
                entry.median = median;
            }
            if (std::find(mInputs.begin(), mInputs.end(), input) == mInputs.end()) {
                mInputs.push_back(input);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::FILE* out = stdout;
        std::fprintf(out, "\n%s against its peers (real time; ratio = %s time / peer time, above 1 is slower)\n",
                     mSubject.c_str(), mSubject.c_str());
        for (const std::string& input : mInputs) {
            const auto& times = mTimes[input];
            const auto subject = times.find(mSubject);
            if (subject == times.end()) {
                continue;
            }
            std::fprintf(out, "  %-12s %s %.2f ms", input.c_str(), mSubject.c_str(), subject->second.seconds * 1e3);
            for (const std::string& peer : mPeers) {
                const auto found = times.find(peer);
                if (found == times.end() || found->second.seconds <= 0) {
                    continue;
                }
                std::fprintf(out, " | %s %.2f ms, ratio %.2f", peer.c_str(), found->second.seconds * 1e3,
                             subject->second.seconds / found->second.seconds);
            }
            std::fprintf(out, "\n");
        }
        std::fflush(out);
    }

private:
    struct Entry {
        double seconds = 0;
        bool median = false;
    };

    // "BM_Sort/1024" -> ("BM_Sort", "1024"); "BM_Build/spot" -> ("BM_Build", "spot").
    static std::pair<std::string, std::string> Split(const benchmark::BenchmarkName& name) {
        std::string function = name.function_name;
        std::string input = name.args;
        if (const auto slash = function.find('/'); slash != std::string::npos) {
            if (input.empty()) {
                input = function.substr(slash + 1);
            }
            function.resize(slash);
        }
        if (const auto slash = input.find('/'); slash != std::string::npos) {
            input.resize(slash);
        }
        return {function, input};
    }

    std::string mSubject;
    std::vector<std::string> mPeers;
    std::vector<std::string> mInputs;
    std::map<std::string, std::map<std::string, Entry>> mTimes;
};

// The main of a benchmark program with a peer report.
inline int RunWithPeerReport(int argc, char** argv, const std::string& subject, const std::vector<std::string>& peers) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    PeerReport report(subject, peers);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}

}  // namespace nq::bench
