#pragma once
// Whole-program tests: a fresh job directory per test, filled with example or hand-written
// input files, in which the real program (VEMTOR_EXE) is run.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace jobs {

namespace fs = std::filesystem;

struct ProcessResult {
  int exitCode = -1;  // -1 when the program did not exit normally (signal, time-out)
  int signal = 0;     // the signal that ended it, when it did not exit
  std::string out;    // standard output
  std::string err;    // standard error
};

// How a run is started and watched, beyond its arguments.
struct RunOptions {
  unsigned timeoutSeconds = 120;  // the program is killed after this
  // Called in the child process just before the program starts (resource limits).
  std::function<void()> inChild;
  // When set, this signal is sent once `startedWhenGone` has left the job directory (the
  // program has started its work), or after 10 s.
  int sendSignal = 0;
  std::string startedWhenGone = "Settings.txt";
};

class JobDir {
 public:
  JobDir() {
    std::string tmpl = (fs::temp_directory_path() / "vemtor-job-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    fs::create_directory(root_ / "job");
  }
  ~JobDir() {
    std::error_code ec;
    if (!std::getenv("VEMTOR_KEEP_JOB_DIRS")) fs::remove_all(root_, ec);
  }
  JobDir(const JobDir&) = delete;
  JobDir& operator=(const JobDir&) = delete;

  // The job directory (the program's current directory).
  fs::path path() const { return root_ / "job"; }

  // Copies every file of examples/<name> into the job directory.
  void copyExample(const std::string& name) const {
    for (const auto& e : fs::directory_iterator(fs::path(VEMTOR_EXAMPLES) / name))
      if (e.is_regular_file()) fs::copy_file(e.path(), path() / e.path().filename());
  }
  // Writes `content` byte for byte, replacing the file.
  void write(const std::string& name, const std::string& content) const {
    writeFile(path() / name, content);
  }
  void remove(const std::string& name) const { fs::remove(path() / name); }
  bool exists(const std::string& name) const { return fs::exists(path() / name); }
  std::string read(const std::string& name) const { return readFile(path() / name); }
  // ReturnMsg.txt's content, or "" when the program did not write it.
  std::string returnMsg() const { return exists("ReturnMsg.txt") ? read("ReturnMsg.txt") : ""; }
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(path())) out.insert(e.path().filename().string());
    return out;
  }

  // Runs the program in the job directory with `args` after the program name; the program
  // is killed after `timeoutSeconds`.
  ProcessResult run(const std::vector<std::string>& args, unsigned timeoutSeconds = 120) const {
    RunOptions o;
    o.timeoutSeconds = timeoutSeconds;
    return run(args, o);
  }
  ProcessResult run(const std::vector<std::string>& args, const RunOptions& options) const {
    const fs::path outFile = root_ / "stdout.txt";
    const fs::path errFile = root_ / "stderr.txt";
    std::vector<std::string> argv0{VEMTOR_EXE};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv0) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || chdir(path().c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (options.inChild) options.inChild();
      alarm(options.timeoutSeconds);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    bool reaped = false;
    if (options.sendSignal) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!reaped && exists(options.startedWhenGone) &&
             std::chrono::steady_clock::now() < until) {
        reaped = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (!reaped) kill(pid, options.sendSignal);
    }
    while (!reaped && waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) throw std::runtime_error("waitpid failed");
    ProcessResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    return r;
  }

  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeFile(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
  }

 private:
  fs::path root_;
};

}  // namespace jobs
