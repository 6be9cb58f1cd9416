// Starting, stopping and closing the transfer worker.
#include "nav/transfer.h"

#include "platform/block_advice.h"
#include "platform/device_fs.h"
#include "platform/internet.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "res/strings.h"

#include <algorithm>
#include <chrono>
#include <thread>

CTransferState::CTransferState() {
    m_record.hWakeEvent = &m_wakeEvent;
    m_record.hAbortEvent = &m_abortEvent;
    m_record.hDoneEvent = &m_doneEvent;
}

CTransferState::~CTransferState() {
    CloseAndWait();
    if (m_record.pData)
        FreeBlock(m_record.pData);
    m_record.pData = nullptr;
}

bool CTransferState::WorkerEnded() const {
    return !m_pWorker || m_pWorker->HasEnded();
}

void CTransferState::ReapWorkers() {
    std::erase_if(m_retired, [](const std::unique_ptr<WorkerThread>& w) { return w->HasEnded(); });
}

int CTransferState::StartTransfer(std::unique_ptr<HttpConnection> connection,
                                  std::unique_ptr<InternetFile> source, uint32_t length,
                                  uint32_t bImage, uint32_t bNoCacheStore) {
    // One byte more than the data, counted wide: a length of 4294967295 must not wrap
    // to a block smaller than what will be read into it.
    uint64_t size = std::max<uint64_t>(static_cast<uint64_t>(length) + 1, kTransferMinBlock);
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
    // A worker that has left its loop (after an incomplete transfer) takes no more
    // transfers even while its thread is still finishing.
    if (m_pWorker && (m_pWorker->HasEnded() || m_record.bWorkerEnding))
        m_retired.push_back(std::move(m_pWorker));
    ReapWorkers();

    // The record is complete before any worker can see the wake event: a wake left set
    // by an earlier Stop is cleared first, and a new worker starts only afterwards.
    m_wakeEvent.Reset();
    m_record.pView = m_pFirstView;
    m_record.pConnection = std::move(connection);
    m_record.pSource = std::move(source);
    m_record.pData = static_cast<uint8_t*>(block);
    m_record.dwLength = length;
    m_record.bImage = bImage;
    m_record.bNoCacheStore = bNoCacheStore;
    m_record.pCancel = std::make_shared<InternetCancel>();
    if (m_record.pSource)
        m_record.pSource->SetCancel(m_record.pCancel);

    m_record.bAbortRequested = false;
    m_abortEvent.Reset();
    m_doneEvent.Reset();
    if (!m_pWorker) {
        m_record.bWorkerEnding = false;
        m_pWorker = std::make_unique<WorkerThread>([this] { return TransferThreadProc(m_record); });
    }
    m_wakeEvent.Set();
    m_bBusy = true;
    return 1;
}

void CTransferState::Stop() {
    m_record.bAbortRequested = true;
    if (m_record.pCancel)
        m_record.pCancel->Cancel();
    m_abortEvent.Set();
    m_wakeEvent.Set();
    // The reference is dropped without waiting; the thread is joined once it ended.
    if (m_pWorker)
        m_retired.push_back(std::move(m_pWorker));
    ReapWorkers();
}

void CTransferState::CloseAndWait() {
    m_record.pView = nullptr;
    if (m_pWorker && !m_pWorker->HasEnded()) {
        m_record.bAbortRequested = true;
        if (m_record.pCancel)
            m_record.pCancel->Cancel();
        m_abortEvent.Set();
        m_wakeEvent.Set();
        m_doneEvent.Wait();
    }
    // No thread may still touch the record when the document goes. Workers never wait
    // for this thread, so each ends promptly once it sees the abort event.
    if (m_pWorker)
        m_retired.push_back(std::move(m_pWorker));
    for (auto& worker : m_retired) {
        while (!worker->HasEnded()) {
            m_abortEvent.Set();
            m_wakeEvent.Set();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        worker->Join();
    }
    m_retired.clear();
    m_abortEvent.Reset();
    m_wakeEvent.Reset();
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
