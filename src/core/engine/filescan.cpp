// SPDX-License-Identifier: MIT
#include "engine/filescan.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <thread>
#include <utility>

#include "util/sjistext.h"

namespace kazoemi {
namespace {

// OutOfMemoryError, for the thread that takes the file to throw in its turn; std::bad_alloc when
// even its text finds no memory.
std::exception_ptr outOfMemoryFailure() noexcept
{
    try {
        throw OutOfMemoryError();
    } catch (...) {
        return std::current_exception();
    }
}

// The texts of the file errors, CP932.
struct ScanTexts {
    std::string openError = Utf8ToSjis("ファイルのオープンエラーです");
    std::string emptyError = Utf8ToSjis("ファイルが空です");
    std::string notTextError = Utf8ToSjis("テキストファイルではありません");
};

const ScanTexts& scanTexts()
{
    static const ScanTexts texts;
    return texts;
}

}  // namespace

SystemError OutOfMemoryError()
{
    return SystemError(SystemErrorText(ENOMEM));
}

int UsefulJobs(int jobs)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp<long long>(jobs, 1, 2LL * cores));
}

bool LooksLikeText(std::string_view bytes)
{
    const std::size_t n = std::min(bytes.size(), kTextCheckBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b <= 0x06 || (b >= 0x0E && b <= 0x1F)) {
            return false;
        }
    }
    return true;
}

FileScanner::FileScanner(CharCatalogue& catalogue, std::size_t chunkSize, FileOpener& opener, InputEncoding encoding,
                         std::shared_ptr<BufferPool> pool)
    : m_catalogue(catalogue), m_opener(opener), m_encoding(encoding), m_chunk(std::max(chunkSize, kTextCheckBytes)),
      m_pool(pool ? std::move(pool) : std::make_shared<BufferPool>(m_chunk))
{
    // Made on the thread that makes the scanner, before a worker runs short of descriptors with
    // files of its own open and a conversion to make.
    scanTexts();
    ChangedWhileReadText();
}

FileScanner::~FileScanner()
{
    m_pool->Give(m_buffer);
}

std::size_t FileScanner::readChunk(ByteSource& source, std::size_t expected)
{
    m_pool->Grow(m_buffer, std::min(expected, m_chunk), 0);
    std::size_t filled = 0;
    for (;;) {
        const std::size_t room = std::min(m_buffer.size(), m_chunk);
        filled += ReadFull(source, m_buffer.data() + filled, room - filled);
        if (filled < room || room == m_chunk) {
            return filled;
        }
        // The file holds more than was thought: the chunk goes on in a larger buffer.
        m_pool->Grow(m_buffer, std::min(m_chunk, 2 * room), filled);
    }
}

void FileScanner::giveBackLarge()
{
    if (m_buffer.size() > kOwnBufferBytes) {
        m_pool->Give(m_buffer);
    }
}

ScanResult FileScanner::ScanFile(const std::string& path, HalfWidthTally& half,
                                 FullWidthTally& full, const LineSink& log, std::size_t position)
{
    try {
        const ScanResult result = readAndCount(path, log, nullptr, position);
        m_fileNgrams.clear();
        if (result.outcome == FileOutcome::Processed && m_wasSplit) {
            m_splitCounts.AddTo(m_catalogue, half, full);
            std::swap(m_fileNgrams, m_splitCounts.ngrams);
            if (m_ngramTotals != nullptr) {
                m_ngramTotals->AddFile(m_partNgrams);
                m_partNgrams.Clear();
            }
        } else if (result.outcome == FileOutcome::Processed) {
            if (m_ngramTotals != nullptr) {
                m_ngrams.AddTo(*m_ngramTotals);
            } else {
                m_ngrams.TakeCounts(m_fileNgrams);
            }
            m_counter.FoldInto(m_catalogue, half, full);
            if (m_fileEncoding != InputEncoding::Sjis) {
                half.invalid += m_decoding.invalidBytes();
            }
            FileCounts outside;
            if (m_fileEncoding != InputEncoding::Sjis) {
                outside.AddOutside(m_decoding.outside());
            }
            outside.AddOutside(m_markupOutside);
            for (const auto& [codePoint, count] : outside.outside()) {
                CharEntry& entry = m_catalogue.OutsideEntry(codePoint);
                entry.count += count;
                entry.docs += count > 0 ? 1 : 0;
            }
        }
        return result;
    } catch (const std::bad_alloc&) {
        // Memory running out ends the run, with the system's words for it.
        throw OutOfMemoryError();
    }
}

