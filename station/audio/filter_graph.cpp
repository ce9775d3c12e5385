#include "station/audio/filter_graph.h"

#include <gst/gst.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace cv {

namespace {

// playbin's GstPlayFlags: decode and play audio only, volume done in software.
constexpr guint kPlayFlagAudio = 0x2;
constexpr guint kPlayFlagSoftVolume = 0x10;

// Prerolling a local file takes milliseconds; a file that takes longer than
// this to start is treated as one that cannot be rendered.
constexpr GstClockTime kRenderTimeout = 5 * GST_SECOND;

void InitGStreamer() {
  static std::once_flag once;
  std::call_once(once, [] {
    GError* err = nullptr;
    if (!gst_init_check(nullptr, nullptr, &err)) {
      std::string text = err != nullptr ? err->message : "unknown error";
      if (err != nullptr) g_error_free(err);
      throw EFilterGraph("GStreamer cannot start: " + text);
    }
  });
}

}  // namespace

struct TFilterGraph::TImpl {
  TFilterGraph* owner = nullptr;
  std::string sink;
  GstElement* pipeline = nullptr;  // the playbin while active
  int state = gsInactive;
  int volume = 10000;
  // Bumped whenever the loaded file stops counting (stop, clear, new file);
  // an event carries the value of its time and is dropped when it differs.
  // Written on the owner's thread only after the streaming threads of the
  // old file have stopped, read by the streaming threads.
  std::atomic<uint64_t> generation{0};
  // Lives on the owner's thread: events are queued to it, and its
  // destruction discards those still waiting.
  QObject context;

  static GstBusSyncReply OnBus(GstBus*, GstMessage* msg, gpointer data) {
    auto* self = static_cast<TImpl*>(data);
    int code = 0;
    if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
      code = EC_COMPLETE;
    } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
      code = EC_ERRORABORT;
    }
    if (code != 0) {
      const uint64_t gen = self->generation.load();
      QMetaObject::invokeMethod(
          &self->context, [self, gen, code] { self->Deliver(gen, code); }, Qt::QueuedConnection);
    }
    gst_message_unref(msg);
    return GST_BUS_DROP;
  }

  void Deliver(uint64_t gen, int code) {
    if (gen != generation.load()) return;
    // Copied: the handler may replace OnDSEvent or render the next file.
    TDSEvent handler = owner->OnDSEvent;
    if (handler) handler(code, 0, 0);
  }

  // Stops the streaming threads (synchronously) and invalidates every event
  // of the file that was loaded.
  void Halt(GstState target) {
    if (pipeline != nullptr) gst_element_set_state(pipeline, target);
    generation.fetch_add(1);
  }

  void ApplyVolume() {
    if (pipeline != nullptr) g_object_set(pipeline, "volume", volume / 10000.0, nullptr);
  }

  void Create() {
    GstElement* p = gst_element_factory_make("playbin", nullptr);
    if (p == nullptr) throw EFilterGraph("GStreamer has no playbin");
    g_object_set(p, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
    if (!sink.empty()) {
      GError* err = nullptr;
      GstElement* s = gst_parse_bin_from_description(sink.c_str(), TRUE, &err);
      if (s == nullptr) {
        std::string text = err != nullptr ? err->message : "unknown error";
        if (err != nullptr) g_error_free(err);
        gst_object_unref(p);
        throw EFilterGraph("audio sink \"" + sink + "\": " + text);
      }
      if (err != nullptr) g_error_free(err);  // a warning; the sink was made
      g_object_set(p, "audio-sink", s, nullptr);
    }
    GstBus* bus = gst_element_get_bus(p);
    gst_bus_set_sync_handler(bus, &TImpl::OnBus, this, nullptr);
    gst_object_unref(bus);
    pipeline = p;
    ApplyVolume();
  }

  void Destroy() {
    if (pipeline == nullptr) return;
    Halt(GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    pipeline = nullptr;
  }
};

TFilterGraph::TFilterGraph(std::string AudioSink) : d(std::make_unique<TImpl>()) {
  InitGStreamer();
  d->owner = this;
  d->sink = std::move(AudioSink);
}

TFilterGraph::~TFilterGraph() { d->Destroy(); }

std::string TFilterGraph::ConfiguredAudioSink() {
  const char* s = std::getenv("CV_AUDIO_SINK");
  return s != nullptr ? s : "";
}

bool TFilterGraph::Active() const { return d->pipeline != nullptr; }

void TFilterGraph::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value) {
    d->Create();
    d->state = gsStopped;
  } else {
    d->Destroy();
    d->state = gsInactive;
  }
}

int TFilterGraph::State() const { return d->state; }

void TFilterGraph::ClearGraph() {
  if (d->pipeline == nullptr) return;
  d->Halt(GST_STATE_NULL);
  d->state = gsStopped;
}

void TFilterGraph::RenderFile(const std::string& FileName) {
  if (d->pipeline == nullptr) throw EFilterGraph("the filter graph is not active");
  d->Halt(GST_STATE_NULL);
  d->state = gsStopped;
  GError* err = nullptr;
  gchar* uri = gst_filename_to_uri(FileName.c_str(), &err);
  if (uri == nullptr) {
    std::string text = err != nullptr ? err->message : "bad file name";
    if (err != nullptr) g_error_free(err);
    throw EFilterGraph("cannot render \"" + FileName + "\": " + text);
  }
  g_object_set(d->pipeline, "uri", uri, nullptr);
  g_free(uri);
  // Prerolling shows whether the file can be decoded, as rendering did.
  GstStateChangeReturn r = gst_element_set_state(d->pipeline, GST_STATE_PAUSED);
  if (r != GST_STATE_CHANGE_FAILURE) {
    r = gst_element_get_state(d->pipeline, nullptr, nullptr, kRenderTimeout);
  }
  if (r == GST_STATE_CHANGE_FAILURE || r == GST_STATE_CHANGE_ASYNC) {
    // The errors it posted belong to this failure, not to a later file.
    d->Halt(GST_STATE_NULL);
    throw EFilterGraph("cannot render \"" + FileName + "\"");
  }
}

void TFilterGraph::Play() {
  if (d->pipeline == nullptr) throw EFilterGraph("the filter graph is not active");
  if (gst_element_set_state(d->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    throw EFilterGraph("the filter graph cannot run");
  }
  d->state = gsPlaying;
}

void TFilterGraph::Pause() {
  if (d->pipeline == nullptr) return;
  gst_element_set_state(d->pipeline, GST_STATE_PAUSED);
  d->state = gsPaused;
}

void TFilterGraph::Stop() {
  if (d->pipeline == nullptr) return;
  d->Halt(GST_STATE_READY);
  d->state = gsStopped;
}

int TFilterGraph::Volume() const { return d->volume; }

void TFilterGraph::SetVolume(int Value) {
  d->volume = std::clamp(Value, 0, 10000);
  d->ApplyVolume();
}

int64_t TFilterGraph::PositionMs() const {
  gint64 pos = 0;
  if (d->pipeline == nullptr || !gst_element_query_position(d->pipeline, GST_FORMAT_TIME, &pos)) {
    return -1;
  }
  return pos / GST_MSECOND;
}

}  // namespace cv
