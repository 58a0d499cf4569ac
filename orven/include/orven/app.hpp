// Building and running an application on GTK 3 and WebKitGTK: one web view
// per configured window, the application's assets served under its own URL
// scheme, and the page-to-host bridge.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "orven/context.hpp"

namespace orven {

// Pages of the application's own assets live under this origin.
inline constexpr std::string_view kAppScheme = "orven";
inline constexpr std::string_view kAppOrigin = "orven://localhost";

struct Error {
  std::string kind;
  std::string message;
  std::string debug_text() const;  // Error { kind: NoDisplay, message: "..." }
};

using BridgeKey = std::array<unsigned char, 16>;

class App;

class Builder {
 public:
  // The default builder, with a fresh bridge key from the system's random
  // generator.
  static Builder make_default();

  const BridgeKey& bridge_key() const { return key_; }

  // Prepares the application on the calling thread, which then has to run
  // it. Shows no window.
  std::variant<App, Error> build(Context context) &&;

 private:
  explicit Builder(const BridgeKey& key) : key_(key) {}
  BridgeKey key_;
};

class App {
 public:
  struct State;
  explicit App(std::unique_ptr<State> state);
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  // Creates the windows marked for creation at start-up and runs the event
  // loop on the calling thread; ends the process when the last window closes.
  [[noreturn]] void run();

 private:
  std::unique_ptr<State> state_;
};

// The largest argument text a bridge message may carry.
inline constexpr std::size_t kMaxMessageArgs = 1 << 20;

// Whether an address is a page of the application's own origin: its scheme
// and host, in either case as in URLs, followed by nothing or by a path, a
// query or a fragment (no user information, no port, no other host).
bool is_app_address(std::string_view uri);

// The bridge's check on one message: it must come from a page of the
// application's origin and carry the bridge key (as 32 lower-case hex digits).
bool bridge_accepts(std::string_view view_uri, std::string_view message_key, const BridgeKey& key);

std::string to_hex(const BridgeKey& key);

}  // namespace orven
