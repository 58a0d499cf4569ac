// Each way start-up can fail ends the process with exit code 101 and its
// own message; these run the start-up routine (or the host itself) in a
// child process.
#include "startup.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <regex>
#include <string>

#include "child.hpp"
#include "context.hpp"
#include "embedded_assets.hpp"

namespace {

// Something start-up's caller holds; it says so when it is released.
struct Held {
  ~Held() { std::cerr << "released by unwinding\n"; }
};

int start_in_child(const virelka::StartupSteps& steps) {
  return orven::run_main([&] {
    Held held;
    virelka::start(steps);
  });
}

const std::string kMainReport = "fatal error in thread 'main' at host/src/startup\\.cpp:[0-9]+:\n";

TEST(Startup, ContextThreadThatCannotStart) {
  virelka::StartupSteps steps;
  steps.spawn_context_thread = [](const orven::ThreadSettings& settings, std::function<orven::Context()> work) {
    std::printf("thread '%s', stack %zu\n", settings.name.c_str(), settings.stack_size);
    // A stack the system cannot reserve makes the real thread start fail.
    orven::ThreadSettings impossible = settings;
    impossible.stack_size = std::size_t{1} << 47;
    return orven::spawn<orven::Context>(impossible, std::move(work));
  };
  const ChildResult r = run_in_child([&] { return start_in_child(steps); });

  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "thread 'orven:generated-context-assembly', stack 8388608\n");
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(kMainReport +
                        "unable to create thread with 8MiB stack: \\{ code: 11, kind: EAGAIN, message: \"Resource "
                        "temporarily unavailable\" \\}\n"
                        "released by unwinding\n")))
      << r.err;
}

TEST(Startup, ContextBuilderThatFailsFatally) {
  virelka::StartupSteps steps;
  steps.build_context = [](orven::AssetTable) -> orven::Context {
    orven::fatal("the context could not be assembled", {"host/src/context.cpp", 12});
  };
  steps.build_app = [](orven::Builder, orven::Context) -> std::variant<orven::App, orven::Error> {
    std::cerr << "application built\n";
    std::abort();
  };
  const ChildResult r = run_in_child([&] {
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 12);
    std::printf("written before start-up\n");  // still in the buffer
    return start_in_child(steps);
  });

  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err,
            "fatal error in thread 'orven:generated-context-assembly' at host/src/context.cpp:12:\n"
            "the context could not be assembled\n"
            "generated Orven context failed fatally during creation\n");  // nothing was released
  EXPECT_EQ(r.out, "written before start-up\n");
}

// Whatever the context builder throws ends the same way as its fatal error:
// the report naming the context thread, the one line, and exit code 101.
struct NotAnException {};

TEST(Startup, ContextBuilderThatThrows) {
  const struct {
    std::function<void()> raise;
    const char* report;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "uncaught exception of type std::bad_alloc: std::bad_alloc"},
      {[] { throw std::runtime_error("no icon"); }, "uncaught exception of type std::runtime_error: no icon"},
      {[] { throw 42; }, "uncaught exception of type int"},
      {[] { throw NotAnException{}; }, "uncaught exception of type (anonymous namespace)::NotAnException"},
  };
  for (const auto& c : cases) {
    virelka::StartupSteps steps;
    steps.build_context = [&c](orven::AssetTable) -> orven::Context {
      c.raise();
      return {};
    };
    steps.build_app = [](orven::Builder, orven::Context) -> std::variant<orven::App, orven::Error> {
      std::cerr << "application built\n";
      std::abort();
    };
    const ChildResult r = run_in_child([&] { return start_in_child(steps); });

    EXPECT_EQ(r.exit_code, 101) << c.report;
    EXPECT_EQ(r.err, "fatal error in thread 'orven:generated-context-assembly':\n" + std::string(c.report) +
                         "\ngenerated Orven context failed fatally during creation\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(Startup, ApplicationBuildThatFails) {
  virelka::StartupSteps steps;
  steps.build_app = [](orven::Builder, orven::Context) -> std::variant<orven::App, orven::Error> {
    return orven::Error{"WebView", "no web view runtime"};
  };
  const ChildResult r = run_in_child([&] { return start_in_child(steps); });

  EXPECT_EQ(r.exit_code, 101);
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(kMainReport +
                        "Greska pri pokretanju Orvenskog sistema: Error \\{ kind: WebView, message: \"no web view "
                        "runtime\" \\}\n"
                        "released by unwinding\n")))
      << r.err;
}

// The host itself, with no display to open a window on.
TEST(Startup, HostWithoutADisplay) {
  const std::string home = testing::TempDir() + "virelka-no-display";
  const ChildResult r = run_program(VIRELKA_EXE, {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                                  "XDG_CACHE_HOME=" + home + "/cache", "PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(kMainReport +
                        "Greska pri pokretanju Orvenskog sistema: Error \\{ kind: NoDisplay, message: \"GTK could not "
                        "open a display\" \\}\n")))
      << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace

namespace {

// The layer serves pages under no policy, headers or freezing, always with
// the global interface and with no tray icon, GTK application identifier or
// private macOS interfaces; a context asking otherwise is refused before
// anything is shown.
TEST(Startup, SettingsTheLayerDoesNotProvideAreRefused) {
  const struct {
    std::function<void(orven::Config&)> change;
    const char* refused;
  } cases[] = {
      {[](orven::Config& c) { c.security.csp = "default-src 'self'"; }, "a content-security policy"},
      {[](orven::Config& c) {
         c.security.headers.push_back({"X-Frame-Options", "DENY"});
       },
       "extra response headers"},
      {[](orven::Config& c) { c.security.freeze_prototype = true; }, "freezing the object prototype"},
      {[](orven::Config& c) { c.security.local_file_protocol = true; }, "the local-file protocol"},
      {[](orven::Config& c) { c.app.global_interface = false; }, "pages without the global interface"},
      {[](orven::Config& c) { c.app.tray_icon = true; }, "a tray icon"},
      {[](orven::Config& c) { c.app.gtk_application_id = true; }, "a GTK application identifier"},
      {[](orven::Config& c) { c.app.macos_private_api = true; }, "the private macOS interfaces"},
  };
  for (const auto& c : cases) {
    orven::Context context = virelka::build_context(virelka::embedded_assets());
    c.change(context.config);
    auto built = orven::Builder::make_default().build(std::move(context));
    ASSERT_TRUE(std::holds_alternative<orven::Error>(built)) << c.refused;
    EXPECT_EQ(
        std::get<orven::Error>(built).debug_text(),
        "Error { kind: UnsupportedSetting, message: \"this layer does not provide " + std::string(c.refused) + "\" }");
  }
}

}  // namespace
