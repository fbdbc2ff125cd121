// Owning pointers for GLib and GObject references, so every handle is released on every path.
#pragma once

#include <glib-object.h>

#include <memory>

namespace hoonk::linux {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace hoonk::linux
