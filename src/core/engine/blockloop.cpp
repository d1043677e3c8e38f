// SPDX-License-Identifier: MIT
// Which kernels run: what the processor has, asked once, what the environment forces, and the one
// table that says, for each instruction set, its name, whether this processor has it and its
// kernels for every encoding.
#include "engine/blockloop.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/decodeloops.h"
#include "engine/kernels.h"

namespace kazoemi {
namespace detail {
namespace {

bool always()
{
    return true;
}

#if KAZOEMI_BLOCK_DISPATCH

// Asked once; the answers are constants from then on, read by any thread. The features asked for
// are those KAZOEMI_TARGET_AVX2 and KAZOEMI_TARGET_AVX512 compile for.
bool hasAvx2()
{
    // A local static is initialised once even when several threads arrive together. All four
    // features are needed because countBlocksAvx2 is compiled for all four: on a processor lacking
    // one, it could hit an illegal instruction.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
    }();
    return has;
}

bool hasAvx512()
{
    static const bool has =
        hasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
    return has;
}

#else

bool never()
{
    return false;
}

#endif

struct InstructionSet {
    const char* name;  // as KAZOEMI_BLOCK_LOOP gives it
    bool (*available)();
    Kernels kernels;
};

// Best last. Without dispatch the vector sets are there by name only, never available.
const InstructionSet kSets[] = {
    {"portable",
     &always,
     {BlockLoopChoice::Portable, &countBlocksPortable, nullptr, nullptr, nullptr, nullptr}},
#if KAZOEMI_BLOCK_DISPATCH
    {"avx2",
     &hasAvx2,
     {BlockLoopChoice::Avx2, &countBlocksAvx2, nullptr, nullptr, nullptr, nullptr}},
    {"avx512",
     &hasAvx512,
     {BlockLoopChoice::Avx512, &countBlocksAvx512, &CountUtf8BlocksAvx512, &CountEucJpBlocksAvx512,
      &CountIso2022JpBlocksAvx512, &CountUtf16BlocksAvx512}},
#else
    {"avx2",
     &never,
     {BlockLoopChoice::Avx2, &countBlocksPortable, nullptr, nullptr, nullptr, nullptr}},
    {"avx512",
     &never,
     {BlockLoopChoice::Avx512, &countBlocksPortable, nullptr, nullptr, nullptr, nullptr}},
#endif
};

const InstructionSet& setOf(BlockLoopChoice choice)
{
    for (const InstructionSet& set : kSets) {
        if (set.kernels.set == choice) {
            return set;
        }
    }
    return kSets[0];
}

const InstructionSet* setNamed(const char* name)
{
    for (const InstructionSet& set : kSets) {
        if (std::strcmp(name, set.name) == 0) {
            return &set;
        }
    }
    return nullptr;
}

}  // namespace

const Kernels& KernelsFor(BlockLoopChoice choice)
{
    const InstructionSet& set =
        setOf(choice == BlockLoopChoice::Fastest ? FastestBlockLoop() : choice);
    return set.available() ? set.kernels : kSets[0].kernels;
}

}  // namespace detail

bool BlockLoopAvailable(BlockLoopChoice loop)
{
    return loop == BlockLoopChoice::Fastest || detail::setOf(loop).available();
}

const char* BlockLoopName(BlockLoopChoice loop)
{
    return loop == BlockLoopChoice::Fastest ? "fastest" : detail::setOf(loop).name;
}

BlockLoopChoice ResolveFastestBlockLoop(const char* forced, BlockLoopSupport support)
{
    const auto has = [&support](BlockLoopChoice loop) {
        return loop == BlockLoopChoice::Portable ||
               (loop == BlockLoopChoice::Avx2 && support.avx2) ||
               (loop == BlockLoopChoice::Avx512 && support.avx512);
    };
    if (forced != nullptr) {
        if (const detail::InstructionSet* set = detail::setNamed(forced);
            set != nullptr && has(set->kernels.set)) {
            return set->kernels.set;
        }
    }
    for (auto it = std::rbegin(detail::kSets); it != std::rend(detail::kSets); ++it) {
        if (has(it->kernels.set)) {
            return it->kernels.set;
        }
    }
    return BlockLoopChoice::Portable;
}

bool IsBlockLoopName(const char* name)
{
    return detail::setNamed(name) != nullptr;
}

std::string BlockLoopNames()
{
    std::string names;
    for (const detail::InstructionSet& set : detail::kSets) {
        names += names.empty() ? "" : ", ";
        names += set.name;
    }
    return names;
}

const char* UnknownBlockLoopVariable()
{
    const char* value = std::getenv(kBlockLoopVariable);
    return value != nullptr && !IsBlockLoopName(value) ? value : nullptr;
}

BlockLoopChoice FastestBlockLoop()
{
    // Once per process, so that every file of a run, on every thread, is counted by the same kernels.
    static const BlockLoopChoice loop = ResolveFastestBlockLoop(
        std::getenv(kBlockLoopVariable),
        {BlockLoopAvailable(BlockLoopChoice::Avx2), BlockLoopAvailable(BlockLoopChoice::Avx512)});
    return loop;
}

}  // namespace kazoemi
