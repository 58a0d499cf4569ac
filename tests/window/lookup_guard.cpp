// Loaded with LD_PRELOAD into the window's processes by a test: every name
// looked up through getaddrinfo is written, with the program that asked, as
// one line to the file named by VIRELKA_LOOKUPS. Names under .invalid are
// answered "no such name" at once, so that a lookup the window should never
// have made does not reach the resolver; numeric addresses are not lookups.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <netdb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool numeric(const char* node) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, node, address) == 1 || inet_pton(AF_INET6, node, address) == 1;
}

bool under_invalid(const char* node) {
  const std::size_t n = std::strlen(node);
  return n >= 8 && std::strcmp(node + n - 8, ".invalid") == 0;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node && !numeric(node)) {
    if (const char* path = std::getenv("VIRELKA_LOOKUPS")) {
      if (FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%s\t%s\n", program_invocation_short_name, node);
        std::fclose(out);
      }
    }
    if (under_invalid(node)) return EAI_NONAME;
  }
  return real(node, service, hints, result);
}
