/*
 * Answers page requests for the asset scheme from the host's asset table. Registration hands
 * WebKit a pointer to the config, which comes back as the callback's data on each request. The
 * callback has answerAssetRequest choose status, type, headers and body, wraps them in a WebKit
 * response and finishes the request before it returns.
 */
#include "gtk/page/scheme_handler.h"

#include <libsoup/soup.h>

#include <string>

#include "core/assets/asset_request.h"
#include "core/glib_ptr.h"
#include "gtk/page/page_origin.h"
#include "gtk/testing/test_automation.h"

namespace rirozu::gtk {

namespace {

void answerRequest(WebKitURISchemeRequest* request, gpointer data) {
  markPhaseOnce("first-asset-request");
  const HostConfig& config = *static_cast<const HostConfig*>(data);
  AssetResponse answer = answerAssetRequest(*config.assets, config.activePolicy(kDevelopmentBuild), config.assetOrigin,
                                            webkit_uri_scheme_request_get_uri(request));

  // The bytes move into GBytes; nothing decompressed outlives the response.
  auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
  // GBytes points into the vector's buffer without copying it, and the lambda deletes the vector
  // with the last reference. The stream holds a reference of its own, so the body outlives this
  // function for as long as WebKit still reads it.
  const GlibPtr<GBytes, &g_bytes_unref> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body));
  const gsize length = g_bytes_get_size(bytes.get());
  const GlibPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));

  const GlibPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        answer.status == 200 ? "OK" : "Internal Server Error");
  webkit_uri_scheme_response_set_content_type(response.get(), answer.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const HostConfig& config) {
  // The const_cast only satisfies the gpointer parameter, since answerRequest reads the config as
  // const. There is no destroy callback because the caller keeps ownership.
  webkit_web_context_register_uri_scheme(context, std::string(kAssetScheme).c_str(), answerRequest,
                                         const_cast<HostConfig*>(&config), nullptr);
}

}  // namespace rirozu::gtk
