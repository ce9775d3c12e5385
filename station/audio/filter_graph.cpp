#include "station/audio/filter_graph.h"

#include <gst/gst.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/lock_guard.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "station/audio/output_worker.h"

namespace cv {

namespace {

// playbin's GstPlayFlags: decode and play audio only, volume done in software.
constexpr guint kPlayFlagAudio = 0x2;
constexpr guint kPlayFlagSoftVolume = 0x10;


// How long a graph that goes (a window closing, the station stopping) waits for its thread to
// close the output. Closing a working output takes milliseconds; a thread that a sound server
// holds longer is left to close it alone, so that neither waits on the server.
constexpr std::chrono::milliseconds kCloseWait{500};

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

// What a graph shares with its own thread and with GStreamer's streaming threads. The pipeline and
// its sink are made on the owner's thread before the first job is handed in; from then on only
// the jobs use them, one at a time on the graph's thread, and the last job frees them. So
// whatever holds the graph's thread (a sound server that does not answer), this outlives it.
struct TGraphCore {
  std::string sink;
  // How long a load may take to preroll at first (TFilterGraph's PrerollBound), and the most the
  // bound grows to (never below the first).
  GstClockTime prerollBound = 5 * GST_SECOND;
  GstClockTime longestPrerollBound = 30 * GST_SECOND;
  GstElement* pipeline = nullptr;  // the playbin
  // The playbin's audio sink (a reference of ours): the configured description made into a bin,
  // or the system's default output. The bus handler reads it from the streaming threads.
  GstElement* audioSink = nullptr;

  // The graph's thread only: the file of the last load prerolled and can run; the volume the
  // pipeline has; how long the next load may take to preroll.
  bool loaded = false;
  int volumeSet = -1;
  GstClockTime nextPrerollBound = 5 * GST_SECOND;
  // Something of the file loaded last (a query, its format, data) came as far as the audio
  // sink: the file opened and was decoded; and the sink refused the decoded sound, which a
  // working output never does. Set from the streaming threads.
  std::atomic<bool> reachedSink{false};
  std::atomic<bool> sinkRefused{false};
  // Buffers of sound that reached the audio sink, from the streaming threads.
  std::atomic<uint64_t> buffersToSink{0};

  // The volume the owner asked for, and whether a job that sets it is on its way.
  std::atomic<int> volume{10000};
  std::atomic<bool> volumeQueued{false};
  // The generation of the file the graph's thread loaded last: its events carry it, and the
  // owner drops those of a file it has stopped, cleared or replaced since.
  std::atomic<uint64_t> fileGen{0};
  // What becomes of the file's events from the streaming threads: told at once; held while a
  // run decides whether the file plays (its end may come before that answer is told, and must
  // not be heard first); dropped while a load decides (what goes wrong then is the load's own
  // answer, told once at its end).
  enum class TBusEvents { Tell, Hold, Drop };
  TMutex busMutex ACQUIRED_BEFORE(postMutex);
  TBusEvents busEvents GUARDED_BY(busMutex) = TBusEvents::Tell;
  std::vector<std::pair<int, std::string>> heldEvents GUARDED_BY(busMutex);

  // What the audio sink first reported against itself: an error, and apart from it a warning
  // about its device. Written by whichever thread posted it; the jobs clear both before they
  // start and read them after. A warning alone is no fault: some devices warn about a buffer
  // size and then play; it only says why the output failed or fell back to silence.
  TMutex faultMutex;
  std::string sinkFault GUARDED_BY(faultMutex);
  std::string sinkWarning GUARDED_BY(faultMutex);

  // The way back to the owner's thread: an event is queued to Target, which lives there. Both
  // are cleared when the owner goes, so nothing reaches a graph that is gone.
  TMutex postMutex;
  QObject* target GUARDED_BY(postMutex) = nullptr;
  std::function<void(uint64_t, int, const std::string&)> deliver GUARDED_BY(postMutex);

  void Post(uint64_t Gen, int Code, std::string Text) EXCLUDES(postMutex) {
    TLockGuard lock(postMutex);
    if (target == nullptr) return;
    QMetaObject::invokeMethod(
        target, [d = deliver, Gen, Code, Text = std::move(Text)] { d(Gen, Code, Text); }, Qt::QueuedConnection);
  }

