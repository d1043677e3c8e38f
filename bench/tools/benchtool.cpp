// SPDX-License-Identifier: MIT
// Helpers of the end-to-end benchmarks (bench/run.sh):
//   kazoemi_benchtool corpus DIR FILES TOTAL_MIB   writes FILES files of generated text, TOTAL_MIB in all
//   kazoemi_benchtool big PATH MIB                 writes one file of generated prose of MIB mebibytes
//   kazoemi_benchtool read FILE...                 reads the files through one reused buffer: the
//                                                  least any program must do to see their bytes
//   kazoemi_benchtool histogram THREADS FILE       a plain byte histogram of the file on THREADS
//                                                  threads, each reading its own part: the least
//                                                  a count of every byte on that many cores does
// The same arguments always write the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "sjisgen.h"

namespace {

using kazoemi::bench::GenerateText;
using kazoemi::bench::TextKind;

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "kazoemi_benchtool: cannot write " << path << '\n';
        return false;
    }
    return true;
}

// Files of sizes spread evenly on a log scale between 4 KiB and 40 times that, scaled so that
// they add up to the total; six in ten are prose, three markup, one ASCII.
int makeCorpus(const std::string& dir, int files, double totalMib)
{
    std::vector<double> weights(static_cast<std::size_t>(files));
    double sum = 0;
    for (int i = 0; i < files; ++i) {
        // A fixed scramble of the index, so that large and small files are interleaved.
        const double position = static_cast<double>((i * 7919) % files) / files;
        weights[static_cast<std::size_t>(i)] = std::pow(40.0, position);
        sum += weights[static_cast<std::size_t>(i)];
    }
    const double totalBytes = totalMib * 1024 * 1024;
    std::uint64_t written = 0;
    for (int i = 0; i < files; ++i) {
        static const TextKind kKinds[10] = {TextKind::Prose,  TextKind::Prose,  TextKind::Markup,
                                            TextKind::Prose,  TextKind::Ascii,  TextKind::Prose,
                                            TextKind::Markup, TextKind::Prose,  TextKind::Markup,
                                            TextKind::Prose};
        const TextKind kind = kKinds[i % 10];
        const auto size = static_cast<std::size_t>(weights[static_cast<std::size_t>(i)] / sum * totalBytes);
        char name[64];
        std::snprintf(name, sizeof name, "/%04d-%s.txt", i, std::string(kazoemi::bench::KindName(kind)).c_str());
        if (!writeFile(dir + name, GenerateText(kind, std::max<std::size_t>(size, 1), static_cast<std::uint64_t>(i) + 100))) {
            return 1;
        }
        written += size;
    }
    std::cout << files << " files, " << written << " bytes\n";
    return 0;
}

int makeBig(const std::string& path, int mib)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // 64 MiB blocks of prose, each from its own seed, so the file never repeats a block.
    for (int block = 0; block < (mib + 63) / 64; ++block) {
        const std::size_t size = std::size_t(std::min(64, mib - block * 64)) << 20;
        const std::string bytes = GenerateText(TextKind::Prose, size, 5000 + static_cast<std::uint64_t>(block));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    out.close();
    if (!out) {
        std::cerr << "kazoemi_benchtool: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}

// Opens and reads each file to its end with plain system calls into one buffer of the size
// kazoemi reads with, and prints the number of bytes read.
int readFiles(int count, char** paths)
{
    std::vector<char> buffer(std::size_t{4} << 20);
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::open(paths[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "kazoemi_benchtool: cannot open " << paths[i] << '\n';
            return 1;
        }
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            total += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
    }
    std::cout << total << '\n';
    return 0;
}

// Counts every byte of the file into 256 counters on `threads` threads, each reading its own
// equal part with pread through a buffer of a mebibyte, and prints the counters' sum (the bytes)
// and the most frequent byte, so that the counting cannot be left out.
int histogram(int threads, const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || threads < 1) {
        std::cerr << "kazoemi_benchtool: cannot open " << path << '\n';
        return 1;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    using Counts = std::array<std::uint64_t, 256>;
    std::vector<Counts> counts(static_cast<std::size_t>(threads), Counts{});
    std::vector<std::thread> workers;
    const off_t part = (size + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Four sets of counters, so that runs of one byte do not wait on one counter's store.
            std::vector<std::array<std::uint64_t, 256>> sets(4, Counts{});
            std::vector<unsigned char> buffer(std::size_t{1} << 20);
            const off_t end = std::min<off_t>(size, (t + 1) * part);
            for (off_t at = t * part; at < end;) {
                const auto want = static_cast<std::size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
                const ssize_t n = ::pread(fd, buffer.data(), want, at);
                if (n <= 0) {
                    break;
                }
                const auto got = static_cast<std::size_t>(n);
                std::size_t i = 0;
                for (; i + 4 <= got; i += 4) {
                    ++sets[0][buffer[i]];
                    ++sets[1][buffer[i + 1]];
                    ++sets[2][buffer[i + 2]];
                    ++sets[3][buffer[i + 3]];
                }
                for (; i < got; ++i) {
                    ++sets[0][buffer[i]];
                }
                at += n;
            }
            for (const Counts& set : sets) {
                for (std::size_t b = 0; b < 256; ++b) {
                    counts[static_cast<std::size_t>(t)][b] += set[b];
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    ::close(fd);
    Counts sum{};
    for (const Counts& c : counts) {
        for (std::size_t b = 0; b < 256; ++b) {
            sum[b] += c[b];
        }
    }
    std::uint64_t total = 0;
    std::size_t most = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        total += sum[b];
        most = sum[b] > sum[most] ? b : most;
    }
    std::cout << total << ' ' << most << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "corpus" && argc == 5) {
        return makeCorpus(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
    }
    if (mode == "big" && argc == 4) {
        return makeBig(argv[2], std::atoi(argv[3]));
    }
    if (mode == "histogram" && argc == 4) {
        return histogram(std::atoi(argv[2]), argv[3]);
    }
    if (mode == "read") {
        return readFiles(argc - 2, argv + 2);
    }
    std::cerr << "usage: kazoemi_benchtool corpus DIR FILES TOTAL_MIB\n"
                 "       kazoemi_benchtool big PATH MIB\n"
                 "       kazoemi_benchtool read FILE...\n"
                 "       kazoemi_benchtool histogram THREADS FILE\n";
    return 2;
}
