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
#include "res/strings.h"
#include "store/page_cache.h"

namespace {

enum class ReadOutcome { Complete, Incomplete };

// How often the read loop looks at the abort event itself. Testing an event costs a
// system call, too much for every 2000-byte read; Stop also raises the record's flag,
// which is looked at on every read.
constexpr uint64_t kAbortPollMs = 10;

// The abort test of the read loop: true when the abort event is set (it is consumed).
bool AbortRequested(TransferRecord& record, uint64_t& nextPoll) {
    if (record.bAbortRequested.load()) {
        record.hAbortEvent->TryWait();
        return true;
    }
    uint64_t now = SteadyMilliseconds();
    if (now < nextPoll)
        return false;
    nextPoll = now + kAbortPollMs;
    return record.hAbortEvent->TryWait();
}

// Reads the whole source into record.pData; the block always keeps at least one zero
// byte after the data.
ReadOutcome ReadSource(TransferRecord& record) {
    const std::u16string name = TransferSourceName(*record.pSource);
    const bool lengthGiven = record.dwLength != 0;
    if (!lengthGiven)
        record.dwLength = kTransferUnknownLength;
    uint64_t capacity =
        std::max<uint64_t>(static_cast<uint64_t>(record.dwLength) + 1, kTransferMinBlock);
    if (!lengthGiven)
        capacity = kTransferMinBlock;
    uint32_t received = 0;
    uint64_t nextPoll = 0;
    try {
        do {
            if (AbortRequested(record, nextPoll))
                break;
            std::size_t asked = lengthGiven ? record.dwLength - received : kTransferReadStep;
            // Never past the block's last byte, which stays zero.
            asked = static_cast<std::size_t>(std::min<uint64_t>(asked, capacity - 1 - received));
            std::size_t count = record.pSource->Read(record.pData + received, asked);
            if (count == 0) {
                record.dwLength = received;
                break;
            }
            received += static_cast<uint32_t>(count);
            std::u16string progress;
            if (lengthGiven) {
                progress =
                    FormatWide(u"%s: %ld of %ld Bytes", name.c_str(), static_cast<long>(received),
                               static_cast<long>(record.dwLength));
            } else {
                progress =
                    FormatWide(u"%s: %ld of ??? Bytes", name.c_str(), static_cast<long>(received));
                if (received >= capacity - kTransferReadStep) {
                    // Grown geometrically, in place where the block helpers can (a
                    // large block keeps its pages and gains fresh zero ones).
                    uint64_t grown = std::max<uint64_t>(capacity * 2, received + kTransferReadStep);
                    void* block = GrowZeroedBlock(record.pData, static_cast<std::size_t>(capacity),
                                                  static_cast<std::size_t>(grown));
                    if (!block) {
                        SetUrlBoxText(progress);
                        break;
                    }
                    record.pData = static_cast<uint8_t*>(block);
                    capacity = grown;
                }
            }
            SetUrlBoxText(progress);
        } while (received < record.dwLength);
    } catch (const std::exception&) {
        // A stopped transfer ends quietly; any other failure is reported.
        if (!(record.pCancel && record.pCancel->IsCancelled()))
            MessageBoxString(IDS_DOWNLOAD_SEVERE, MB_OK);
    }
    return received < record.dwLength ? ReadOutcome::Incomplete : ReadOutcome::Complete;
}

void PostToView(Window* view, unsigned message, WParam wParam, TransferRecord& record) {
    if (view)
        view->PostMessage(message, wParam, reinterpret_cast<LParam>(&record));
}

// Writes a completed download and tells the view.
void FinishDownload(TransferRecord& record) {
    std::unique_ptr<DeviceFile> file = std::move(record.pDownloadFile);
    std::u16string path = file->Path();
    bool written = file->Write(record.pData, record.dwLength);
    bool closed = file->Close();
    file.reset();
    if (written && closed) {
        PostToView(record.pView.load(), WM_DOWNLOAD_DONE, 0, record);
        MessageBeep(0);
    } else {
        MessageBoxString(IDS_DOWNLOAD_CREATE_FAILED, MB_OK);
        DeviceDeleteFile(path);
        PostToView(record.pView.load(), WM_DOWNLOAD_DONE, 0, record);
    }
}

} // namespace

uint32_t TransferThreadProc(TransferRecord& record) {
    for (;;) {
        if (!record.hWakeEvent->Wait())
            break;
        if (record.hAbortEvent->TryWait())
            break;
        if (!record.pData || !record.pSource)
            continue; // a wake without a transfer

        if (ReadSource(record) == ReadOutcome::Incomplete)
            break;
        if (!record.bNoCacheStore)
            AddToCache(record.szUrl, record.pData, record.dwLength);
        CloseTransferHandles(record);
        if (record.pDownloadFile)
            FinishDownload(record);
        else
            PostToView(record.pView.load(), WM_TRANSFER_DONE, record.bImage, record);
    }

    // The worker leaves: no partial download stays, the handles are closed, and only
    // then is the view told, so a transfer started in answer finds a clean record and
    // a new worker.
    record.bWorkerEnding = true;
    if (record.pDownloadFile) {
        std::u16string path = record.pDownloadFile->Path();
        record.pDownloadFile->Close();
        record.pDownloadFile.reset();
        DeviceDeleteFile(path);
    }
    CloseTransferHandles(record);
    PostToView(record.pView.load(), WM_TRANSFER_FAILED, record.bImage, record);
    record.hDoneEvent->Set();
    return 1;
}
