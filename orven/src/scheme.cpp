// The application protocol: "orven://localhost/<path>" answers with the
// decompressed asset at "/<path>". Only that exact authority is served: no
// user information, no port, no other host.
#include <string>

#include "internal.hpp"

namespace orven {
namespace {

// The ending is compared case-sensitively, so "/index.HTML" falls back to
// application/octet-stream.
const char* mime_type(std::string_view path) {
  struct Type {
    std::string_view extension;
    const char* mime;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},        {".css", "text/css"},      {".js", "text/javascript"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
  };
  for (const Type& t : types) {
    if (path.size() >= t.extension.size() && path.substr(path.size() - t.extension.size()) == t.extension) {
      return t.mime;
    }
  }
  return "application/octet-stream";
}

// Every refused or unknown address ends the request with a not-found error that names the address.
void fail(WebKitURISchemeRequest* request, const std::string& uri) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset for %s", uri.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& state = *static_cast<const App::State*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);

  GUri* parsed = is_app_address(uri) ? g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr) : nullptr;
  const bool local = parsed && !g_uri_get_userinfo(parsed) && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0 &&
                     g_uri_get_port(parsed) == -1;
  const std::string path = parsed ? g_uri_get_path(parsed) : "";
  if (parsed) g_uri_unref(parsed);

  // The assets are looked up by the path with its leading slash, as in "/index.html".
  auto body = local ? state.context.assets->get(path) : std::nullopt;
  if (!body) return fail(request, uri);

  // The vector goes onto the heap so that GBytes can share its buffer without a copy. The free
  // function deletes it when the last reference drops.
  auto* bytes_owner = new std::vector<unsigned char>(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(
      bytes_owner->data(), bytes_owner->size(),
      [](gpointer owner) { delete static_cast<std::vector<unsigned char>*>(owner); }, bytes_owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), mime_type(path));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const App::State& state) {
  const std::string scheme(kAppScheme);
  // The state is passed with no destroy function, so it must outlive the context's use of the
  // scheme.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &serve, const_cast<App::State*>(&state), nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(web_context),
                                                        scheme.c_str());
}

}  // namespace orven