  static GstBusSyncReply OnBus(GstBus*, GstMessage* msg, gpointer data) {
    auto* self = static_cast<TGraphCore*>(data);
    int code = 0;
    std::string text;
    const GstMessageType type = GST_MESSAGE_TYPE(msg);
    if (type == GST_MESSAGE_EOS) {
      code = EC_COMPLETE;
    } else if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
      const bool fromSink = self->audioSink != nullptr &&
                            gst_object_has_as_ancestor(GST_MESSAGE_SRC(msg), GST_OBJECT(self->audioSink));
      text = MessageText(msg);
      // The default output reports that it found no device as a resource warning before it
      // stands in a silent sink.
      if (fromSink && type == GST_MESSAGE_ERROR) self->NoteSinkFault(text, false);
      if (fromSink && type == GST_MESSAGE_WARNING && IsResourceWarning(msg)) self->NoteSinkFault(text, true);
      if (type == GST_MESSAGE_ERROR) code = fromSink ? EC_DEVICE_LOST : EC_ERRORABORT;
    }
    if (code != 0) self->BusEvent(code, std::move(text));
    gst_message_unref(msg);
    return GST_BUS_DROP;
  }

  void BusEvent(int Code, std::string Text) EXCLUDES(busMutex) {
    {
      TLockGuard lock(busMutex);
      if (busEvents == TBusEvents::Drop) return;
      if (busEvents == TBusEvents::Hold) {
        heldEvents.emplace_back(Code, std::move(Text));
        return;
      }
    }
    Post(fileGen.load(), Code, std::move(Text));
  }

  // From now on the file's events go as Events says; those held so far are told first when
  // events are told from now on, and dropped when they are dropped. They are posted under the
  // lock: a streaming thread's next event waits for it, and so cannot be heard before them.
  void BusEvents(TBusEvents Events) EXCLUDES(busMutex) {
    TLockGuard lock(busMutex);
    busEvents = Events;
    if (Events == TBusEvents::Hold) return;
    std::vector<std::pair<int, std::string>> held;
    held.swap(heldEvents);
    if (Events == TBusEvents::Tell)
      for (auto& [code, text] : held) Post(fileGen.load(), code, std::move(text));
  }

  // Events are told from now on; those held so far are dropped.
  void DropHeldEvents() EXCLUDES(busMutex) {
    TLockGuard lock(busMutex);
    heldEvents.clear();
    busEvents = TBusEvents::Tell;
  }

  void NoteSinkFault(std::string Text, bool Warning) EXCLUDES(faultMutex) {
    TLockGuard lock(faultMutex);
    std::string& kept = Warning ? sinkWarning : sinkFault;
    if (kept.empty()) kept = std::move(Text);
  }