void FileScanner::CountFile(const std::string& path, ScannedFile& out, const std::atomic<bool>* cancel,
                            std::size_t position)
{
    out.result = ScanResult{};
    out.log.clear();
    out.failure = nullptr;
    try {
        out.result = readAndCount(path, [&out](const std::string& line) { out.log.push_back(line); }, cancel, position);
        if (out.result.outcome == FileOutcome::Processed && m_wasSplit) {
            std::swap(out.counts, m_splitCounts);  // both keep their memory
            if (m_ngramTotals != nullptr) {
                m_ngramTotals->AddFile(m_partNgrams);
                m_partNgrams.Clear();
            }
        } else if (out.result.outcome == FileOutcome::Processed) {
            m_counter.TakeCounts(out.counts);
            if (m_ngramTotals != nullptr) {
                m_ngrams.AddTo(*m_ngramTotals);
                out.counts.ngrams.clear();
            } else {
                m_ngrams.TakeCounts(out.counts.ngrams);
            }
            if (m_fileEncoding != InputEncoding::Sjis) {
                out.counts.AddDecoded(m_decoding.invalidBytes(), m_decoding.outside());
            }
            out.counts.AddOutside(m_markupOutside);
        }
    } catch (const std::bad_alloc&) {
        out.failure = outOfMemoryFailure();
    } catch (...) {
        // Whatever else ScanFile would have thrown, for the thread that takes the file to throw in
        // its turn: nothing leaves a worker's thread.
        out.failure = std::current_exception();
    }
}

ScanResult FileScanner::readAndCount(const std::string& path, const LineSink& log, const std::atomic<bool>* cancel,
                                     std::size_t position)
{
    const std::string& openError = scanTexts().openError;
    // The log says what it always said of a file it could not take; the reason goes with the
    // outcome, for the places that show it to a person.
    const auto failed = [&](std::string reason) {
        LogFileError(log, openError);
        m_wasSplit = false;
        ScanResult result{FileOutcome::OpenFailed, 0};
        result.reason = std::move(reason);
        return result;
    };
    m_wasSplit = false;
    struct GiveBack {
        FileScanner& scanner;
        ~GiveBack() { scanner.giveBackLarge(); }
    } giveBack{*this};
    m_fileEncoding = m_encoding;
    m_markupOutside.clear();
    OpenResult opened = m_opener.openListed(path, position);
    if (!opened.source) {
        return failed(std::move(opened.reason));
    }
    // Outside plain mode the file is read through its markup, its text being what is counted.
    std::optional<MarkupSource> markup;
    if (m_textMode != TextMode::Plain) {
        markup.emplace(*opened.source, m_textMode, m_encoding);
    }
    ByteSource& source = markup ? static_cast<ByteSource&>(*markup) : *opened.source;
    m_markup = markup ? &*markup : nullptr;
    ScanResult result;
    try {
        result = readOpened(source, log, cancel);
    } catch (const SystemError& e) {
        // A read failed: this file is an error file, and the run goes on with the next.
        m_markup = nullptr;
        return failed(e.what());
    }
    m_markup = nullptr;
    if (markup && result.outcome == FileOutcome::Processed) {
        result.size = markup->fileBytes();
        result.markup = markup->counts();
        m_markupOutside = markup->outside();
        for (const auto& [codePoint, count] : m_markupOutside) {
            result.outsideCp932 += count;
        }
    }
    const bool whole = result.outcome == FileOutcome::Processed || result.outcome == FileOutcome::EmptyFile;
    if (whole && source.changed(result.size)) {
        // What was counted is neither the file as it was nor as it is now.
        return failed(ChangedWhileReadText());
    }
    return result;
}

