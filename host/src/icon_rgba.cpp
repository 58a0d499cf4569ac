// Writes the default window icon's raw RGBA bytes to standard output, for
// host/icons/make-icons.sh.
#include <cstdio>

#include "icon.hpp"

int main() {
  return std::fwrite(virelka::kWindowIcon.data(), 1, virelka::kIconBytes, stdout) == virelka::kIconBytes ? 0 : 1;
}
