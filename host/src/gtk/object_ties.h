#pragma once

#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
#include <utility>

namespace rirozu::gtk {

// The shell's one lifetime rule. State that a handler needs is tied to the object that owns it (tieToObject), and
// the handler is connected through a SignalConnection kept in that state, so neither can outlive the other. A
// handler that needs no state is connected plainly, with a comment that says so. Every owned GLib handle sits in
// an owner: GlibPtr (core/glib_ptr.h), BusSubscription or NameWatch.

// A signal handler that is disconnected when this goes; nothing happens when its object went first.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data,
                   GConnectFlags flags = GConnectFlags{})
      : instance_(G_OBJECT(instance)), id_(g_signal_connect_data(instance, signal, callback, data, nullptr, flags)) {
    g_object_add_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
  }
  ~SignalConnection() { disconnect(); }

  SignalConnection(SignalConnection&& other) noexcept { take(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      take(other);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

  void disconnect() {
    if (!instance_) return;
    g_object_remove_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
    g_signal_handler_disconnect(instance_, id_);
    instance_ = nullptr;
  }

 private:
  void take(SignalConnection& other) {
    if (!other.instance_) return;
    instance_ = other.instance_;
    id_ = other.id_;
    g_object_remove_weak_pointer(instance_, reinterpret_cast<gpointer*>(&other.instance_));
    g_object_add_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
    other.instance_ = nullptr;
  }

  GObject* instance_ = nullptr;
  gulong id_ = 0;
};

// A subscription to a D-Bus signal, unsubscribed when this goes. Holds the connection while it lasts.
class BusSubscription {
 public:
  BusSubscription() = default;
  BusSubscription(GDBusConnection* bus, guint id) : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), id_(id) {}
  ~BusSubscription() { reset(); }

  BusSubscription(BusSubscription&& other) noexcept { *this = std::move(other); }
  BusSubscription& operator=(BusSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      bus_ = std::exchange(other.bus_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  BusSubscription(const BusSubscription&) = delete;
  BusSubscription& operator=(const BusSubscription&) = delete;

  void reset() {
    if (!bus_) return;
    g_dbus_connection_signal_unsubscribe(bus_, id_);
    g_object_unref(std::exchange(bus_, nullptr));
    id_ = 0;
  }

 private:
  GDBusConnection* bus_ = nullptr;
  guint id_ = 0;
};

// A watch on a bus name (g_bus_watch_name…), ended when this goes.
class NameWatch {
 public:
  NameWatch() = default;
  explicit NameWatch(guint id) : id_(id) {}
  ~NameWatch() { reset(); }

  NameWatch(NameWatch&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  NameWatch& operator=(NameWatch&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  NameWatch(const NameWatch&) = delete;
  NameWatch& operator=(const NameWatch&) = delete;

  void reset() {
    if (id_) g_bus_unwatch_name(std::exchange(id_, 0));
  }

 private:
  guint id_ = 0;
};

// Hands `state` to `object` under `key`: deleted when the object is finalized, or when other state takes the key.
// Its signal connections to other objects go with it. Returns the state.
template <class T>
T& tieToObject(gpointer object, const char* key, std::unique_ptr<T> state) {
  T* kept = state.release();
  g_object_set_data_full(G_OBJECT(object), key, kept, [](gpointer data) { delete static_cast<T*>(data); });
  return *kept;
}

// Deletes the state tied to `object` under `key`, if any.
inline void untie(gpointer object, const char* key) { g_object_set_data(G_OBJECT(object), key, nullptr); }

// The state tied to `object` under `key`, or null.
template <class T>
T* tiedState(gpointer object, const char* key) {
  return static_cast<T*>(g_object_get_data(G_OBJECT(object), key));
}

}  // namespace rirozu::gtk
