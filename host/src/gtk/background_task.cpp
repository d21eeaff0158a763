#include "gtk/background_task.h"

#include <gio/gio.h>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

struct Job {
  std::function<void()> work;
  std::function<void()> done;
};

void runJob(GTask*, gpointer, gpointer data, GCancellable*) { static_cast<Job*>(data)->work(); }

void finishJob(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  job->done();
}

}  // namespace

void runOffMainThread(std::function<void()> work, std::function<void()> done) {
  // The task's callback runs on the thread-default context of this call: the main context.
  const GlibPtr<GTask> task(g_task_new(nullptr, nullptr, finishJob, nullptr));
  g_task_set_task_data(task.get(), new Job{std::move(work), std::move(done)},
                       [](gpointer data) { delete static_cast<Job*>(data); });
  g_task_run_in_thread(task.get(), runJob);
}

}  // namespace rirozu::gtk
