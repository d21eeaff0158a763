#include "gtk/page/downloads.h"

namespace rirozu::gtk {

namespace {

// Answering the destination question without setting one keeps WebKit from choosing a file of its own, should
// the question already be on its way when the download is cancelled.
gboolean onDecideDestination(WebKitDownload*, gchar*, gpointer) { return TRUE; }

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Stateless, like the question it answers.
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
  webkit_download_cancel(download);
}

}  // namespace

void refuseDownloads(WebKitWebContext* context) {
  // Stateless: each download is cancelled from its own arguments.
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

}  // namespace rirozu::gtk
