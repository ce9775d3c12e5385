// Packing a goods list once at start versus packing it for every login: the
// station sends the same five lists to every seat that logs in, so only the
// header (with a new MsgID) is made per send.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "uCompeletionport.h"
#include "untCommands.h"
#include "untNBStnSend.h"

namespace {

// A catalogue of N goods as the station builds its list text.
std::string GoodsText(int N) {
  std::vector<std::string> rows;
  for (int i = 0; i < N; ++i) rows.push_back(fmt::format("69{:06d},商品名称第{}号,瓶,3.5,饮料,", i, i));
  return cv::BuildListText(cv::secGoods, rows);
}

void BM_PackGoodsList(benchmark::State& State) {
  const std::string text = GoodsText(static_cast<int>(State.range(0)));
  cv::TZCompressor z;
  for (auto _ : State) {
    cv::TPackedMessage m;
    m.Pack(cmdGoods, text, "", z);
    benchmark::DoNotOptimize(m.TotalLen);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PackGoodsList)->Arg(100)->Arg(1500);

// The per-send work for a packed list: sending to a client id that does not
// exist, so only the header, the MsgID and the engine's lookup are measured.
void BM_SendPackedGoodsList(benchmark::State& State) {
  cv::TPackedMessage m;
  cv::TZCompressor z;
  m.Pack(cmdGoods, GoodsText(static_cast<int>(State.range(0))), "", z);
  TSocketServer server(1);
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdGoods;
  for (auto _ : State) cv::SendPacked(server, h, m, 999);
}
BENCHMARK(BM_SendPackedGoodsList)->Arg(100)->Arg(1500);

}  // namespace
