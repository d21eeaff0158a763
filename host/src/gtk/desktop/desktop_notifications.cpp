/*
 * Sends a project's notification through the GApplication and leads a click on it back to the
 * owner's callback. show() records the project in two sets: shown_, what may still be on screen,
 * which a click or withdrawAll() shrinks, and notified_, which only grows and decides which ids
 * onActivate() accepts. Once follow() has been called, the window becoming active ends in
 * withdrawAll(), as does destruction.
 */
#include "gtk/desktop/desktop_notifications.h"

#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

constexpr const char* kShowProjectAction = "show-project";
// The page's project ids are at most this many characters (of up to four bytes each); anything longer is refused
// before it is looked at.
constexpr std::size_t kMaxProjectBytes = 4 * kMaxNotificationChars;

std::string notificationId(const std::string& project) { return "project-" + project; }

}  // namespace

DesktopNotifications::DesktopNotifications(GApplication* app, Activated activated)
    : app_(app), activated_(std::move(activated)), server_(g_application_get_dbus_connection(app)) {
  const GActionEntry entries[] = {{kShowProjectAction, onActivate, "s", nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(app_), entries, G_N_ELEMENTS(entries), this);
}

DesktopNotifications::~DesktopNotifications() {
  withdrawAll();
  // The action carries this object as its data, so it must not outlive it in the application's
  // action map.
  g_action_map_remove_action(G_ACTION_MAP(app_), kShowProjectAction);
}

bool DesktopNotifications::show(GtkWindow* window, const NotifyCommand& command) {
  // On false neither set changes, so a refused notification does not make its project one that
  // onActivate() accepts.
  if (!window || gtk_window_is_active(window)) return false;
  const GlibPtr<GNotification> notification(g_notification_new(command.title.c_str()));
  if (!command.body.empty()) g_notification_set_body(notification.get(), server_.bodyFor(command.body).c_str());
  // The application's icon by the name its desktop entry gives it (installed in the hicolor theme).
  const GlibPtr<GIcon> icon(g_themed_icon_new(g_application_get_application_id(app_)));
  g_notification_set_icon(notification.get(), icon.get());
  // The "app." prefix addresses the application's own action map, and the target has the "s" type
  // declared for the action in the constructor.
  g_notification_set_default_action_and_target(notification.get(), (std::string("app.") + kShowProjectAction).c_str(),
                                               "s", command.project.c_str());
  // The same id replaces the project's earlier notification.
  g_application_send_notification(app_, notificationId(command.project).c_str(), notification.get());
  shown_.insert(command.project);
  notified_.insert(command.project);
  return true;
}

void DesktopNotifications::follow(GtkWindow* window) {
  activeChanged_ = SignalConnection(window, "notify::is-active", G_CALLBACK(onActiveChanged), this);
}

void DesktopNotifications::onActivate(GSimpleAction*, GVariant* project, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  gsize length = 0;
  const char* text = g_variant_get_string(project, &length);
  if (length > kMaxProjectBytes) return;
  const std::string id(text, length);
  if (!self->notified_.contains(id)) return;
  // withdrawAll() has nothing left to take back for this project; it stays in notified_, so a
  // repeated activation still runs the callback.
  self->shown_.erase(id);
  self->activated_(id);
}

void DesktopNotifications::onActiveChanged(GtkWindow* window, GParamSpec*, gpointer self) {
  // The property also changes when the window stops being active, and that must leave the
  // notifications alone.
  if (gtk_window_is_active(window)) static_cast<DesktopNotifications*>(self)->withdrawAll();
}

void DesktopNotifications::withdrawAll() {
  for (const std::string& project : shown_) g_application_withdraw_notification(app_, notificationId(project).c_str());
  shown_.clear();
}

}  // namespace rirozu::gtk
