// The host's start-up routine.
#pragma once

#include <cstddef>
#include <functional>
#include <variant>

#include "orven/app.hpp"
#include "orven/runtime.hpp"

namespace virelka {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// The steps that start-up takes from elsewhere; tests replace them.
struct StartupSteps {
  std::function<orven::SpawnResult<orven::Context>(const orven::ThreadSettings&, std::function<orven::Context()>)>
      spawn_context_thread = &orven::spawn<orven::Context>;
  std::function<orven::Context(orven::AssetTable)> build_context;
  std::function<std::variant<orven::App, orven::Error>(orven::Builder, orven::Context)> build_app =
      [](orven::Builder builder, orven::Context context) { return std::move(builder).build(std::move(context)); };

  StartupSteps();
};

// Builds the application around the compiled-in configuration and the
// embedded page and runs it; never returns. A failure before the event loop
// is a fatal error (or, when the context thread fails, ends the process at
// once) with exit code 101.
[[noreturn]] void start(const StartupSteps& steps = StartupSteps());

}  // namespace virelka
