#pragma once
// Timing a whole child process from the benchmarks: wall time and the child's
// own CPU time, stdin from a file and stdout to /dev/null.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct RunTime {
    double wall = -1.0; // seconds; negative when the run failed
    double cpu = -1.0;  // user and system time of the child
};

inline RunTime TimedRun(const std::vector<std::string>& args, const std::string& input = "/dev/null")
{
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    rusage usage{};
    if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ) == 0)
        wait4(pid, &status, 0, &usage);
    RunTime t;
    if (status == 0) {
        t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6; };
        t.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&io);
    return t;
}

// The best of n runs; a failed run fails the whole.
inline RunTime BestRun(const std::vector<std::string>& args, int n, const std::string& input = "/dev/null")
{
    RunTime best{1e9, 1e9};
    for (int i = 0; i < n; ++i) {
        const RunTime t = TimedRun(args, input);
        if (t.wall < 0)
            return RunTime{};
        best.wall = std::min(best.wall, t.wall);
        best.cpu = std::min(best.cpu, t.cpu);
    }
    return best;
}

// hxmwd-tool as built beside the bench folder.
inline std::string ToolBesideBench()
{
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
    for (int up = 0; up < 2; ++up) {
        const auto slash = exe.rfind('/');
        exe = slash == std::string::npos ? std::string() : exe.substr(0, slash);
    }
    return exe + "/hxmwd-tool";
}
