// The asset store: the page's files, compiled into the program, served under
// the program's own scheme ("cogsmith://app/index.html").
#include "host/src/lib/desktop_host.h"
#include "host/src/lib/links.h"

#include <cstring>

namespace cogsmith {

namespace {

// Has no trailing slash because the request path already starts with one: "/index.html" becomes
// "/app/cogsmith/web/index.html".
constexpr const char* kResourceRoot = "/app/cogsmith/web";

// The page's own policy, plus the one thing WebAssembly needs.
constexpr const char* kContentPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; frame-src 'self'; connect-src 'self'";

// Picks the type by comparing the end of the path with each entry, with letter case counting, so
// "LOGO.PNG" gets the fallback type. The dot belongs to each entry, which keeps the order of the
// table irrelevant: "a.mjs" ends in "mjs" and so does not match ".js".
const char* contentType(const std::string& path) {
    struct Kind {
        const char* extension;
        const char* type;
    };
    static const Kind kinds[] = {
        {".html", "text/html"},      {".css", "text/css"},         {".js", "text/javascript"},
        {".mjs", "text/javascript"}, {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},       {".jpg", "image/jpeg"},        {".json", "application/json"},
        {".woff2", "font/woff2"},
    };
    for (const Kind& k : kinds) {
        const std::size_t n = std::strlen(k.extension);
        // The size test must come first: for a path shorter than the extension, `path.size() - n`
        // would wrap around to a huge position and `compare` would throw.
        if (path.size() >= n && path.compare(path.size() - n, n, k.extension) == 0) return k.type;
    }
    return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    // An address without a path shows the start page; the rewritten path also decides the content
    // type further down.
    if (path.empty() || path == "/") path = "/index.html";
    // Resource lookups never leave the store, but say so plainly for "..".
    GBytes* bytes = path.find("..") == std::string::npos
                        ? g_resources_lookup_data((kResourceRoot + path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                        : nullptr;
    // Null stands for both a path with ".." and a name the store lacks, so the page gets the same
    // "not found" for either. The error is still ours after the call and is freed here.
    if (!bytes) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s: not found", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_content_type(response, contentType(path));
    // The response takes over these headers, which is why they are missing from the releases at
    // the end.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", contentType(path));
    soup_message_headers_append(headers, "Content-Security-Policy", kContentPolicy);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only our own references are dropped here; WebKit holds what it needs until the body has been
    // read.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace

// Must run on the context before a page under the scheme is loaded. Marking the scheme as secure
// gives its pages the standing of https ones, and the CORS mark lets requests to it take part in
// cross-origin checks.
void registerAssetScheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kAssetScheme, serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

} // namespace cogsmith
