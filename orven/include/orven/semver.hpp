// Semantic versions: MAJOR.MINOR.PATCH[-pre.release][+build.metadata].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orven {

struct SemVer {
  // A default-constructed SemVer is 0.0.0, with empty pre-release and build lists.
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  // Static and returning an optional, so callers must check for a value before using it.
  static std::optional<SemVer> parse(std::string_view text);
  bool operator==(const SemVer& other) const;
};

}  // namespace orven
