// Loaded with LD_PRELOAD into the window's processes by the large-values
// benchmark: each handler of a script message that is connected through
// g_signal_connect_data is wrapped with a clock, and each of its calls is
// written to the file named by LARGE_VALUES_TIMES as the wall-clock ms it
// ended at and the microseconds it took. Never part of the program.
#include <dlfcn.h>
#include <glib-object.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Handler = gboolean (*)(gpointer, gpointer, gpointer, gpointer);

struct Wrapped {
  Handler real;
  gpointer data;
  GClosureNotify destroy;
};

FILE* out = nullptr;

gboolean timed(gpointer manager, gpointer message, gpointer reply, gpointer data) {
  auto* w = static_cast<Wrapped*>(data);
  const gint64 start = g_get_monotonic_time();
  const gboolean handled = w->real(manager, message, reply, w->data);
  const gint64 spent = g_get_monotonic_time() - start;
  if (out) {
    std::fprintf(out, "%lld %lld\n", static_cast<long long>(g_get_real_time() / 1000), static_cast<long long>(spent));
    std::fflush(out);
  }
  return handled;
}

void release(gpointer data, GClosure* closure) {
  auto* w = static_cast<Wrapped*>(data);
  if (w->destroy) w->destroy(w->data, closure);
  delete w;
}

}  // namespace

extern "C" gulong g_signal_connect_data(gpointer instance, const gchar* signal, GCallback handler, gpointer data,
                                        GClosureNotify destroy, GConnectFlags flags) {
  using Real = gulong (*)(gpointer, const gchar*, GCallback, gpointer, GClosureNotify, GConnectFlags);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "g_signal_connect_data"));
  constexpr char kPrefix[] = "script-message-with-reply-received::";
  if (signal && std::strncmp(signal, kPrefix, sizeof kPrefix - 1) == 0 && !(flags & G_CONNECT_SWAPPED)) {
    if (!out && std::getenv("LARGE_VALUES_TIMES")) out = std::fopen(std::getenv("LARGE_VALUES_TIMES"), "a");
    auto* w = new Wrapped{reinterpret_cast<Handler>(handler), data, destroy};
    return real(instance, signal, G_CALLBACK(timed), w, release, flags);
  }
  return real(instance, signal, handler, data, destroy, flags);
}
