// The benchmarks' main: as Google Benchmark's own, but a benchmark that ended with an error
// (its scenario broke) fails the program, and so its CTest test; so does a filter that names
// no benchmark. The library itself ends well whatever the benchmarks reported.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

class CFailingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) ++m_iErrors;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int Errors() const { return m_iErrors; }

private:
    int m_iErrors = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CFailingReporter reporter;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark ran\n");
        return 1;
    }
    if (reporter.Errors() > 0) {
        std::fprintf(stderr, "%d benchmark(s) failed: their scenario broke (ERROR OCCURRED above)\n",
                     reporter.Errors());
        return 1;
    }
    return 0;
}
