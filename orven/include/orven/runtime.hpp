// Process and thread runtime: fatal errors with their report, the process
// entry wrapper, named threads with a chosen stack size, and immediate exit.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace orven {

struct SourceLocation {
  const char* file;
  int line;
};

#define ORVEN_HERE (::orven::SourceLocation{__FILE__, __LINE__})

// Thrown by fatal() once the report is on standard error.
class FatalError : public std::exception {
 public:
  explicit FatalError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Writes the fatal-error report (thread name, source location, message) to
// standard error and unwinds the current thread.
[[noreturn]] void fatal(const std::string& message, SourceLocation where);

// The process entry wrapper: runs the main work on the thread named "main";
// a fatal error that unwinds out of it gives exit code 101.
int run_main(const std::function<void()>& work);

// Exit code of a process ended by a fatal error.
constexpr int kFatalExitCode = 101;

// The name this runtime gives the current thread ("main" for the first one).
const std::string& current_thread_name();

// Writes one line to standard error.
void write_error_line(const std::string& text);

// Flushes standard output and ends the process at once: no destructor and
// no exit handler runs.
[[noreturn]] void exit_now(int code);

// An operating-system error number.
struct OsError {
  int code;
  // "{ code: 11, kind: EAGAIN, message: "Resource temporarily unavailable" }"
  std::string debug_text() const;
};

struct ThreadSettings {
  std::string name;  // at most 32 characters
  std::size_t stack_size;
};

namespace detail {
std::variant<pthread_t, OsError> start_thread(const ThreadSettings& settings, std::function<void()> body);
void join_thread(pthread_t thread);
}  // namespace detail

template <class T>
class JoinHandle {
 public:
  JoinHandle(pthread_t thread, std::shared_ptr<std::optional<T>> result)
      : thread_(thread), result_(std::move(result)) {}

  // Waits for the thread: its work's value, or nothing when the work ended
  // with a fatal error.
  std::optional<T> join() {
    detail::join_thread(thread_);
    return std::move(*result_);
  }

 private:
  pthread_t thread_;
  std::shared_ptr<std::optional<T>> result_;
};

template <class T>
using SpawnResult = std::variant<JoinHandle<T>, OsError>;

// Starts a thread with the given name and stack size running the work. An
// exception that leaves the work, of whatever type, is reported as a fatal
// error of that thread, and its handle's join gives nothing.
template <class T>
SpawnResult<T> spawn(const ThreadSettings& settings, std::function<T()> work) {
  auto result = std::make_shared<std::optional<T>>();
  auto started = detail::start_thread(settings, [result, work = std::move(work)] { result->emplace(work()); });
  if (auto* error = std::get_if<OsError>(&started)) return *error;
  return JoinHandle<T>(std::get<pthread_t>(started), std::move(result));
}

}  // namespace orven
