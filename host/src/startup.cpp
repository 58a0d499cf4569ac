/*
 * Starts the host. It makes the default builder, builds the context on a named thread with an 8
 * MiB stack and waits for it, then builds the application on the calling thread and runs it. Each
 * outside step comes through StartupSteps.
 */
#include "startup.hpp"

#include <optional>
#include <string>

#include "context.hpp"
#include "embedded_assets.hpp"

namespace virelka {

StartupSteps::StartupSteps() : build_context(&virelka::build_context) {}

void start(const StartupSteps& steps) {
  orven::Builder builder = orven::Builder::make_default();
  const orven::ThreadSettings context_thread{std::string(orven::kContextThreadName), kContextStackSize};
  orven::AssetTable assets = embedded_assets();

  auto spawned = steps.spawn_context_thread(context_thread, [&steps, assets]() { return steps.build_context(assets); });
  if (const auto* error = std::get_if<orven::OsError>(&spawned)) {
    orven::fatal("unable to create thread with 8MiB stack: " + error->debug_text(), ORVEN_HERE);
  }

  std::optional<orven::Context> context = std::get<orven::JoinHandle<orven::Context>>(spawned).join();
  // The context thread has already reported its fatal error, so only the summary line is written
  // before exiting with 101, skipping destructors.
  if (!context) {
    orven::write_error_line(std::string(orven::kContextFailedLine));
    orven::exit_now(orven::kFatalExitCode);
  }

  auto app = steps.build_app(std::move(builder), std::move(*context));
  if (const auto* error = std::get_if<orven::Error>(&app)) {
    orven::fatal("Greska pri pokretanju Orvenskog sistema: " + error->debug_text(), ORVEN_HERE);
  }
  std::get<orven::App>(app).run();
}

}  // namespace virelka
