// Loaded with LD_PRELOAD into the window's processes by a test: the web
// view's feature named by VIRELKA_HIDDEN_FEATURE is listed under another
// identifier, so the program sees an engine that lacks that feature. It
// links nothing of the web view's, as it is loaded into every process.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

struct _WebKitFeature;
using WebKitFeature = _WebKitFeature;

extern "C" const char* webkit_feature_get_identifier(WebKitFeature* feature) {
  using Real = const char* (*)(WebKitFeature*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "webkit_feature_get_identifier"));
  const char* id = real(feature);
  const char* hidden = std::getenv("VIRELKA_HIDDEN_FEATURE");
  if (id && hidden && std::strcmp(id, hidden) == 0) return "VirelkaHiddenFeature";
  return id;
}
