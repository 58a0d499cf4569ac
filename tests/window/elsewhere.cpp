// Loaded with LD_PRELOAD into the window's processes by a test: while the
// address a web view shows ends in "#elsewhere", the view's address reads as
// one of another origin, so the host takes the page for another's until the
// page moves its address back. It links nothing of the web view's, as it is
// loaded into every process.
#include <dlfcn.h>

#include <cstring>

struct _WebKitWebView;
using WebKitWebView = _WebKitWebView;

extern "C" const char* webkit_web_view_get_uri(WebKitWebView* view) {
  using Real = const char* (*)(WebKitWebView*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "webkit_web_view_get_uri"));
  const char* uri = real(view);
  constexpr char kMark[] = "#elsewhere";
  const std::size_t size = uri ? std::strlen(uri) : 0;
  if (size >= sizeof kMark - 1 && std::strcmp(uri + size - (sizeof kMark - 1), kMark) == 0) {
    return "orven://elsewhere/index.html";
  }
  return uri;
}