ScanResult FileScanner::readOpened(ByteSource& source, const LineSink& log, const std::atomic<bool>* cancel)
{
    const std::string& emptyError = scanTexts().emptyError;
    const std::string& notTextError = scanTexts().notTextError;

    // The first chunk holds at least the bytes the text check looks at (or the whole file). A
    // file that tells its size is read into a buffer of that size and one byte more, to meet its
    // end; one that does not into a buffer that grows as it goes.
    const std::int64_t told = source.size();
    const std::size_t expected = told >= 0 && static_cast<std::uint64_t>(told) < m_chunk
                                     ? static_cast<std::size_t>(told) + 1
                                     : (told < 0 ? kUnknownSizeBytes : m_chunk);
    std::size_t filled = readChunk(source, std::max(expected, kTextCheckBytes));
    if (m_markup != nullptr) {
        m_fileEncoding = m_markup->readAs();
    }
    if (filled == 0) {
        LogFileError(log, emptyError);
        return {FileOutcome::EmptyFile, 0};
    }
    if (m_fileEncoding != InputEncoding::Sjis) {
        return readDecoded(source, filled, log, cancel);
    }
    // What the file plainly is, if not Shift_JIS: only watched, for a word to the user.
    m_watch.Begin();
    m_watch.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled);
    if (!LooksLikeText(std::string_view(m_buffer.data(), filled))) {
        LogFileError(log, notTextError);
        ScanResult result{FileOutcome::NotText, 0};
        result.lookalike = m_watch.Finish();
        return result;
    }

    // Counts reach the catalogue and the tallies only after the last chunk: when a read fails half
    // way (SystemError), nothing of this file has been counted. The next scan starts afresh.
    m_counter.Begin();
    m_ngrams.Begin(InputEncoding::Sjis);
    std::int64_t size = 0;
    while (filled > 0) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            // Nobody will take this file: stop reading it.
            return {FileOutcome::OpenFailed, 0};
        }
        size += static_cast<std::int64_t>(filled);
        m_counter.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled, log);
        m_ngrams.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled);
        if (size == static_cast<std::int64_t>(filled) && filled == m_chunk && m_jobs > 1) {
            // The first chunk is counted (and checked): the rest may go in parts.
            if (std::optional<ScanResult> split = countSplit(source, size, InputEncoding::Sjis, log, cancel)) {
                return *split;
            }
        }
        filled = readChunk(source, m_chunk);
        if (filled > 0) {
            m_watch.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled);
        }
    }
    m_counter.End(log);
    m_ngrams.End(InputEncoding::Sjis);
    ScanResult result{FileOutcome::Processed, size};
    result.lookalike = m_watch.Finish();
    return result;
}

// The same in another encoding: the text check comes with the decoding, which holds back its
// error lines until the check is over, so a file turned away logs its one line only.
ScanResult FileScanner::readDecoded(ByteSource& source, std::size_t filled, const LineSink& log,
                                    const std::atomic<bool>* cancel)
{
    const std::string& notTextError = scanTexts().notTextError;
    // The lines go on through m_ownLog, which holds them instead once the file is counted in parts.
    m_ownLog.Pass(log);
    m_decoding.Begin(m_fileEncoding, m_ownLog.sink());
    m_ngrams.Begin(m_fileEncoding);
    std::int64_t size = 0;
    bool text = true;
    bool triedSplit = false;
    while (filled > 0 && text) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return {FileOutcome::OpenFailed, 0};
        }
        size += static_cast<std::int64_t>(filled);
        text = m_decoding.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled);
        if (m_ngrams.on() && text) {
            m_ngrams.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled);
            if (m_decoding.settled()) {
                m_ngrams.Settle(m_decoding.encoding());
            }
        }
        if (!triedSplit && text && filled == m_chunk && m_jobs > 1 && m_decoding.settled()) {
            // The encoding is known and the text check over: the rest may go in parts.
            triedSplit = true;
            if (std::optional<ScanResult> split = countSplit(source, size, m_decoding.encoding(), log, cancel)) {
                return *split;
            }
        }
        if (text) {
            filled = readChunk(source, m_chunk);
        }
    }
    if (text) {
        m_decoding.End();
    }
    if (m_decoding.notText()) {
        LogFileError(log, notTextError);
        return {FileOutcome::NotText, 0};
    }
    m_ngrams.End(m_decoding.encoding());
    ScanResult result{FileOutcome::Processed, size};
    result.encoding = m_decoding.encoding();
    for (const auto& [codePoint, count] : m_decoding.outside()) {
        result.outsideCp932 += count;
    }
    return result;
}

}  // namespace kazoemi
