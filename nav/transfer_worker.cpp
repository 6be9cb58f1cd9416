// The worker thread's procedure: reads a source into memory with progress texts,
// stores pages in the cache, writes downloads, and posts the outcome to the view.
#include "nav/status.h"
#include "nav/transfer.h"

#include "platform/clock.h"
#include "platform/device_fs.h"
#include "platform/internet.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/window_system.h"
#include "res/strings.h"
#include "store/page_cache.h"

namespace {

// Cut: the answer ended before its announced length (or its last chunk); a page is
// shown as far as it came but is not stored.
enum class ReadOutcome { Complete, Cut, Incomplete };

// How often the read loop looks at the abort event itself. Testing an event costs a
// system call, too much for every 2000-byte read; Stop also raises the record's flag,
// which is looked at on every read.
constexpr uint64_t kAbortPollMs = 10;

// The abort test of the read loop at `now` (the steady clock's milliseconds): true when
// the abort event is set (it is consumed).
bool AbortRequested(TransferRecord& record, uint64_t now, uint64_t& nextPoll) {
    if (record.bAbortRequested.load()) {
        record.hAbortEvent->TryWait();
        return true;
    }
    if (now < nextPoll)
        return false;
    nextPoll = now + kAbortPollMs;
    return record.hAbortEvent->TryWait();
}

// The progress texts of one transfer ("name: 4000 of 5000 Bytes", "name: 4000 of ???
// Bytes"). A read of a long answer takes microseconds: a text for each would wake the
// user-interface thread thousands of times a second for figures nobody can read. The
// first figure is handed over at once, later ones at most every
// kTransferProgressIntervalMs, and the last one always when the read loop ends, before
// the view is told. The box keeps only the newest text until the user-interface thread
// shows it.
class ProgressTexts {
  public:
    // `total` is the announced length, 0 for an answer without one.
    ProgressTexts(std::u16string name, uint32_t total) : m_name(std::move(name)), m_total(total) {}

    // After each read at `now` (the steady clock's milliseconds): the bytes received
    // so far.
    void Received(uint32_t received, uint64_t now) {
        m_received = received;
        if (now < m_nextShow)
            return;
        m_nextShow = now + kTransferProgressIntervalMs;
        Show();
    }
    // The read loop ends: the last figure is shown if it was not yet.
    void Finish() {
        if (m_received != m_shown)
            Show();
    }

  private:
    void Show() {
        m_shown = m_received;
        if (m_total)
            SetUrlBoxText(FormatWide(u"%s: %ld of %ld Bytes", m_name.c_str(),
                                     static_cast<long>(m_received), static_cast<long>(m_total)));
        else
            SetUrlBoxText(
                FormatWide(u"%s: %ld of ??? Bytes", m_name.c_str(), static_cast<long>(m_received)));
    }

    const std::u16string m_name;
    const uint32_t m_total;
    uint32_t m_received = 0, m_shown = 0;
    uint64_t m_nextShow = 0;
};

// Tells the view of a page's bytes that have arrived, while it reads them: at most one
// notice waits at a time, the first once a screen's worth is in, then at most every
// kTransferPieceIntervalMs.
class PieceNotices {
  public:
    PieceNotices(const std::shared_ptr<TransferRecord>& record)
        : m_record(record), m_pages(!record->bImage && !record->pDownloadFile) {}
    void Arrived(uint32_t received, uint64_t now) {
        if (!m_pages)
            return;
        TransferRecord& r = *m_record;
        r.dwArrived.store(received, std::memory_order_release);
        if (received < kTransferFirstPiece || now < m_next || r.bPiecePosted.load())
            return;
        Window* view = r.pView.load();
        if (!view)
            return;
        m_next = now + kTransferPieceIntervalMs;
        r.bPiecePosted = true;
        view->PostMessage(WM_TRANSFER_PIECE, 0, reinterpret_cast<LParam>(&r));
        // Kept alive until the view has handled the notice (the queue keeps its order).
        if (WindowSystem* system = CurrentWindowSystem())
            system->PostTask([keep = m_record] {});
    }

