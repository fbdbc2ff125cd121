/*
 * Runs D-Bus method calls and turns GLib's reply-or-error pair into a DBusReply. An asynchronous
 * call carries its callbacks in a heap-allocated Pending, which start hands to GLib and finish
 * takes back. finish drops a cancelled call, otherwise it settles the question first and then
 * passes on the answer. DBusQuestion builds on this by holding one cancellable for the call in
 * flight.
 */
#include "platform/linux/dbus/dbus_call.h"

#include <memory>
#include <utility>

namespace hoonk::linux {

std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

bool is_cancelled(const GError* error) {
  return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

bool names_dbus_error(const std::string& why, const std::string& name) {
  // The closing colon makes the name match whole: "org.x.Fail" does not match a text that begins
  // "GDBus.Error:org.x.Failed:".
  return why.starts_with("GDBus.Error:" + name + ":");
}

namespace {

struct Pending {
  DBusDone done;
  // Called first when the answer is not a cancellation: lets a DBusQuestion forget its call.
  std::function<void()> settled;
};

void finish(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back what start released, so Pending is freed on every way out, the cancelled one
  // included.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A cancelled call belongs to an owner that is gone or to an answer that no longer matters.
  if (!reply && is_cancelled(error)) return g_error_free(error);
  // Before done, so that a question asked again from done keeps its new cancellable instead of
  // having it reset here. Nothing of the question is touched after done.
  if (pending->settled) pending->settled();
  if (!reply) return pending->done(make_error(take_message(error)));
  pending->done(GVariantPtr(reply));
}

void start(GDBusConnection* bus, const DBusMethod& method, GVariant* parameters, GCancellable* cancellable,
           std::unique_ptr<Pending> pending, const DBusCallOptions& options) {
  // GLib wants null rather than an empty string where there is no destination name. The timeout
  // goes over in milliseconds, 5000 unless the options say otherwise.
  g_dbus_connection_call(bus, method.bus_name.empty() ? nullptr : method.bus_name.c_str(),
                         method.object_path.c_str(), method.interface.c_str(), method.method.c_str(),
                         parameters, options.reply_type, options.flags,
                         static_cast<int>(options.timeout.count()), cancellable, &finish, pending.release());
}

}  // namespace

void call_dbus(GDBusConnection* bus, const DBusMethod& method, GVariant* parameters, GCancellable* cancellable,
               DBusDone done, DBusCallOptions options) {
  start(bus, method, parameters, cancellable, std::make_unique<Pending>(Pending{std::move(done), {}}), options);
}

DBusReply call_dbus_sync(GDBusConnection* bus, const DBusMethod& method, GVariant* parameters,
                         DBusCallOptions options) {
  GError* error = nullptr;
  // Blocks the calling thread until the reply, an error or the time limit; with no cancellable,
  // nothing else cuts the wait short.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, method.bus_name.empty() ? nullptr : method.bus_name.c_str(), method.object_path.c_str(),
      method.interface.c_str(), method.method.c_str(), parameters, options.reply_type, options.flags,
      static_cast<int>(options.timeout.count()), nullptr, &error);
  if (!reply) return make_error(take_message(error));
  return GVariantPtr(reply);
}

void DBusQuestion::ask(GDBusConnection* bus, const DBusMethod& method, GVariant* parameters, DBusDone done,
                       DBusCallOptions options) {
  // The older call must be cancelled while m_cancellable is still its own; replacing it first
  // would leave that call able to answer and to settle the newer one.
  cancel();
  m_cancellable.reset(g_cancellable_new());
  GCancellable* mine = m_cancellable.get();
  // Only reached when this very call was not cancelled, so the question is still alive and still this one.
  auto settled = [this] { m_cancellable.reset(); };
  start(bus, method, parameters, mine, std::make_unique<Pending>(Pending{std::move(done), settled}), options);
}

void DBusQuestion::cancel() {
  if (!m_cancellable) return;
  g_cancellable_cancel(m_cancellable.get());
  // Dropping our reference at once makes pending() false right away, though the cancelled call
  // reaches finish only later; GLib holds its own reference until then.
  m_cancellable.reset();
}

}  // namespace hoonk::linux