  // The sink's error, and its warning in Warning.
  std::string TakeSinkFault(std::string* Warning = nullptr) EXCLUDES(faultMutex) {
    TLockGuard lock(faultMutex);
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

  // Made on the owner's thread, at the first activation: nothing here opens the output.
  void Make() {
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
    if (GstPad* pad = gst_element_get_static_pad(audioSink, "sink")) {
      gst_pad_add_probe(pad,
                        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM |
                                                     GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
                        &TGraphCore::OnSinkPad, this, nullptr);
      gst_object_unref(pad);
    }
    GstBus* bus = gst_element_get_bus(p);
    gst_bus_set_sync_handler(bus, &TGraphCore::OnBus, this, nullptr);
    gst_object_unref(bus);
    pipeline = p;
  }

  static bool IsRawAudio(const GstCaps* Caps) {
    return Caps != nullptr && !gst_caps_is_empty(Caps) && !gst_caps_is_any(Caps) &&
           gst_structure_has_name(gst_caps_get_structure(Caps, 0), "audio/x-raw");
  }

  // A query's answer by which the sink refuses decoded sound: it takes no raw audio at all. (A
  // sink refuses compressed formats all along, while the decoder is chosen.)
  static bool RefusesRawAudio(GstQuery* Query) {
    if (GST_QUERY_TYPE(Query) == GST_QUERY_ACCEPT_CAPS) {
      GstCaps* caps = nullptr;
      gboolean accepted = TRUE;
      gst_query_parse_accept_caps(Query, &caps);
      gst_query_parse_accept_caps_result(Query, &accepted);
      return IsRawAudio(caps) && !accepted;
    }
    if (GST_QUERY_TYPE(Query) == GST_QUERY_CAPS) {
      GstCaps* filter = nullptr;
      GstCaps* result = nullptr;
      gst_query_parse_caps(Query, &filter);
      gst_query_parse_caps_result(Query, &result);
      return (filter == nullptr || IsRawAudio(filter)) && result != nullptr && gst_caps_is_empty(result);
    }
    return false;
  }

  static GstPadProbeReturn OnSinkPad(GstPad*, GstPadProbeInfo* Info, gpointer data) {
    auto* self = static_cast<TGraphCore*>(data);
    self->reachedSink.store(true);
    if ((GST_PAD_PROBE_INFO_TYPE(Info) & (GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST)) != 0)
      self->buffersToSink.fetch_add(1, std::memory_order_relaxed);
    // Called again once a query is answered.
    if ((GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_PULL) != 0 &&
        (GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM) != 0 &&
        RefusesRawAudio(GST_PAD_PROBE_INFO_QUERY(Info)))
      self->sinkRefused.store(true);
    return GST_PAD_PROBE_OK;
  }

  // Whether the audio sink takes raw sound of some kind, asked of the sink itself (a sound server's
  // sink asks its server, so this may wait on it). The sink must be open.
  bool SinkTakesSound() const {
    GstPad* pad = gst_element_get_static_pad(audioSink, "sink");
    if (pad == nullptr) return false;
    GstCaps* caps = gst_pad_query_caps(pad, nullptr);
    gst_object_unref(pad);
    GstCaps* raw = gst_caps_new_empty_simple("audio/x-raw");
    const bool takes = caps != nullptr && gst_caps_can_intersect(caps, raw);
    gst_caps_unref(raw);
    if (caps != nullptr) gst_caps_unref(caps);
    return takes;
  }

  // ---- jobs, on the graph's thread ----

  // Down to Level, READY first. A pipeline whose preroll failed or timed out stands at READY
  // with its elements still in PAUSED and their streaming threads running; taken straight to
  // NULL it would close its sink (a sound server's sink: freeing its client's main loop) while
  // those threads can still ask that sink for its formats, which aborts the process. At READY
  // every streaming thread has stopped. A closed pipeline is not opened to get there.
  void Close(GstState Level) {
    GstState current = GST_STATE_NULL;
    gst_element_get_state(pipeline, &current, nullptr, 0);
    if (current != GST_STATE_NULL) gst_element_set_state(pipeline, GST_STATE_READY);
    if (Level == GST_STATE_NULL) gst_element_set_state(pipeline, GST_STATE_NULL);
  }

  // Every job begins with the volume last asked for.
  void Begin() {
    volumeQueued.store(false);
    const int v = volume.load();
    if (v == volumeSet) return;
    g_object_set(pipeline, "volume", v / 10000.0, nullptr);
    volumeSet = v;
  }

  // Down to Level (READY keeps the output open, NULL closes it); the file must be loaded again.
  void Halt(GstState Level) {
    Begin();
    loaded = false;
    Close(Level);
  }

  // Opens the output and prerolls the file of Uri, which shows whether it can be decoded, as
  // rendering did. Tells the owner when it cannot, and why.
  void Load(const std::string& Uri, const std::string& FileName, uint64_t Gen) {
    Begin();
    loaded = false;
    Close(GST_STATE_NULL);
    fileGen.store(Gen);
    BusEvents(TBusEvents::Drop);
    TakeSinkFault();
    reachedSink.store(false);
    sinkRefused.store(false);
    g_object_set(pipeline, "uri", Uri.c_str(), nullptr);
    const GstClockTime bound = nextPrerollBound;
    const GstClockTime from = gst_util_get_timestamp();
    GstStateChangeReturn r = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (r != GST_STATE_CHANGE_FAILURE) r = gst_element_get_state(pipeline, nullptr, nullptr, bound);
    const bool rendered = r != GST_STATE_CHANGE_FAILURE && r != GST_STATE_CHANGE_ASYNC;
    std::string warning;
    std::string fault = TakeSinkFault(&warning);
    if (fault.empty() && rendered && FellBackToSilence())
      fault = warning.empty() ? "no sound device: the default output is silent" : warning;
    if (rendered && fault.empty()) {
      // What this output took, twice over, is what the next load may take.
      nextPrerollBound =
          std::clamp<GstClockTime>(2 * (gst_util_get_timestamp() - from), prerollBound, longestPrerollBound);
      BusEvents(TBusEvents::Tell);
      loaded = true;
      return;
    }
    // A file that opened and was decoded as far as the sink, which did not take it in time (a
    // sound server that answers the handshake and never opens the stream, or is slow to) or
    // refused the decoded sound, found an output that does not work: the file is not to blame.
    // Unless the output, asked then, takes sound all the same: then it refused only what this
    // file decodes to (more channels than a sound server takes), and the file is at fault. Told
    // before the output is closed, since closing may wait for the same server, up to half a
    // minute.
    const bool timedOut = r == GST_STATE_CHANGE_ASYNC;
    const bool outputHeld = fault.empty() && reachedSink.load() && (timedOut || sinkRefused.load());
    const bool fileRefused = outputHeld && !timedOut && SinkTakesSound();
    if (outputHeld && timedOut) nextPrerollBound = std::min(2 * bound, longestPrerollBound);
    if (outputHeld && !fileRefused)
      Post(Gen, EC_DEVICE_LOST,
           timedOut ? "the sound output did not take the file within " + std::to_string(bound / GST_MSECOND) + " ms"
                    : std::string("the sound output refused the decoded sound"));
    // The errors it posted belong to this failure, not to a later file: the streaming threads
    // are stopped before events are told again (and, unless told above, before the answer).
    Close(GST_STATE_NULL);
    BusEvents(TBusEvents::Tell);
    if (fileRefused) Post(Gen, EC_FORMAT_REFUSED, std::string());
    if (outputHeld) return;
    if (!fault.empty())
      Post(Gen, EC_DEVICE_LOST, std::move(fault));
    else
      Post(Gen, EC_ERRORABORT, "cannot render \"" + FileName + "\"");
  }

  // Runs (PLAYING) or pauses the file loaded; running it tells the owner whether it plays.
  void Run(GstState Target) {
    Begin();
    if (!loaded) return;  // its load failed, and said so
    if (Target != GST_STATE_PLAYING) {
      gst_element_set_state(pipeline, Target);
      return;
    }
    std::string fault = TakeSinkFault();
    BusEvents(TBusEvents::Hold);
    if (fault.empty() && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
      Post(fileGen.load(), EC_STARTED, std::string());
      BusEvents(TBusEvents::Tell);
      return;
    }
    if (fault.empty()) fault = TakeSinkFault();
    loaded = false;
    Close(GST_STATE_NULL);
    // Nothing is left of the file: what it held is moot beside the run's own answer.
    DropHeldEvents();
    if (!fault.empty())
      Post(fileGen.load(), EC_DEVICE_LOST, std::move(fault));
    else
      Post(fileGen.load(), EC_ERRORABORT, "the filter graph cannot run");
  }

  // The last job: the output closed and everything GStreamer made for the graph freed.
  void Teardown() {
    Close(GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    pipeline = nullptr;
    gst_object_unref(audioSink);
    audioSink = nullptr;
  }
};

// The owner's side: the logical state the callers see, changed at once by each call, and the
// jobs that bring the pipeline after it.
struct TFilterGraph::TImpl {
  TImpl(TFilterGraph* Owner, std::string Sink, std::chrono::milliseconds PrerollBound)
      : core(std::make_shared<TGraphCore>()) {
    core->sink = std::move(Sink);
    core->prerollBound = static_cast<GstClockTime>(std::max<int64_t>(PrerollBound.count(), 1)) * GST_MSECOND;
    core->longestPrerollBound =
        std::max(core->prerollBound, static_cast<GstClockTime>(kLongestPrerollBound.count()) * GST_MSECOND);
    core->nextPrerollBound = core->prerollBound;
    TLockGuard lock(core->postMutex);
    core->target = &context;
    core->deliver = [this, Owner](uint64_t Gen, int Code, const std::string& Text) { Deliver(Owner, Gen, Code, Text); };
  }

  ~TImpl() {
    {
      TLockGuard lock(core->postMutex);
      core->target = nullptr;
      core->deliver = nullptr;
    }
    if (made) worker.PostInstead([c = core] { c->Teardown(); });
    worker.Finish(kCloseWait);
  }

  // Runs Work on the graph's thread after what was handed in before; Instead: in place of what
  // has not started yet.
  void Job(void (*Work)(TGraphCore&), bool Instead = false) {
    TOutputWorker::TJob job = [c = core, Work] { Work(*c); };
    if (Instead)
      worker.PostInstead(std::move(job));
    else
      worker.Post(std::move(job));
  }

  // The next file, or none: the events of the one before are dropped from now on.
  void Forget() {
    ++gen;
    uri.clear();
    fileName.clear();
    reload = false;
  }

  void Load() {
    worker.PostInstead([c = core, u = uri, f = fileName, g = gen] { c->Load(u, f, g); });
  }

  void Deliver(TFilterGraph* Owner, uint64_t Gen, int Code, const std::string& Text) {
    if (Gen != gen) return;
    if (Code == EC_DEVICE_LOST) Owner->FDeviceFault = Text;
    // Copied: the handler may replace OnDSEvent or render the next file.
    TDSEvent handler = Owner->OnDSEvent;
    if (handler) handler(Code, 0, 0);
  }

  std::shared_ptr<TGraphCore> core;
  TOutputWorker worker;
  bool made = false;    // the pipeline exists (from the first activation on)
  bool active = false;
  int state = gsInactive;
  int volume = 10000;
  uint64_t gen = 0;     // bumped whenever the loaded file stops counting
  std::string uri, fileName;  // of the file loaded, empty when none
  bool reload = false;  // stopped: running it again loads it again
  // Lives on the owner's thread: events are queued to it, and its destruction discards those
  // still waiting.
  QObject context;
};

TFilterGraph::TFilterGraph(std::string AudioSink, std::chrono::milliseconds PrerollBound) {
  InitGStreamer();
  d = std::make_unique<TImpl>(this, std::move(AudioSink), PrerollBound);
}

TFilterGraph::~TFilterGraph() = default;

std::string TFilterGraph::ConfiguredAudioSink() {
  const char* s = std::getenv("CV_AUDIO_SINK");
  return s != nullptr ? s : "";
}

bool TFilterGraph::Active() const { return d->active; }

void TFilterGraph::SetActive(bool Value) {
  if (Value == d->active) return;
  if (Value) {
    if (!d->made) {
      d->core->Make();
      d->made = true;
    }
    d->active = true;
    d->state = gsStopped;
  } else {
    d->Forget();
    d->active = false;
    d->state = gsInactive;
    d->Job([](TGraphCore& c) { c.Halt(GST_STATE_NULL); }, true);
  }
}

int TFilterGraph::State() const { return d->state; }

void TFilterGraph::ClearGraph() {
  if (!d->active) return;
  d->Forget();
  d->state = gsStopped;
  d->Job([](TGraphCore& c) { c.Halt(GST_STATE_NULL); }, true);
}

void TFilterGraph::RenderFile(const std::string& FileName) {
  if (!d->active) throw EFilterGraph("the filter graph is not active");
  d->Forget();
  d->state = gsStopped;
  std::string refused;
  GError* err = nullptr;
  gchar* uri = nullptr;
  if (!IsRegularFile(FileName)) {
    refused = "not a regular file";
  } else if ((uri = gst_filename_to_uri(FileName.c_str(), &err)) == nullptr) {
    refused = err != nullptr ? err->message : "bad file name";
    if (err != nullptr) g_error_free(err);
  }
  if (uri == nullptr) {
    // The file loaded before goes all the same, as with any new file.
    d->Job([](TGraphCore& c) { c.Halt(GST_STATE_NULL); }, true);
    throw EFilterGraph("cannot render \"" + FileName + "\": " + refused);
  }
  d->uri = uri;
  g_free(uri);
  d->fileName = FileName;
  d->Load();
}

void TFilterGraph::Play() {
  if (!d->active) throw EFilterGraph("the filter graph is not active");
  if (d->uri.empty()) throw EFilterGraph("the filter graph has no file to run");
  if (d->reload) {
    // Stopped: the file runs again from its start, as a file loaded anew.
    ++d->gen;
    d->reload = false;
    d->Load();
  }
  d->state = gsPlaying;
  d->Job([](TGraphCore& c) { c.Run(GST_STATE_PLAYING); });
}

void TFilterGraph::Pause() {
  if (!d->active) return;
  d->state = gsPaused;
  d->Job([](TGraphCore& c) { c.Run(GST_STATE_PAUSED); });
}

void TFilterGraph::Stop() {
  if (!d->active) return;
  const bool loadedFile = !d->uri.empty();
  ++d->gen;
  d->reload = loadedFile;
  d->state = gsStopped;
  d->Job([](TGraphCore& c) { c.Halt(GST_STATE_READY); }, true);
}

int TFilterGraph::Volume() const { return d->volume; }

void TFilterGraph::SetVolume(int Value) {
  d->volume = std::clamp(Value, 0, 10000);
  d->core->volume.store(d->volume);
  // One job on its way is enough, however often the volume changes meanwhile: it sets the last.
  if (d->made && !d->core->volumeQueued.exchange(true)) d->Job([](TGraphCore&) {});
}

uint64_t TFilterGraph::OutputProgress() const { return d->core->buffersToSink.load(std::memory_order_relaxed); }

// Tests only (see the header): the one query made off the graph's thread.
int64_t TFilterGraph::PositionMs() const {
  gint64 pos = 0;
  if (!d->made || !gst_element_query_position(d->core->pipeline, GST_FORMAT_TIME, &pos)) return -1;
  return pos / GST_MSECOND;
}

}  // namespace cv
