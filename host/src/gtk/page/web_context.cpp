#include "gtk/page/web_context.h"

#include <string>

#include "gtk/testing/test_automation.h"

namespace rirozu::gtk {

GlibPtr<WebKitWebContext> makePersistentSandboxedContext(std::string_view identifier) {
  const std::string name(identifier);
  const GlibText data(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  const GlibText cache(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
  const GlibPtr<WebKitWebsiteDataManager> manager(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.get(),
                                               "base-cache-directory", cache.get(), nullptr)));
  GlibPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager.get()));
  // WebKit2GTK 4.1 runs its web process unconfined unless asked; it must be asked before the first view.
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  // One page from our own scheme and no navigation: the memory and back-forward caches of a browser only hold
  // what will never be asked for again.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  loadTestWebExtensions(context.get());
  return context;
}

}  // namespace rirozu::gtk
