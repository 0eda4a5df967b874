#include "platform/linux/file_range_stream.hpp"

#include <unistd.h>

#include <cerrno>

namespace {

struct TalvoRangeStream {
  GInputStream parent;
  int fd;
  guint64 offset;
  guint64 remaining;
};

struct TalvoRangeStreamClass {
  GInputStreamClass parent_class;
};

GObjectClass* parent_class = nullptr;

GType range_stream_type();

TalvoRangeStream* range_stream(GInputStream* stream) {
  return reinterpret_cast<TalvoRangeStream*>(g_type_check_instance_cast(reinterpret_cast<GTypeInstance*>(stream), range_stream_type()));
}

void close_descriptor(TalvoRangeStream* self) {
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
}

// Runs on GIO's worker threads for asynchronous reads; GInputStream allows one operation at a time.
gssize range_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  TalvoRangeStream* self = range_stream(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  if (self->remaining == 0 || count == 0) return 0;
  if (count > self->remaining) count = static_cast<gsize>(self->remaining);
  ssize_t n;
  do {
    n = ::pread(self->fd, buffer, count, static_cast<off_t>(self->offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int code = errno;
    g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
    return -1;
  }
  if (n == 0) {
    self->remaining = 0;
    return 0;
  }
  self->offset += static_cast<guint64>(n);
  self->remaining -= static_cast<guint64>(n);
  return n;
}

gboolean range_close(GInputStream* stream, GCancellable*, GError**) {
  close_descriptor(range_stream(stream));
  return TRUE;
}

void range_finalize(GObject* object) {
  close_descriptor(range_stream(reinterpret_cast<GInputStream*>(object)));
  parent_class->finalize(object);
}

void range_class_init(gpointer klass, gpointer) {
  parent_class = static_cast<GObjectClass*>(g_type_class_peek_parent(klass));
  auto* stream_class = static_cast<TalvoRangeStreamClass*>(klass);
  stream_class->parent_class.parent_class.finalize = range_finalize;
  stream_class->parent_class.read_fn = range_read;
  stream_class->parent_class.close_fn = range_close;
}

void range_instance_init(GTypeInstance* instance, gpointer) { reinterpret_cast<TalvoRangeStream*>(instance)->fd = -1; }

GType range_stream_type() {
  static const GType type = g_type_register_static_simple(
      G_TYPE_INPUT_STREAM, "TalvoRangeStream", sizeof(TalvoRangeStreamClass), range_class_init,
      sizeof(TalvoRangeStream), range_instance_init, static_cast<GTypeFlags>(0));
  return type;
}

}  // namespace

namespace talvo::platform {

GInputStream* file_range_stream_new(UniqueFd fd, std::uint64_t offset, std::uint64_t length) {
  auto* stream = static_cast<TalvoRangeStream*>(g_object_new(range_stream_type(), nullptr));
  stream->fd = fd.release();
  stream->offset = offset;
  stream->remaining = length;
  return &stream->parent;
}

}  // namespace talvo::platform
