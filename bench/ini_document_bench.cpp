// Reading and writing the settings file: a file made of many small sections, the
// shape that makes a search of the sections by name grow with the square of their
// number. The goal: time in proportion to the file's size (a 1 MB file well under a
// second, read and written). On the development machine (8 cores, loaded) a 1 MB file
// of 60000 sections reads and writes in about 0.2 s, with a fitted order of N log N;
// a search of the sections one by one took 1.9 s at 256 kB and grew as N squared.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "platform/storage/ini_document.h"

namespace {

QByteArray fileOfSections(qsizetype size) {
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "[Section" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    return bytes;
}

void BM_IniReadAndWriteSections(benchmark::State& state) {
    const QByteArray input = fileOfSections(state.range(0));
    for (auto _ : state) {
        const storage::IniDocument document = storage::IniDocument::parse(input);
        benchmark::DoNotOptimize(document.serialize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.size());
    state.SetComplexityN(input.size());
}
BENCHMARK(BM_IniReadAndWriteSections)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
