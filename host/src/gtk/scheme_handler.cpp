/*
 * Serves requests for the asset scheme with a content policy chosen by the caller. Registration
 * bundles the config and policy into a small heap object that WebKit passes to the callback on
 * each request and deletes through the destroy callback. The callback turns the answer of
 * answerAssetRequest into a stream and a response, and finishes the request before it returns.
 */
#include "gtk/scheme_handler.h"

#include <libsoup/soup.h>

#include <string>

#include "core/asset_request.h"
#include "gtk/gobject_ptr.h"

namespace rirozu::gtk {

namespace {

// Borrows both pointers: deleting this struct frees neither target, so the config and the policy
// must stay alive for as long as the scheme can be requested.
struct SchemeContext {
    const HostConfig* config;
    const ContentPolicy* policy;
};

void answerRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto* context = static_cast<const SchemeContext*>(data);
    AssetResponse answer = answerAssetRequest(*context->config->assets, *context->policy,
                                              context->config->assetOrigin, webkit_uri_scheme_request_get_uri(request));

    // The bytes move into GBytes; nothing decompressed outlives the response.
    auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                               body);
    const gsize length = g_bytes_get_size(bytes);
    // The stream takes its own reference to the bytes, so the unref below gives up only this
    // function's. The vector is deleted once the stream lets go, after WebKit has read the body.
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          answer.status == 200 ? "OK" : "Internal Server Error");
    webkit_uri_scheme_response_set_content_type(response.get(), answer.contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const HostConfig& config, const ContentPolicy& policy) {
    auto* data = new SchemeContext{&config, &policy};
    webkit_web_context_register_uri_scheme(context, std::string(kAssetScheme).c_str(), answerRequest, data,
                                           [](gpointer p) { delete static_cast<SchemeContext*>(p); });
}

}  // namespace rirozu::gtk
