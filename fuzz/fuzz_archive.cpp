// SPDX-License-Identifier: MIT
// Archives are outside input read through libarchive and our own walk of its members. Whatever the
// bytes of a file named as an archive, listing and surveying it ends, each path it stands for is
// the file itself or one of its members, and every one of them is counted or an error file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/archivesource.h"
#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "engine/surveyview.h"
#include "fuzzcheck.h"

namespace {

using namespace kazoemi;

// One file for every input, named so that it is looked into as a ZIP, a tar or a compressed file.
const std::string& inputPath()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/kazoemi-fuzz-archive-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern + "/in.tar.gz";
    }();
    static const bool removedAtExit = [] {
        // Nothing is left behind in /tmp by a run that ends normally.
        return std::atexit([] {
            std::remove(path.c_str());
            ::rmdir(path.substr(0, path.rfind('/')).c_str());
        }) == 0;
    }();
    (void)removedAtExit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = inputPath();
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::abort();
        }
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    ArchiveOpener opener;
    const std::vector<std::string> paths = opener.Expand({path});
    for (const std::string& p : paths) {
        FUZZ_CHECK(p == path || p.compare(0, path.size() + 1, path + "/") == 0);
    }
    HeadlessView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, std::size_t{1} << 16, opener);
    survey.state().paths = paths;
    survey.RunSurvey();
    FUZZ_CHECK(static_cast<std::size_t>(survey.processedFiles() + survey.errorFiles()) == paths.size());
    return 0;
}
