// Packing a goods list once at start versus packing it for every login: the
// station sends the same five lists to every seat that logs in, so only the
// header (with a new MsgID) is made per send.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "net/socket_engine.h"
#include "protocol/commands.h"
#include "station/service/packed_message.h"
#include "base/guid.h"
#include "protocol/gbk_codec.h"
#include "protocol/packet.h"
#include "protocol/zlib_codec.h"

namespace {

// A catalogue of N goods as the station builds its list text.
std::string GoodsText(int N) {
  std::vector<std::string> rows;
  for (int i = 0; i < N; ++i) rows.push_back(fmt::format("69{:06d},商品名称第{}号,瓶,3.5,饮料,", i, i));
  return cv::BuildListText(cv::secGoods, rows);
}

void BM_PackGoodsList(benchmark::State& State) {
  const std::string text = GoodsText(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    cv::TPackedMessage m;
    m.Pack(cmdGoods, text, "");
    benchmark::DoNotOptimize(m.TotalLen);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PackGoodsList)->Arg(100)->Arg(1500);

// The per-send work for a packed list: sending to a client id that does not
// exist, so only the header, the MsgID and the engine's lookup are measured.
void BM_SendPackedGoodsList(benchmark::State& State) {
  cv::TPackedMessage m;
  m.Pack(cmdGoods, GoodsText(static_cast<int>(State.range(0))), "");
  TSocketServer server(1);
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdGoods;
  for (auto _ : State) cv::SendPacked(server, h, m, 999);
}
BENCHMARK(BM_SendPackedGoodsList)->Arg(100)->Arg(1500);

}  // namespace

// The two messages a login packs for its seat alone: the login answer (the
// seat's name, address and the advert link) and the song queue (empty here).
void BM_PackLoginAnswerAndSongs(benchmark::State& State) {
  const std::string answer = "[[Inf]]\r\nsCom=A0001\r\nsIP=192.168.1.23\r\nsAdUrl=http://example.com/ad\r\n";
  const std::string songs = cv::BuildListText(cv::secSongs, {});
  for (auto _ : State) {
    cv::TPackedMessage a, s;
    a.Pack(cmdLogin, answer, "");
    s.Pack(cmdSongs, songs, "");
    benchmark::DoNotOptimize(a.TotalLen + s.TotalLen);
  }
}
BENCHMARK(BM_PackLoginAnswerAndSongs);

void BM_NewGUIDText(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(NewGUIDText());
}
BENCHMARK(BM_NewGUIDText);

// What a seat does with every part it receives: one part of a song library
// (30720 bytes of code page 936 text, compressed as the station sends it).
void BM_DecompressSongPart(benchmark::State& State) {
  // Names of random characters, like a real library's: they compress far
  // less than numbered names would.
  static const char* const kChars[] = {"我", "月", "城", "蓝", "情", "待", "星", "他", "走", "一", "的", "唱",
                                       "等", "爱", "心", "风", "雨", "花", "天", "海", "梦", "夜", "光", "春"};
  uint32_t seed = 12345;
  auto word = [&](int n) {
    std::string w;
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      w += kChars[(seed >> 16) % 24];
    }
    return w;
  };
  std::vector<std::string> rows;
  for (int i = 0; i < 400; ++i) {
    const std::string name = word(2 + i % 5);
    rows.push_back(fmt::format("{},流行,/home/cafe/歌曲/流行/{} - {} {:05}.mp3", name, word(2), name, i));
  }
  const std::string wire = cv::Utf8ToGbk(cv::BuildListText(cv::secMusics, rows)).substr(0, PART_TEXT);
  std::string z, out;
  cv::ZCompress(wire, z);
  for (auto _ : State) {
    cv::ZDecompress(reinterpret_cast<const uint8_t*>(z.data()), z.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_DecompressSongPart);