  private:
    std::shared_ptr<TransferRecord> m_record;
    const bool m_pages;
    uint64_t m_next = 0;
};

// Reads the whole source into record.pData; the block always keeps at least one zero
// byte after the data. A download goes to its file instead, a block at a time as it
// arrives (record.pData is then the staging block; a failed write ends the read with
// bWriteFailed set). The URL box shows the last figure before this returns.
ReadOutcome ReadSource(const std::shared_ptr<TransferRecord>& shared) {
    TransferRecord& record = *shared;
    PieceNotices pieces(shared);
    const bool lengthGiven = record.dwLength != 0;
    DeviceFile* const download = record.pDownloadFile.get();
    ProgressTexts progress(TransferSourceName(*record.pSource), record.dwLength);
    uint64_t capacity = download ? TransferDownloadBlockSize(record.dwLength)
                                 : TransferBlockSize(record.dwLength, record.dwLimit);
    if (!lengthGiven)
        record.dwLength = kTransferUnknownLength;
    // What may come into memory: the answer, or no more than its limit.
    const uint32_t most =
        record.dwLimit && record.dwLimit < record.dwLength ? record.dwLimit : record.dwLength;
    uint32_t received = 0;
    // The clock is read once a read: the abort poll and the progress texts share it.
    uint64_t now = SteadyMilliseconds();
    uint64_t nextPoll = 0;
    try {
        do {
            if (AbortRequested(record, now, nextPoll))
                break;
            if (received >= most) {
                // The limit is reached: an answer that goes on is cut here.
                char probe = 0;
                record.bCutAtLimit = record.pSource->Read(&probe, 1) != 0;
                record.dwLength = received;
                break;
            }
            // A download asks for a whole staging block, whatever the length.
            const uint64_t room = download ? capacity - 1 : capacity - 1 - received;
            std::size_t asked = download ? room : lengthGiven ? most - received : kTransferReadStep;
            // Never past the block's last byte, which stays zero.
            asked = static_cast<std::size_t>(
                std::min<uint64_t>({asked, room, uint64_t(most - received)}));
            uint8_t* into = download ? record.pData : record.pData + received;
            std::size_t count = record.pSource->Read(into, asked);
            if (count == 0) {
                record.dwLength = received;
                break;
            }
            if (download && !download->Write(into, count)) {
                record.bWriteFailed = true;
                break;
            }
            received += static_cast<uint32_t>(count);
            now = SteadyMilliseconds();
            progress.Received(received, now);
            pieces.Arrived(received, now);
            if (!download && !lengthGiven && received >= capacity - kTransferReadStep &&
                capacity < uint64_t(most) + 1) {
                // Grown geometrically, in place where the block helpers can (a large
                // block keeps its pages and gains fresh zero ones), never past the limit.
                uint64_t grown = std::max<uint64_t>(capacity * 2, received + kTransferReadStep);
                grown = std::min<uint64_t>(grown, uint64_t(most) + 1);
                void* block;
                {
                    // The view may be reading what arrived: the block moves under the lock.
                    std::lock_guard<std::mutex> lock(record.blockMutex);
                    block = GrowZeroedBlock(record.pData, static_cast<std::size_t>(capacity),
                                            static_cast<std::size_t>(grown));
                    if (block)
                        record.pData = static_cast<uint8_t*>(block);
                }
                if (!block)
                    break;
                capacity = grown;
            }
        } while (received < record.dwLength);
    } catch (const InternetException& e) {
        // The figure of the last read comes before any message about the failure.
        progress.Finish();
        // A stopped transfer ends quietly; a page cut short is shown as far as it came;
        // any other failure, and a cut download, is reported.
        if (record.pCancel && record.pCancel->IsCancelled())
            return ReadOutcome::Incomplete;
        if (e.m_dwError == ERROR_INTERNET_CONNECTION_ABORTED && !record.pDownloadFile) {
            record.dwLength = received;
            return ReadOutcome::Cut;
        }
        MessageBoxString(IDS_DOWNLOAD_SEVERE, MB_OK);
        return ReadOutcome::Incomplete;
    } catch (const std::exception&) {
        progress.Finish();
        if (!(record.pCancel && record.pCancel->IsCancelled()))
            MessageBoxString(IDS_DOWNLOAD_SEVERE, MB_OK);
        return ReadOutcome::Incomplete;
    }
    progress.Finish();
    if (record.bWriteFailed) {
        record.dwLength = received;
        return ReadOutcome::Complete; // told as a download that could not be written
    }
    if (record.bCutAtLimit)
        return ReadOutcome::Cut;
    return received < record.dwLength ? ReadOutcome::Incomplete : ReadOutcome::Complete;
}

// Posts `message` about `record` to its view. The task posted right after it runs once
// the view has handled the message (the queue keeps its order) and holds the record
// until then: the worker may end, and the document forget it, meanwhile.
void PostToView(const std::shared_ptr<TransferRecord>& record, unsigned message, WParam wParam) {
    Window* view = record->pView.load();
    if (!view)
        return;
    view->PostMessage(message, wParam, reinterpret_cast<LParam>(record.get()));
    if (WindowSystem* system = CurrentWindowSystem())
        system->PostTask([keep = record] {});
}

// Closes a completed download, written while it was read, and tells the view.
void FinishDownload(const std::shared_ptr<TransferRecord>& record) {
    std::unique_ptr<DeviceFile> file = std::move(record->pDownloadFile);
    std::u16string path = file->Path();
    bool written = !record->bWriteFailed;
    bool closed = file->Close();
    file.reset();
    if (written && closed) {
        PostToView(record, WM_DOWNLOAD_DONE, 0);
        MessageBeep(0);
    } else {
        MessageBoxString(IDS_DOWNLOAD_CREATE_FAILED, MB_OK);
        DeviceDeleteFile(path);
        PostToView(record, WM_DOWNLOAD_DONE, 0);
    }
}

// The end of a transfer that did not complete: no partial download stays, the handles
// are closed, and only then is the view told.
void FailTransfer(const std::shared_ptr<TransferRecord>& record) {
    if (record->pDownloadFile) {
        std::u16string path = record->pDownloadFile->Path();
        record->pDownloadFile->Close();
        record->pDownloadFile.reset();
        DeviceDeleteFile(path);
    }
    CloseTransferHandles(*record);
    PostToView(record, WM_TRANSFER_FAILED, record->bImage);
}

} // namespace

