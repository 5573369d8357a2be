// The driver on requests made without the settings store.

#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim_test_util.h"
#include "simulation/simulateAccPrec_ET.h"
#include "test_files.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::filesBelow;
using test::readAll;
using test::TempDir;

// Settings of a quick simulation, as the driver takes them.
Settings smallSettings() {
    // Starts from the settings of a fresh cfg.ini and shrinks them: 6 participants with 3 runs
    // each, and two radii, so each participant file carries two Found_AOI columns.
    Settings s = simtest::defaultSettings();
    s.size = 6;
    s.runs = 3;
    s.LRVTrad = {1.0, 2.0};
    return s;
}

// Each job runs twice with the same seed. The first time both jobs overlap in two threads; the
// second time each runs alone. Each run writes to a snapshot folder of its own, and the two
// folders of a job must list alike.
TEST(SimulationDriver, TwoAtOnceInTwoThreadsWriteWhatTheyWriteOneAfterTheOther) {
    TempDir dir;
    struct Job {
        std::uint64_t seed;
        std::string distribution;
        std::optional<FaceEllipse> ellipse;
    };
    const std::vector<Job> jobs = {{7, "Gamma", std::nullopt},
                                   {8, "Normal", FaceEllipse{{222, 257}, 80, 120}}};
    const std::vector<Point> targets = {{155.5, 229.5}, {290, 234.5}, {225, 300}, {222, 340}};
    // Each call builds its own RandomEngine from the job's seed, so the draws depend only on the
    // job, not on which thread runs it or when.
    auto simulate = [&](const Job& job, const fs::path& snapshot) {
        RandomEngine rng(job.seed);
        SimulationRequest request;
        request.settings = smallSettings();
        request.targets = targets;
        request.faceEllipse = job.ellipse;
        request.snapshotDir = snapshot;
        // The request holds a pointer to the local engine; it stays valid because
        // startAccPrecSimulation returns before rng goes out of scope.
        request.rng = &rng;
        request.distribution = [name = job.distribution] { return name; };
        return startAccPrecSimulation(request);
    };

    std::vector<SimulationResult> together(jobs.size());
    {
        // The latch counts one arrival per job, so each thread waits at arrive_and_wait until all
        // have started. The simulations then overlap, instead of the first finishing before the
        // second begins.
        std::latch start(static_cast<std::ptrdiff_t>(jobs.size()));
        std::vector<std::thread> threads;
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            // j is captured by value so each thread keeps its own index. Each thread writes only
            // its own slot of together, which was sized beforehand, so no thread resizes the
            // vector.
            threads.emplace_back([&, j] {
                start.arrive_and_wait();
                together[j] = simulate(jobs[j], dir / ("together" + std::to_string(j)));
            });
        }
        // All threads are joined inside the block, before the latch they wait on is destroyed.
        for (auto& t : threads) t.join();
    }
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        SCOPED_TRACE("job " + std::to_string(j));
        const SimulationResult alone = simulate(jobs[j], dir / ("alone" + std::to_string(j)));
        ASSERT_TRUE(together[j].fixationFile);
        // Six participant files, one per participant of smallSettings.
        EXPECT_EQ(together[j].participantFiles.size(), 6u);
        const auto a = filesBelow(dir / ("alone" + std::to_string(j)));
        EXPECT_EQ(a.size(), jobs[j].ellipse ? 8u : 7u);  // faceellipse.csv with an ellipse
        // The lone run is the reference: a job run beside another must leave the same listing of
        // files as the same job run by itself.
        EXPECT_TRUE(a == filesBelow(dir / ("together" + std::to_string(j))));
    }
    // Different seeds: the comparison above is no comparison of two equal files.
    EXPECT_NE(readAll(together[0].participantFiles[0]), readAll(together[1].participantFiles[0]));
}

}  // namespace
}  // namespace tivara
