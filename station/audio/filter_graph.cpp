#include "station/audio/filter_graph.h"

#include <gst/gst.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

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

// The text of an error or warning message, its ownership released.
std::string MessageText(GstMessage* Msg) {
  GError* err = nullptr;
  if (GST_MESSAGE_TYPE(Msg) == GST_MESSAGE_ERROR) {
    gst_message_parse_error(Msg, &err, nullptr);
  } else {
    gst_message_parse_warning(Msg, &err, nullptr);
  }
  std::string text = err != nullptr && err->message != nullptr ? err->message : "unknown error";
  if (err != nullptr) g_error_free(err);
  return text;
}

bool IsResourceWarning(GstMessage* Msg) {
  GError* err = nullptr;
  gst_message_parse_warning(Msg, &err, nullptr);
  const bool resource = err != nullptr && err->domain == GST_RESOURCE_ERROR;
  if (err != nullptr) g_error_free(err);
  return resource;
}

// Only a regular file is handed to GStreamer: opening a named pipe waits for a writer, and a
// device may never answer.
bool IsRegularFile(const std::string& FileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(FileName), ec);
}

}  // namespace

struct TFilterGraph::TImpl {
  TFilterGraph* owner = nullptr;
  std::string sink;
  GstElement* pipeline = nullptr;  // the playbin while active
  // The playbin's audio sink while active (a reference of ours): the configured description made
  // into a bin, or the system's default output. Set before the bus handler is installed and
  // cleared after it is removed, so the streaming threads only read it.
  GstElement* audioSink = nullptr;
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
  // What the audio sink first reported against itself: an error, and apart from it a warning
  // about its device. Written by whichever thread posted it; RenderFile and Play clear both
  // before they start and read them after. A warning alone is no fault: some devices warn about
  // a buffer size and then play; it only says why the output failed or fell back to silence.
  std::mutex faultMutex;
  std::string sinkFault;
  std::string sinkWarning;

  static GstBusSyncReply OnBus(GstBus*, GstMessage* msg, gpointer data) {
    auto* self = static_cast<TImpl*>(data);
    int code = 0;
    const GstMessageType type = GST_MESSAGE_TYPE(msg);
    if (type == GST_MESSAGE_EOS) {
      code = EC_COMPLETE;
    } else if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
      const bool fromSink = self->audioSink != nullptr &&
                            gst_object_has_as_ancestor(GST_MESSAGE_SRC(msg), GST_OBJECT(self->audioSink));
      // The default output reports that it found no device as a resource warning before it
      // stands in a silent sink.
      if (fromSink && type == GST_MESSAGE_ERROR) self->NoteSinkFault(MessageText(msg), false);
      if (fromSink && type == GST_MESSAGE_WARNING && IsResourceWarning(msg)) self->NoteSinkFault(MessageText(msg), true);
      if (type == GST_MESSAGE_ERROR) code = fromSink ? EC_DEVICE_LOST : EC_ERRORABORT;
    }
    if (code != 0) {
      const uint64_t gen = self->generation.load();
      QMetaObject::invokeMethod(
          &self->context, [self, gen, code] { self->Deliver(gen, code); }, Qt::QueuedConnection);
    }
    gst_message_unref(msg);
    return GST_BUS_DROP;
  }

  void NoteSinkFault(std::string Text, bool Warning) {
    std::lock_guard lock(faultMutex);
    std::string& kept = Warning ? sinkWarning : sinkFault;
    if (kept.empty()) kept = std::move(Text);
  }

  // The sink's error, and its warning in Warning.
  std::string TakeSinkFault(std::string* Warning = nullptr) {
    std::lock_guard lock(faultMutex);
    std::string warning = std::exchange(sinkWarning, std::string());
    if (Warning != nullptr) *Warning = std::move(warning);
    return std::exchange(sinkFault, std::string());
  }

  // Whether the system's default output stood in a silent sink because no device would open.
  bool FellBackToSilence() const {
    if (!sink.empty() || audioSink == nullptr || !GST_IS_BIN(audioSink)) return false;
    bool silent = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(audioSink));
    GValue item = G_VALUE_INIT;
    bool more = true;
    while (more && !silent) {
      switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
          GstElementFactory* f = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
          silent = f != nullptr && std::strcmp(GST_OBJECT_NAME(f), "fakesink") == 0;
          g_value_reset(&item);
          break;
        }
        case GST_ITERATOR_RESYNC:
          gst_iterator_resync(it);
          break;
        default:
          more = false;
          break;
      }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return silent;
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
    GstElement* s = nullptr;
    if (sink.empty()) {
      // Made here rather than left to playbin, so that what it chose can be looked at.
      s = gst_element_factory_make("autoaudiosink", nullptr);
      if (s == nullptr) {
        gst_object_unref(p);
        throw ENoSoundOutput("GStreamer has no autoaudiosink");
      }
    } else {
      GError* err = nullptr;
      s = gst_parse_bin_from_description(sink.c_str(), TRUE, &err);
      if (s == nullptr) {
        std::string text = err != nullptr ? err->message : "unknown error";
        if (err != nullptr) g_error_free(err);
        gst_object_unref(p);
        throw EFilterGraph("audio sink \"" + sink + "\": " + text);
      }
      if (err != nullptr) g_error_free(err);  // a warning; the sink was made
    }
    audioSink = GST_ELEMENT(gst_object_ref_sink(s));
    g_object_set(p, "audio-sink", audioSink, nullptr);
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
    gst_object_unref(audioSink);
    audioSink = nullptr;
    TakeSinkFault();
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
  if (!IsRegularFile(FileName)) throw EFilterGraph("cannot render \"" + FileName + "\": not a regular file");
  d->TakeSinkFault();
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
  const bool rendered = r != GST_STATE_CHANGE_FAILURE && r != GST_STATE_CHANGE_ASYNC;
  std::string warning;
  std::string fault = d->TakeSinkFault(&warning);
  if (fault.empty() && rendered && d->FellBackToSilence())
    fault = warning.empty() ? "no sound device: the default output is silent" : warning;
  if (!rendered || !fault.empty()) {
    // The errors it posted belong to this failure, not to a later file.
    d->Halt(GST_STATE_NULL);
    if (!fault.empty()) throw ENoSoundOutput(fault);
    throw EFilterGraph("cannot render \"" + FileName + "\"");
  }
}

void TFilterGraph::Play() {
  if (d->pipeline == nullptr) throw EFilterGraph("the filter graph is not active");
  d->TakeSinkFault();
  if (gst_element_set_state(d->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    const std::string fault = d->TakeSinkFault();
    if (!fault.empty()) throw ENoSoundOutput(fault);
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
