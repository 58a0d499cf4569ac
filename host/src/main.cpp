// Virelka's native host: one window whose web view shows the embedded
// laboratory page.
#include "orven/runtime.hpp"
#include "startup.hpp"

int main() {
  return orven::run_main([] { virelka::start(); });
}
