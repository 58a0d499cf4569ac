// Loaded with LD_PRELOAD into the window's processes by a test: the bridge
// key that the host writes into the script it adds to the page is written to
// the file VIRELKA_KEY_FILE names, so that a test can send messages the host
// takes for the page's own and see what it makes of their other fields. It
// links nothing of the web view's, as it is loaded into every process.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct _WebKitUserScript;
using WebKitUserScript = _WebKitUserScript;

extern "C" WebKitUserScript* webkit_user_script_new(const char* source, int frames, int time, const char* const* allow,
                                                    const char* const* block) {
  using Real = WebKitUserScript* (*)(const char*, int, int, const char* const*, const char* const*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "webkit_user_script_new"));
  constexpr char kMark[] = "var key = '";
  const char* file = std::getenv("VIRELKA_KEY_FILE");
  const char* at = source && file ? std::strstr(source, kMark) : nullptr;
  if (at) {
    at += sizeof kMark - 1;
    const char* end = std::strchr(at, '\'');
    if (FILE* out = end ? std::fopen(file, "w") : nullptr) {
      std::fwrite(at, 1, end - at, out);
      std::fclose(out);
    }
  }
  return real(source, frames, time, allow, block);
}