uint32_t TransferThreadProc(std::shared_ptr<TransferWorkerState> state) {
    // The transfer under way; none once its one message is posted. Each transfer ends
    // in exactly one message: a worker stopped while it holds none (its last transfer
    // told the view already) leaves without a word.
    std::shared_ptr<TransferRecord> record;
    for (;;) {
        if (!state->wakeEvent.Wait())
            break;
        if (state->abortEvent.TryWait())
            break;
        std::shared_ptr<TransferRecord> next = state->Take();
        if (!next) {
            // A wake without a transfer: the cache's held index write, when owed.
            if (state->writeCacheIndex.exchange(false))
                WriteHeldCacheIndex();
            continue;
        }
        record = std::move(next);
        if (!record->pSource) {
            // Nothing to read: the transfer fails at once, told as every transfer is.
            FailTransfer(record);
            record.reset();
            continue;
        }

        ReadOutcome outcome = ReadSource(record);
        if (outcome == ReadOutcome::Incomplete)
            break;
        if (outcome == ReadOutcome::Complete && !record->bNoCacheStore)
            AddToCache(record->szUrl, record->pData, record->dwLength, record->body);
        CloseTransferHandles(*record);
        if (record->pDownloadFile)
            FinishDownload(record);
        else
            PostToView(record, WM_TRANSFER_DONE, record->bImage);
        record.reset();
        if (state->writeCacheIndex.exchange(false))
            WriteHeldCacheIndex();
    }

    // The worker leaves. A transfer handed over meanwhile never started: it fails too,
    // so its view is told.
    std::shared_ptr<TransferRecord> orphan = state->Leave();
    if (record)
        FailTransfer(record);
    if (orphan)
        FailTransfer(orphan);
    state->doneEvent.Set();
    return 1;
}
