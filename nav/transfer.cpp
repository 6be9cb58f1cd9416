// Starting, stopping and closing the transfer worker.
#include "nav/transfer.h"

#include "app/settings.h"

#include "platform/block_advice.h"
#include "platform/device_fs.h"
#include "platform/internet.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "res/strings.h"
#include "store/page_cache.h"

#include <algorithm>
#include <chrono>
#include <thread>

bool TransferWorkerState::Hand(std::shared_ptr<TransferRecord> record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_leaving)
        return false;
    m_next = std::move(record);
    return true;
}

std::shared_ptr<TransferRecord> TransferWorkerState::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_next);
}

std::shared_ptr<TransferRecord> TransferWorkerState::Leave() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_leaving = true;
    return std::move(m_next);
}

bool TransferWorkerState::Leaving() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_leaving;
}

CTransferState::CTransferState() = default;

uint64_t TransferBlockSize(uint32_t length, uint32_t limit) {
    // One byte more than the data, counted wide: a length of 4294967295 must not wrap
    // to a block smaller than what will be read into it.
    uint64_t most = length;
    if (limit && (length == 0 || length > limit))
        most = length == 0 ? 0 : limit;
    return std::max<uint64_t>(most + 1, kTransferMinBlock);
}

TransferRecord::~TransferRecord() {
    if (pData)
        FreeBlock(pData);
}

CTransferState::~CTransferState() {
    CloseAndWait();
}

bool CTransferState::WorkerEnded() const {
    return !m_pWorker || m_pWorker->HasEnded();
}

AutoResetEvent* CTransferState::WakeEvent() const {
    return m_pState ? &m_pState->wakeEvent : nullptr;
}

AutoResetEvent* CTransferState::AbortEvent() const {
    return m_pState ? &m_pState->abortEvent : nullptr;
}

void CTransferState::Retire() {
    if (m_pWorker)
        m_retired.push_back(
            Worker{std::move(m_pWorker), std::move(m_pState), std::move(m_pCurrent)});
    m_pWorker.reset();
    m_pState.reset();
    m_pCurrent.reset();
}

bool CTransferState::StoppedWorkersRunning() {
    ReapWorkers();
    return !m_retired.empty();
}

void CTransferState::ReapWorkers() {
    std::erase_if(m_retired, [](const Worker& w) { return w.thread->HasEnded(); });
}

int CTransferState::StartTransfer(std::unique_ptr<HttpConnection> connection,
                                  std::unique_ptr<InternetFile> source, uint32_t length,
                                  uint32_t bImage, uint32_t bNoCacheStore) {
    // Pages and images are bounded by the settings; a download goes to its file.
    const uint32_t limit = m_record.pDownloadFile ? 0
                           : bImage               ? g_settings.MaxImageSize
                                                  : g_settings.MaxPageSize;
    uint64_t size = m_record.pDownloadFile ? TransferDownloadBlockSize(length)
                                           : TransferBlockSize(length, limit);
    void* block = AllocZeroedBlock(static_cast<std::size_t>(size));
    AdviseLargeBlock(block, static_cast<std::size_t>(size));
    if (!block) {
        MessageBoxString(IDS_NO_MEMORY, MB_OK);
        if (source)
            source->Close();
        source.reset();
        if (connection)
            connection->Close();
        return 0;
    }
    ReapWorkers();
    // A worker that has left its loop (after an incomplete transfer) takes no more
    // transfers even while its thread is still finishing.
    if (m_pWorker && (m_pWorker->HasEnded() || m_pState->Leaving()))
        Retire();

    // A record of its own for this transfer, complete before the worker can take it.
    auto record = std::make_shared<TransferRecord>();
    record->pView = m_pFirstView;
    record->pConnection = std::move(connection);
    record->pSource = std::move(source);
    record->pDownloadFile = std::move(m_record.pDownloadFile);
    std::copy(std::begin(m_record.szUrl), std::end(m_record.szUrl), record->szUrl);
    record->pData = static_cast<uint8_t*>(block);
    record->dwLength = length;
    record->bImage = bImage;
    record->bNoCacheStore = bNoCacheStore;
    record->body = m_record.body;
    m_record.body = CachedBody::Page;
    record->dwLimit = limit;
    static uint32_t s_serial = 0;
    record->dwSerial = ++s_serial ? s_serial : ++s_serial; // never 0
    // The prepared record keeps the last transfer's kind for the Stop command.
    m_record.bImage = bImage;
    record->pCancel = std::make_shared<InternetCancel>();
    if (record->pSource)
        record->pSource->SetCancel(record->pCancel);

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_pWorker) {
            m_pState = std::make_shared<TransferWorkerState>();
            m_pWorker = std::make_unique<WorkerThread>(
                [state = m_pState] { return TransferThreadProc(state); });
        }
        record->hWakeEvent = &m_pState->wakeEvent;
        record->hAbortEvent = &m_pState->abortEvent;
        record->hDoneEvent = &m_pState->doneEvent;
        if (m_pState->Hand(record))
            break;
        Retire(); // it left its loop just now: the next attempt starts a new worker
    }
    m_pCurrent = record;
    m_pState->wakeEvent.Set();
    m_bBusy = true;
    return 1;
}

void CTransferState::WriteHeldCacheIndexLater() {
    if (!m_pWorker || m_pWorker->HasEnded() || m_pState->Leaving()) {
        WriteHeldCacheIndex();
        return;
    }
    m_pState->writeCacheIndex = true;
    m_pState->wakeEvent.Set();
}

void CTransferState::Stop() {
    if (!m_pWorker)
        return;
    if (m_pCurrent) {
        m_pCurrent->bAbortRequested = true;
        if (m_pCurrent->pCancel)
            m_pCurrent->pCancel->Cancel();
    }
    m_pState->abortEvent.Set();
    m_pState->wakeEvent.Set();
    // The reference is dropped without waiting; the thread is joined once it ended.
    Retire();
    ReapWorkers();
}

uint64_t TransferDownloadBlockSize(uint32_t length) {
    const uint64_t most = uint64_t(kTransferDownloadBlock) + 1;
    return length == 0 ? most : std::min<uint64_t>(TransferBlockSize(length, 0), most);
}

void CTransferState::CloseAndWait() {
    Retire();
    // No thread may still touch a record when the document goes. Workers never wait
    // for this thread, so each ends promptly once it sees its abort event.
    for (Worker& worker : m_retired) {
        if (worker.last) {
            worker.last->pView = nullptr;
            worker.last->bAbortRequested = true;
            if (worker.last->pCancel)
                worker.last->pCancel->Cancel();
        }
        if (!worker.thread->HasEnded()) {
            worker.state->abortEvent.Set();
            worker.state->wakeEvent.Set();
            worker.state->doneEvent.Wait();
        }
        worker.thread->Join();
    }
    m_retired.clear();
}

void CloseTransferHandles(TransferRecord& record) {
    if (record.pSource)
        record.pSource->Close();
    record.pSource.reset();
    if (record.pConnection)
        record.pConnection->Close();
    record.pConnection.reset();
}

std::u16string TransferSourceName(const InternetFile& source) {
    std::u16string name = source.GetFileName();
    if (name.empty())
        return u"/";
    if (name.find(u".cac") != std::u16string::npos)
        return u"Cached";
    return name;
}
