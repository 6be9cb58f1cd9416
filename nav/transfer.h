// The transfer worker: one thread per document reads what the navigation request
// opened (an HTTP answer, a cached copy, a local file) into a block of memory, shows
// its progress in the URL box, stores pages in the cache, writes downloads to their
// file and posts the outcome to the view, which takes the data block over.
#pragma once
#include "nav/document_view.h"
#include "platform/sync.h"
#include "store/page_cache.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DeviceFile;
class HttpConnection;
class InternetCancel;
class InternetFile;
class Window;

// The worker posts WM_TRANSFER_DONE (wParam bImage), WM_TRANSFER_FAILED (wParam
// bImage) and WM_DOWNLOAD_DONE (0) of nav/document_view.h, lParam the TransferRecord.

// The smallest data block, and the read step of answers without a length.
constexpr uint32_t kTransferMinBlock = 10000;
constexpr uint32_t kTransferReadStep = 2000;
// The progress text ("name: 4000 of 5000 Bytes") is handed to the URL box after the
// first read, then at most once in this many milliseconds, and always after the last.
constexpr uint64_t kTransferProgressIntervalMs = 100;
// The expected length of an answer that gave none.
constexpr uint32_t kTransferUnknownLength = 2147483647;

constexpr std::size_t kTransferUrlChars = 1000;

// The size of the data block for an answer of `length` bytes (0: not given) read into
// memory up to `limit` bytes (0: no limit): one byte more than what may be read, at
// least kTransferMinBlock.
uint64_t TransferBlockSize(uint32_t length, uint32_t limit);
// A download is written to its file as it is read, through a block of at most this
// many bytes: it needs no memory for the whole file, and writing keeps up with the
// network.
constexpr uint32_t kTransferDownloadBlock = 1u << 20;
// The staging block of a download of `length` bytes (0: not given).
uint64_t TransferDownloadBlockSize(uint32_t length);

// One transfer. The document fills a fresh record for every transfer and hands it to
// its worker, which alone touches it until it posts its outcome; the posted message
// keeps the record alive until the view has handled it.
struct TransferRecord {
    TransferRecord() = default;
    ~TransferRecord(); // frees a data block nobody took over
    TransferRecord(const TransferRecord&) = delete;
    TransferRecord& operator=(const TransferRecord&) = delete;

    AutoResetEvent* hWakeEvent = nullptr;
    AutoResetEvent* hAbortEvent = nullptr;
    AutoResetEvent* hDoneEvent = nullptr;
    std::unique_ptr<HttpConnection> pConnection;
    std::unique_ptr<InternetFile> pSource;
    std::unique_ptr<DeviceFile> pDownloadFile;
    char16_t szUrl[kTransferUrlChars] = {};
    // Zero-filled, at least one byte longer than the data; freed with FreeBlock by
    // whoever owns it (the view once a message is posted).
    uint8_t* pData = nullptr;
    uint32_t dwLength = 0;
    uint32_t bImage = 0;
    uint32_t bNoCacheStore = 0;
    // What the answer was shown as (text/plain, a picture by its type): the cache entry
    // remembers it.
    CachedBody body = CachedBody::Page;
    // The most bytes read into memory (MaxPageSize or MaxImageSize); 0 for downloads,
    // which go to their file. Set when the transfer starts.
    uint32_t dwLimit = 0;
    // Set by the worker when the answer went on past dwLimit: the data is the first
    // dwLimit bytes, delivered as a page cut short.
    bool bCutAtLimit = false;
    // Set by the worker when writing a download to its file failed (disk full).
    bool bWriteFailed = false;
    std::atomic<Window*> pView{nullptr};
    // Cancels a read that waits for the network when Stop comes (the worker then ends
    // without the failure message).
    std::shared_ptr<InternetCancel> pCancel;
    // Raised with the abort event by Stop and the document's close.
    std::atomic<bool> bAbortRequested{false};

    // A page is shown as it arrives: the worker raises dwArrived (the bytes of pData that
    // may be read) and posts WM_TRANSFER_PIECE while none it posted is waiting; the view
    // reads what arrived under blockMutex, under which the worker moves the block when it
    // grows it, and then clears bPiecePosted.
    std::mutex blockMutex;
    std::atomic<uint32_t> dwArrived{0};
    std::atomic<bool> bPiecePosted{false};
    // Tells this transfer's notices from an earlier one's (records may reuse an address).
    uint32_t dwSerial = 0;
};

