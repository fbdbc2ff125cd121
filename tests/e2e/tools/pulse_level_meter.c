/* A level meter as volume applets and mixers open one: a recording stream with PA_STREAM_PEAK_DETECT on the
 * given source (argument 1), reading peaks until killed. Prints "recording" once the stream is ready. The
 * server is found as any client finds it (PULSE_SERVER, or the runtime folder). */
#include <pulse/pulseaudio.h>
#include <stdio.h>
#include <stdlib.h>

/* Connects to a PulseAudio server and records a peak stream only to throw the data away.
   Everything after the connection request runs in callbacks from the main loop: on_context_state
   creates the stream once the context is ready, on_stream_state announces it, and on_read empties
   it. A failed context or stream ends the process from inside its callback. */
static void on_read(pa_stream* stream, size_t length, void* data) {
  (void)length, (void)data;
  const void* bytes = NULL;
  size_t size = 0;
  /* A peek that gives size 0 found nothing to drop, so the loop stops there. A hole gives null
     bytes with a size above 0 and must still be dropped for reading to move on. */
  while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &bytes, &size) == 0 && size > 0)
    pa_stream_drop(stream);
}

static void on_stream_state(pa_stream* stream, void* data) {
  (void)data;
  if (pa_stream_get_state(stream) == PA_STREAM_READY) {
    printf("recording\n");
    fflush(stdout);
  } else if (pa_stream_get_state(stream) == PA_STREAM_FAILED) {
    fprintf(stderr, "pulse-level-meter: the stream failed\n");
    exit(1);
  }
}

static void on_context_state(pa_context* context, void* source) {
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
      pa_sample_spec spec = {PA_SAMPLE_FLOAT32LE, 25, 1};
      /* Only the last field, the fragment size, is set; -1 leaves the others to the server. One
         float is one mono sample, so at 25 samples a second a fragment covers 40 ms. */
      pa_buffer_attr attr = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1, sizeof(float)};
      pa_stream* stream = pa_stream_new(context, "Peak detect", &spec, NULL);
      pa_stream_set_state_callback(stream, on_stream_state, NULL);
      pa_stream_set_read_callback(stream, on_read, NULL);
      pa_stream_connect_record(stream, source, &attr,
                               (pa_stream_flags_t)(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY));
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      fprintf(stderr, "pulse-level-meter: %s\n", pa_strerror(pa_context_errno(context)));
      exit(1);
    default:
      break;
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pulse-level-meter SOURCE\n");
    return 2;
  }
  pa_mainloop* loop = pa_mainloop_new();
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Volume Meter");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "org.example.VolumeMeter");
  pa_context* context = pa_context_new_with_proplist(pa_mainloop_get_api(loop), "Volume Meter", props);
  pa_context_set_state_callback(context, on_context_state, argv[1]);
  /* This only starts the connection, so later failures arrive through on_context_state. */
  if (pa_context_connect(context, NULL, PA_CONTEXT_NOAUTOSPAWN, NULL) < 0) {
    fprintf(stderr, "pulse-level-meter: %s\n", pa_strerror(pa_context_errno(context)));
    return 1;
  }
  return pa_mainloop_run(loop, NULL);
}
