#include "orven/runtime.hpp"

#include <cxxabi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <typeinfo>

namespace orven {
namespace {

thread_local std::string thread_name = "main";

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

// The report of an exception that ended a thread's work: its type and, for
// a std::exception, its text. It asks for no memory but the demangled name,
// which it does without when memory has run out.
void report_uncaught(const char* what) {
  const std::type_info* type = abi::__cxa_current_exception_type();
  int status = 0;
  char* demangled = type ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr;
  const char* name = demangled ? demangled : type ? type->name() : "unknown";
  std::fflush(stdout);
  std::fprintf(stderr, "fatal error in thread '%s':\nuncaught exception of type %s%s%s\n", thread_name.c_str(), name,
               what ? ": " : "", what ? what : "");
  std::fflush(stderr);
  std::free(demangled);
}

void* thread_entry(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  thread_name = start->name;
  // The kernel keeps 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), thread_name.substr(0, 15).c_str());
  // Any exception that leaves the work is a fatal error of this thread: the
  // empty result tells the joining thread.
  try {
    start->body();
  } catch (const FatalError&) {
    // Already reported.
  } catch (abi::__forced_unwind&) {
    throw;  // the thread is being cancelled
  } catch (const std::exception& e) {
    report_uncaught(e.what());
  } catch (...) {
    report_uncaught(nullptr);
  }
  return nullptr;
}

}  // namespace

const std::string& current_thread_name() { return thread_name; }

void fatal(const std::string& message, SourceLocation where) {
  std::fflush(stdout);
  std::cerr << "fatal error in thread '" << thread_name << "' at " << where.file << ':' << where.line << ":\n"
            << message << '\n'
            << std::flush;
  throw FatalError(message);
}

int run_main(const std::function<void()>& work) {
  try {
    work();
    return 0;
  } catch (const FatalError&) {
    return kFatalExitCode;
  }
}

void write_error_line(const std::string& text) { std::cerr << text << '\n' << std::flush; }

void exit_now(int code) {
  std::cout.flush();
  std::fflush(stdout);
  _exit(code);
}

std::string OsError::debug_text() const {
  const char* kind = strerrorname_np(code);
  return "{ code: " + std::to_string(code) + ", kind: " + (kind ? kind : "unknown") + ", message: \"" +
         std::strerror(code) + "\" }";
}

namespace detail {

std::variant<pthread_t, OsError> start_thread(const ThreadSettings& settings, std::function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr)) return OsError{rc};
  std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> attr_guard(&attr, &pthread_attr_destroy);
  if (int rc = pthread_attr_setstacksize(&attr, settings.stack_size)) return OsError{rc};

  auto start = std::make_unique<ThreadStart>(ThreadStart{settings.name, std::move(body)});
  pthread_t thread;
  if (int rc = pthread_create(&thread, &attr, &thread_entry, start.get())) return OsError{rc};
  start.release();  // the thread owns it now
  return thread;
}

void join_thread(pthread_t thread) { pthread_join(thread, nullptr); }

}  // namespace detail
}  // namespace orven