// The first piece is posted once this much has arrived, and the next ones no more often
// than every kTransferPieceIntervalMs.
constexpr uint32_t kTransferFirstPiece = 16 * 1024;
constexpr uint64_t kTransferPieceIntervalMs = 50;

// What one worker shares with the document: its three events and the transfer handed
// to it. Each worker has its own, so a worker let go by Stop, still ending, never
// shares an event or a record with the next transfer's worker.
struct TransferWorkerState {
    AutoResetEvent wakeEvent, abortEvent, doneEvent;
    // Set with a wake: the page cache's held index write is owed (see
    // HoldCacheIndexWrites), done by the worker between transfers.
    std::atomic<bool> writeCacheIndex{false};

    // Hands `record` over; false once the worker has left its loop for good.
    bool Hand(std::shared_ptr<TransferRecord> record);
    // The worker's side: the transfer handed over, if any.
    std::shared_ptr<TransferRecord> Take();
    // The worker's side: no more hand-overs; answers a transfer handed over meanwhile.
    std::shared_ptr<TransferRecord> Leave();
    bool Leaving();

  private:
    std::mutex m_mutex;
    std::shared_ptr<TransferRecord> m_next;
    bool m_leaving = false;
};

// The transfer state a document holds: the record a navigation prepares, the current
// worker with its events, and the busy flag.
class CTransferState {
  public:
    CTransferState();
    ~CTransferState(); // as the document's close: ends a running worker and waits
    CTransferState(const CTransferState&) = delete;
    CTransferState& operator=(const CTransferState&) = delete;

    // The document's first view, which receives the messages.
    void SetView(Window* view) { m_pFirstView = view; }

    // Hands a source to the worker; 1 when handed over, 0 when no data block could be
    // had (message 106; the source and connection are closed). The transfer takes the
    // download file and the address prepared in m_record. User-interface thread.
    int StartTransfer(std::unique_ptr<HttpConnection> connection,
                      std::unique_ptr<InternetFile> source, uint32_t length, uint32_t bImage,
                      uint32_t bNoCacheStore);
    // The page cache's held index write, left to the worker so that this thread does
    // not wait for the disk; done here when there is no worker. User-interface thread.
    void WriteHeldCacheIndexLater();
    // Stop: the worker ends (posting WM_TRANSFER_FAILED); does not wait. The next
    // transfer gets a new worker.
    void Stop();
    // The document's close: no more messages to the view, every worker ends, and the
    // call waits for them.
    void CloseAndWait();

    // Prepared by the navigation request for the next transfer (pDownloadFile, szUrl),
    // and the generated picture page's block; bImage is that of the transfer handed
    // over last. User-interface thread only.
    TransferRecord m_record;
    bool m_bBusy = false;

    bool HasWorker() const { return m_pWorker != nullptr; }
    bool WorkerEnded() const;
    // True while a worker let go by Stop has not ended yet (it may still post the
    // message of the transfer it was stopped in).
    bool StoppedWorkersRunning();
    // The current worker's events; null without a worker.
    AutoResetEvent* WakeEvent() const;
    AutoResetEvent* AbortEvent() const;

  private:
    struct Worker {
        std::unique_ptr<WorkerThread> thread;
        std::shared_ptr<TransferWorkerState> state;
        std::shared_ptr<TransferRecord> last; // the transfer handed over last
    };
    void Retire();
    void ReapWorkers();
    Window* m_pFirstView = nullptr;
    std::unique_ptr<WorkerThread> m_pWorker;
    std::shared_ptr<TransferWorkerState> m_pState;
    std::shared_ptr<TransferRecord> m_pCurrent;
    // Workers that were let go by Stop and may still be ending; joined once ended.
    std::vector<Worker> m_retired;
};

// The worker's procedure; answers its exit code 1.
uint32_t TransferThreadProc(std::shared_ptr<TransferWorkerState> state);
// Closes and frees the record's source and then its connection.
void CloseTransferHandles(TransferRecord& record);
// The name shown in the progress texts for `source`.
std::u16string TransferSourceName(const InternetFile& source);
