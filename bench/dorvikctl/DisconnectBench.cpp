// From a converter pulled out to dorvikctl's exit: `dorvikctl read` (and
// `set 1 on`) against a converter on a pseudo-terminal that closes its end
// when the read (the write) request arrives. Each iteration's time runs from
// the close to the process's end. Goal: under 150 ms on average (goal_met).
#include "tests/common/HangingConverter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double GoalMs = 150;

// Runs dorvikctl with args, COM2 on the converter, in a folder of its own;
// returns its exit status.
int RunCtl(const std::string& Com2, const std::vector<std::string>& Args,
           const std::string& Folder) {
    const std::string program = Folder + "/dorvikctl";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DORVIK_COM", 0) != 0)
            env.emplace_back(*e);
    for (int n = 1; n <= 4; ++n)
        env.push_back("DORVIK_COM" + std::to_string(n) + "=" +
                      (n == 2 ? Com2 : Folder + "/no-device"));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PulledOut(benchmark::State& state, std::uint8_t Service, std::vector<std::string> Args) {
    // A copy in a folder of its own: its history stays out of the build's.
    char folderName[] = "/tmp/dorvik-disconnect-XXXXXX";
    const std::string folder = mkdtemp(folderName);
    std::filesystem::copy_file(DORVIK_DORVIKCTL_PATH, folder + "/dorvikctl");
    double totalMs = 0;
    for (auto _ : state) {
        HangingConverter converter(Service, true);
        const int status = RunCtl(converter.Path(), Args, folder);
        const auto ended = HangingConverter::Clock::now();
        if (status != 6 || converter.HungUpAt() == HangingConverter::Clock::time_point{}) {
            state.SkipWithError("dorvikctl did not report the disconnection (exit status 6)");
            break;
        }
        const std::chrono::duration<double> took = ended - converter.HungUpAt();
        state.SetIterationTime(took.count());
        totalMs += took.count() * 1000;
    }
    std::filesystem::remove_all(folder);
    const double meanMs =
        state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["mean_ms"] = meanMs;
    state.counters["goal_met"] = meanMs < GoalMs ? 1 : 0;
}

} // namespace

BENCHMARK_CAPTURE(PulledOut, DuringRead, 0x22, {"read"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(PulledOut, DuringWrite, 0xB1, {"set", "1", "on"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK_MAIN();
