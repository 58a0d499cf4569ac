// Runs code or a program in a child process and collects how it ended.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

struct ChildResult {
  int exit_code = -1;  // -1: ended by a signal
  std::string out;
  std::string err;
};

namespace child_detail {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Forks; the child's standard output and error go to temporary files.
inline ChildResult run(const std::function<void()>& in_child) {
  const std::string tmp = std::filesystem::temp_directory_path().string();
  std::string out_path = tmp + "/child-out-XXXXXX";
  std::string err_path = tmp + "/child-err-XXXXXX";
  const int out_fd = mkstemp(out_path.data());
  const int err_fd = mkstemp(err_path.data());
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    in_child();
    std::fflush(nullptr);
    _exit(0);
  }
  close(out_fd);
  close(err_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  ChildResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

}  // namespace child_detail

// Runs the body in a child process; its return value is the exit code.
inline ChildResult run_in_child(const std::function<int()>& body) {
  return child_detail::run([&] {
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  });
}

// Runs a program with exactly the given environment.
inline ChildResult run_program(const std::string& path, const std::vector<std::string>& env) {
  return child_detail::run([&] {
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execve(path.c_str(), argv, envp.data());
    _exit(127);
  });
}
