// bench_run: runs commands several times and reports each one's median wall
// time, its median CPU time and the peak resident set of the child.
//
//   bench_run [--runs N] [--cwd DIR] -- COMMAND [--and COMMAND]...
//   COMMAND: [--cwd DIR] [--stdin FILE] [--fresh FILE]... PROGRAM [ARGS...]
//
// With --and, the commands run in turn (A, B, C, A, B, C, ...), so that a
// machine that slows down or speeds up for a while affects all alike and
// their ratios stay meaningful; one line is printed for each, in order.
//
// A command runs in the directory given before it, else in the one given
// before "--", else in bench_run's own. Each FILE given with --fresh
// (relative to the command's directory) is removed before every run of that
// command, outside the timed part, so that a program that makes FILE makes
// a new one each time instead of replacing the last run's. --stdin gives
// the command FILE (relative to its directory) as its standard input.
//
// One untimed run of each command comes first, so that the program, its
// libraries and its input are in the page cache. Each timed run is a
// fork/exec of PROGRAM with standard output and standard error sent to
// /dev/null, timed from the fork to the return of wait4. The child must exit
// with status 0, else the measurement is refused (a benchmark of a failing
// run means nothing).
//
// Prints per command one line "MEDIAN_MS MIN_MS MAX_MS PEAK_RSS_KIB CPU_MS":
// the peak is the largest ru_maxrss that wait4 reported over its timed runs,
// CPU_MS the median of user plus system time, of all the child's threads.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Command {
  std::string cwd;
  std::string input;  // empty: /dev/null
  std::vector<std::string> fresh;
  std::vector<char*> argv;  // ends with a null pointer
};

struct Sample {
  double ms = 0;
  double cpuMs = 0;
  long maxRssKib = 0;
  bool ok = false;
};

// Removes the command's --fresh files; false (with a message) when one is
// there and cannot be removed.
bool RemoveFresh(const Command& command) {
  for (const std::string& name : command.fresh) {
    const std::string path = command.cwd.empty() || name.front() == '/' ? name : command.cwd + "/" + name;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      std::perror(("bench_run: " + path).c_str());
      return false;
    }
  }
  return true;
}

Sample RunOnce(Command& command) {
  Sample sample;
  if (!RemoveFresh(command)) return sample;
  const std::string& cwd = command.cwd;
  std::vector<char*>& argv = command.argv;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("bench_run: fork");
    return sample;
  }
  if (pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) ::close(null);
    }
    if (!command.input.empty()) {
      const int input = ::open(command.input.c_str(), O_RDONLY);
      if (input < 0 || ::dup2(input, STDIN_FILENO) < 0) _exit(126);
      if (input > STDERR_FILENO) ::close(input);
    }
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  if (::wait4(pid, &status, 0, &usage) != pid) {
    std::perror("bench_run: wait4");
    return sample;
  }
  const auto end = std::chrono::steady_clock::now();
  sample.ms = std::chrono::duration<double, std::milli>(end - start).count();
  sample.maxRssKib = usage.ru_maxrss;  // kilobytes on Linux
  const auto toMs = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + t.tv_usec / 1000.0; };
  sample.cpuMs = toMs(usage.ru_utime) + toMs(usage.ru_stime);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    sample.ok = true;
  } else if (WIFEXITED(status)) {
    std::fprintf(stderr, "bench_run: %s exited with status %d\n", argv[0], WEXITSTATUS(status));
  } else {
    std::fprintf(stderr, "bench_run: %s was killed by signal %d\n", argv[0], WTERMSIG(status));
  }
  return sample;
}

// The median of `values`, which it sorts.
double Median(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_run [--runs N] [--cwd DIR] -- COMMAND [--and COMMAND]...\n"
               "       COMMAND: [--cwd DIR] [--stdin FILE] [--fresh FILE]... PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string cwd;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--runs" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), runs);
      if (error != std::errc() || end != value.data() + value.size() || runs < 1) return Usage();
    } else if (arg == "--cwd" && i + 1 < argc) {
      cwd = argv[++i];
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();
  std::vector<Command> commands(1);
  commands.back().cwd = cwd;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    Command& command = commands.back();
    if (arg == "--and") {
      if (command.argv.empty()) return Usage();
      commands.emplace_back().cwd = cwd;
    } else if (command.argv.empty() && arg == "--cwd" && i + 1 < argc) {
      command.cwd = argv[++i];
    } else if (command.argv.empty() && arg == "--stdin" && i + 1 < argc) {
      command.input = argv[++i];
    } else if (command.argv.empty() && arg == "--fresh" && i + 1 < argc && argv[i + 1][0] != '\0') {
      command.fresh.emplace_back(argv[++i]);
    } else {
      command.argv.push_back(argv[i]);
    }
  }
  for (Command& command : commands) {
    if (command.argv.empty()) return Usage();
    command.argv.push_back(nullptr);
  }

  for (Command& command : commands) {
    if (!RunOnce(command).ok) return 1;  // warms the page cache
  }
  std::vector<std::vector<double>> times(commands.size());
  std::vector<std::vector<double>> cpuTimes(commands.size());
  std::vector<long> peaks(commands.size(), 0);
  for (int run = 0; run < runs; ++run) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      const Sample sample = RunOnce(commands[c]);
      if (!sample.ok) return 1;
      times[c].push_back(sample.ms);
      cpuTimes[c].push_back(sample.cpuMs);
      peaks[c] = std::max(peaks[c], sample.maxRssKib);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    std::vector<double>& t = times[c];
    std::sort(t.begin(), t.end());
    std::printf("%.2f %.2f %.2f %ld %.2f\n", Median(t), t.front(), t.back(), peaks[c], Median(cpuTimes[c]));
  }
  return 0;
}
