// SPDX-License-Identifier: MIT
// The survey reader takes any bytes a saved survey (or a pickled one, a Dask worker's result) may
// hold. Beyond not crashing: whatever it accepts must be a survey the program could have made —
// it saves and reads back as itself, merges with itself or says why not, and plays back to the
// same record without a failure of the engine's own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/surveyrecord.h"
#include "engine/surveyrun.h"
#include "engine/surveyview.h"
#include "fuzzcheck.h"
#include "shell/surveyfile.h"
#include "util/systemerror.h"

namespace {

using namespace kazoemi;

// A view that keeps nothing but the report, to look for a figure gone negative.
class QuietView : public HeadlessView {
public:
    std::vector<std::string> report;

    void AppendReport(const std::string& line) override { report.push_back(line); }
    void ClearReport() override { report.clear(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SurveyRecord record;
    try {
        record = SurveyFromBytes(bytes);
    } catch (const SystemError&) {
        return 0;  // refused, with its reason: what most inputs get
    }

    // A survey that loads can always travel on, and arrives as itself.
    FUZZ_CHECK(SurveyFromBytes(SurveyBytes(record)) == record);

    // Merged with itself it is the same files twice, or a clear refusal of a sum out of range.
    try {
        const SurveyRecord twice = MergeRecords(record, record, record.heading);
        FUZZ_CHECK(twice.files.size() == 2 * record.files.size());
    } catch (const MergeError&) {
    }

    // Played back, it is the record again, with no figure of the report wrapped below zero.
    QuietView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view);
    survey.setKeepRecord(true);
    survey.ReplaySurvey(record);
    FUZZ_CHECK(survey.record() == record);
    for (const std::string& line : view.report) {
        const std::size_t minus = line.find(" -");
        FUZZ_CHECK(minus == std::string::npos || line.find_first_of("0123456789", minus) != minus + 2);
    }
    return 0;
}
