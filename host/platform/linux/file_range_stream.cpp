/*
 * Gives the Linux backend two ways to answer with a span of a file. A GInputStream subclass preads
 * on demand from a running offset, and closes its descriptor on close or finalize, whichever comes
 * first. A one-shot read instead fills one buffer on a GTask worker thread and hands a GBytes to a
 * callback on the starting thread's main context. The stream's GType is registered on first use.
 * The one-shot read keeps its descriptor and callback in the task data until the task is released.
 */
#include "platform/linux/file_range_stream.hpp"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace {

// The GInputStream parent must be the first member so that GObject casts between the two work;
// offset grows and remaining shrinks with each read.
struct TalvoRangeStream {
  GInputStream parent;
  int fd;
  guint64 offset;
  guint64 remaining;
};

struct TalvoRangeStreamClass {
  GInputStreamClass parent_class;
};

// Set in class_init so that range_finalize can chain up to GInputStream's finalize.
GObjectClass* parent_class = nullptr;

GType range_stream_type();

TalvoRangeStream* range_stream(GInputStream* stream) {
  return reinterpret_cast<TalvoRangeStream*>(g_type_check_instance_cast(reinterpret_cast<GTypeInstance*>(stream), range_stream_type()));
}

// Resetting to -1 makes the second of close and finalize close nothing.
void close_descriptor(TalvoRangeStream* self) {
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
}

// Runs on GIO's worker threads for asynchronous reads; GInputStream allows one operation at a time.
gssize range_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  TalvoRangeStream* self = range_stream(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  // A zero return is end of stream to GInputStream readers.
  if (self->remaining == 0 || count == 0) return 0;
  // Clamped so that no read passes the span: with 10 bytes remaining, a request for 4096 reads at
  // most 10.
  if (count > self->remaining) count = static_cast<gsize>(self->remaining);
  ssize_t n;
  // pread leaves the descriptor's own position untouched, so the stream tracks its offset itself;
  // an interrupted call is retried.
  do {
    n = ::pread(self->fd, buffer, count, static_cast<off_t>(self->offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int code = errno;
    g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
    return -1;
  }
  // The file has shrunk below the span: the stream reports its end from now on instead of an
  // error.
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

// A stream that never received a descriptor then closes nothing when finalized.
void range_instance_init(GTypeInstance* instance, gpointer) { reinterpret_cast<TalvoRangeStream*>(instance)->fd = -1; }

GType range_stream_type() {
  // Function-local static: the type is registered once, on first use, even with several threads
  // asking.
  static const GType type = g_type_register_static_simple(
      G_TYPE_INPUT_STREAM, "TalvoRangeStream", sizeof(TalvoRangeStreamClass), range_class_init,
      sizeof(TalvoRangeStream), range_instance_init, static_cast<GTypeFlags>(0));
  return type;
}

struct RangeRead {
  talvo::UniqueFd fd;
  std::uint64_t offset;
  std::uint64_t length;
  talvo::platform::FileRangeDone done;
};

void read_range_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto& read = *static_cast<const RangeRead*>(data);
  // Allocated with g_malloc so that g_bytes_new_take can later free the buffer with g_free.
  std::unique_ptr<guint8, decltype(&g_free)> buffer(static_cast<guint8*>(g_malloc(read.length)), g_free);
  std::uint64_t filled = 0;
  while (filled < read.length) {
    const ssize_t n = ::pread(read.fd.get(), buffer.get() + filled, static_cast<std::size_t>(read.length - filled),
                              static_cast<off_t>(read.offset + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      return g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
    }
    // A short file is an error here, so a successful answer always has exactly `length` bytes.
    if (n == 0) {
      return g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, "the file ended before the range");
    }
    filled += static_cast<std::uint64_t>(n);
  }
  // release hands the buffer to the GBytes; the destroy notify frees the GBytes if the result is
  // never propagated.
  g_task_return_pointer(task, g_bytes_new_take(buffer.release(), static_cast<gsize>(read.length)),
                        reinterpret_cast<GDestroyNotify>(g_bytes_unref));
}

void range_read_done(GObject*, GAsyncResult* result, gpointer) {
  GTask* task = G_TASK(result);
  GError* error = nullptr;
  GBytes* bytes = static_cast<GBytes*>(g_task_propagate_pointer(task, &error));
  // Taken out so that it is released here: the task itself may be released last on the worker thread,
  // and what `done` holds may belong to the main thread.
  const auto done = std::move(static_cast<RangeRead*>(g_task_get_task_data(task))->done);
  // Exactly one of bytes and error is non-null; both are released below after done returns.
  done(bytes, error);
  if (bytes != nullptr) g_bytes_unref(bytes);
  if (error != nullptr) g_error_free(error);
}

}  // namespace

namespace talvo::platform {

void read_file_range(UniqueFd fd, std::uint64_t offset, std::uint64_t length, FileRangeDone done) {
  GTask* task = g_task_new(nullptr, nullptr, range_read_done, nullptr);
  auto read = std::make_unique<RangeRead>(RangeRead{std::move(fd), offset, length, std::move(done)});
  // The destroy notify deletes the RangeRead, closing its descriptor, when the task is finalized.
  g_task_set_task_data(task, read.release(), [](gpointer data) { delete static_cast<RangeRead*>(data); });
  g_task_run_in_thread(task, read_range_in_thread);
  g_object_unref(task);  // the running thread and the pending callback hold their own references
}

GInputStream* file_range_stream_new(UniqueFd fd, std::uint64_t offset, std::uint64_t length) {
  auto* stream = static_cast<TalvoRangeStream*>(g_object_new(range_stream_type(), nullptr));
  stream->fd = fd.release();
  stream->offset = offset;
  stream->remaining = length;
  return &stream->parent;
}

}  // namespace talvo::platform
