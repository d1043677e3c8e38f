// SPDX-License-Identifier: MIT
// Which block loop runs: what the processor has, asked once, what the environment forces, and the
// loop each choice stands for.
#include "engine/blockloop.h"

#include <cstdlib>
#include <cstring>

namespace kazoemi {
namespace detail {
namespace {

#if KAZOEMI_BLOCK_DISPATCH

// Asked once; the answers are constants from then on, read by any thread.
bool hasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
    }();
    return has;
}

bool hasAvx512()
{
    static const bool has = hasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
    return has;
}

#endif

}  // namespace

BlockLoop blockLoop(BlockLoopChoice choice)
{
    switch (choice) {
    case BlockLoopChoice::Fastest:
        return blockLoop(FastestBlockLoop());
#if KAZOEMI_BLOCK_DISPATCH
    case BlockLoopChoice::Avx2:
        return hasAvx2() ? &countBlocksAvx2 : &countBlocksPortable;
    case BlockLoopChoice::Avx512:
        return hasAvx512() ? &countBlocksAvx512 : &countBlocksPortable;
#else
    case BlockLoopChoice::Avx2:
    case BlockLoopChoice::Avx512:
#endif
    case BlockLoopChoice::Portable:
        break;
    }
    return &countBlocksPortable;
}

}  // namespace detail

bool BlockLoopAvailable(BlockLoopChoice loop)
{
    switch (loop) {
    case BlockLoopChoice::Fastest:
    case BlockLoopChoice::Portable:
        return true;
#if KAZOEMI_BLOCK_DISPATCH
    case BlockLoopChoice::Avx2:
        return detail::hasAvx2();
    case BlockLoopChoice::Avx512:
        return detail::hasAvx512();
#else
    case BlockLoopChoice::Avx2:
    case BlockLoopChoice::Avx512:
        return false;
#endif
    }
    return false;
}

const char* BlockLoopName(BlockLoopChoice loop)
{
    switch (loop) {
    case BlockLoopChoice::Fastest:
        break;
    case BlockLoopChoice::Portable:
        return "portable";
    case BlockLoopChoice::Avx2:
        return "avx2";
    case BlockLoopChoice::Avx512:
        return "avx512";
    }
    return "fastest";
}

BlockLoopChoice ResolveFastestBlockLoop(const char* forced, BlockLoopSupport support)
{
    const BlockLoopChoice best = support.avx512 ? BlockLoopChoice::Avx512
                                 : support.avx2 ? BlockLoopChoice::Avx2
                                                : BlockLoopChoice::Portable;
    if (forced == nullptr) {
        return best;
    }
    if (std::strcmp(forced, BlockLoopName(BlockLoopChoice::Portable)) == 0) {
        return BlockLoopChoice::Portable;
    }
    if (std::strcmp(forced, BlockLoopName(BlockLoopChoice::Avx2)) == 0 && support.avx2) {
        return BlockLoopChoice::Avx2;
    }
    if (std::strcmp(forced, BlockLoopName(BlockLoopChoice::Avx512)) == 0 && support.avx512) {
        return BlockLoopChoice::Avx512;
    }
    return best;
}

BlockLoopChoice FastestBlockLoop()
{
    // Once per process, so that every file of a run, on every thread, is counted by the same loop.
    static const BlockLoopChoice loop =
        ResolveFastestBlockLoop(std::getenv(kBlockLoopVariable), {BlockLoopAvailable(BlockLoopChoice::Avx2),
                                                                  BlockLoopAvailable(BlockLoopChoice::Avx512)});
    return loop;
}

}  // namespace kazoemi
