#include "extraction/EncoderPool.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace extraction {

int EncoderWorkers(int stored)
{
    if (stored > 0)
        return std::min(stored, 64);
    // The cores this process may run on (taskset), not all the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void LowerToEncoderPriority()
{
    // The nice value of this thread alone (Linux keeps one for each thread);
    // a failure leaves the thread as it was.
    constexpr int kEncoderNice = 10;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (now < kEncoderNice)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kEncoderNice);
}

CEncoderPool::CEncoderPool(int workers, size_t boundBytes, bool spill)
    : m_Bound(std::max<size_t>(boundBytes, kReadBufferBytes)), m_Spill(spill)
{
    for (int i = 0; i < std::max(1, workers); ++i)
        m_Threads.emplace_back([this] { Work(); });
}

CEncoderPool::~CEncoderPool()
{
    CancelAll();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_JobAdded.notify_all();
    for (std::thread& t : m_Threads)
        t.join();
}

CEncoderPool::Job* CEncoderPool::Find(int id)
{
    for (Job& j : m_Jobs)
        if (j.Id == id)
            return &j;
    return nullptr;
}

int CEncoderPool::Add(std::unique_ptr<CEncodeJob> job)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    job->MeasureAside();
    Job& j = m_Jobs.emplace_back();
    j.Id = m_NextId++;
    j.Encoder = std::move(job);
    m_JobAdded.notify_one();
    return j.Id;
}

int CEncoderPool::Push(int id, const void* data, size_t bytes, const std::function<int()>& poll)
{
    std::vector<uint8_t> block(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        Job* j = Find(id);
        if (!j || j->Cancelled || j->Done)
            return j && j->Failed ? j->Failed : kRecordError;
        if (j->Failed)
            return j->Failed;
        // Once a track's audio waits in its file, the rest follows it there.
        const bool spooling = j->SpoolWritten > j->SpoolRead;
        // Only the job's own worker is woken: the others sleep on.
        if ((spooling || m_Waiting + bytes > m_Bound) && m_Spill && SpillBlock(*j, data, bytes)) {
            j->Ready.notify_one();
            return 1;
        }
        if (!spooling && m_Waiting + bytes <= m_Bound) {
            m_Waiting += bytes;
            j->Pushed += bytes;
            j->Blocks.push_back(std::move(block));
            j->Ready.notify_one();
            return 1;
        }
        m_Space.wait_for(lock, std::chrono::milliseconds(50));
        if (poll) {
            lock.unlock();
            const int answer = poll();
            if (answer != 0)
                return answer;
            lock.lock();
        }
    }
}

void CEncoderPool::EndInput(int id, const TrackReport& report)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (Job* j = Find(id)) {
        j->InputEnded = true;
        j->Report = report;
        j->Ready.notify_one();
    }
}

void CEncoderPool::Cancel(int id)
{
    std::unique_ptr<CEncodeJob> idle;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Job* j = Find(id);
        if (!j || j->Done || j->Cancelled)
            return;
        j->Cancelled = true;
        if (!j->Taken) {
            // No worker holds it: it ends here.
            Drop(*j);
            j->Encoder->Abandon();
            Complete(*j, kRecordCancel);
        }
        j->Ready.notify_one();
    }
    m_Space.notify_all();   // a Push of the job waiting for room
}

void CEncoderPool::CancelAll()
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Job& j : m_Jobs)
            ids.push_back(j.Id);
    }
    for (int id : ids)
        Cancel(id);
}

void CEncoderPool::Complete(Job& job, int status)
{
    Drop(job);
    job.Done = true;
    job.Taken = false;
    job.Report.Finished = status == 1 && job.Report.Finished;
    if (job.Report.Finished)
        job.Report.Path = job.Encoder->Path();
    if (status != 1 && !job.Failed)
        job.Failed = status;
    m_Space.notify_all();
    m_Finished.notify_all();
}

void CEncoderPool::Work()
{
    LowerToEncoderPriority();
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        Job* job = nullptr;
        m_JobAdded.wait(lock, [&] {
            if (m_Stopping)
                return true;
            for (Job& j : m_Jobs)
                if (!j.Taken && !j.Done && !j.Cancelled) {
                    job = &j;
                    return true;
                }
            return false;
        });
        if (!job)
            return;
        job->Taken = true;
        for (;;) {
            job->Ready.wait(lock, [&] {
                return job->Cancelled || !job->Blocks.empty() || !job->Spooled.empty() || job->InputEnded;
            });
            if (job->Cancelled) {
                Drop(*job);
                lock.unlock();
                job->Encoder->Abandon();
                lock.lock();
                Complete(*job, kRecordCancel);
                break;
            }
            if (!job->Blocks.empty()) {
                // Several blocks for each turn of the lock; a Cancel is seen between turns.
                std::vector<std::vector<uint8_t>> blocks;
                uint64_t bytes = 0;
                while (!job->Blocks.empty() && blocks.size() < kBlocksPerTurn) {
                    bytes += job->Blocks.front().size();
                    blocks.push_back(std::move(job->Blocks.front()));
                    job->Blocks.pop_front();
                }
                int r = job->Failed ? job->Failed : 1;
                lock.unlock();
                for (const std::vector<uint8_t>& b : blocks)
                    if (r == 1)
                        r = job->Encoder->Encode(b.data(), b.size());
                lock.lock();
                m_Waiting -= bytes;
                job->Encoded += bytes;
                if (r != 1)
                    job->Failed = r;
                m_Space.notify_all();
                continue;
            }
            if (!job->Spooled.empty()) {
                std::vector<uint8_t> block;
                if (!NextBlock(*job, block, lock)) {
                    job->Failed = kRecordError;
                    continue;
                }
                const int failed = job->Failed;
                lock.unlock();
                const int r = failed ? failed : job->Encoder->Encode(block.data(), block.size());
                lock.lock();
                job->Encoded += block.size();
                if (r != 1)
                    job->Failed = r;
                continue;
            }
            // Every block is encoded and no more will come.
            int status = job->Failed;
            if (!status) {
                lock.unlock();
                status = job->Encoder->Finish();
                lock.lock();
            }
            Complete(*job, status);
            break;
        }
    }
}

bool CEncoderPool::SpillBlock(Job& job, const void* data, size_t bytes)
{
    if (job.Spool < 0) {
        // An unnamed file in the track's folder: nothing of it outlives the pool.
        const QByteArray folder = QFileInfo(job.Encoder->Path()).absolutePath().toUtf8();
        job.Spool = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (job.Spool < 0)
            return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(job.Spool, p + done, bytes - done, static_cast<off_t>(job.SpoolWritten + done));
        if (n <= 0)
            return false;   // the disk is full: the block waits in memory instead
        done += static_cast<size_t>(n);
    }
    job.SpoolWritten += bytes;
    job.Spooled.push_back(bytes);
    m_Spilled += bytes;
    job.Pushed += bytes;
    return true;
}

// The job's next block: from memory, else from its file (read without the lock).
bool CEncoderPool::NextBlock(Job& job, std::vector<uint8_t>& block, std::unique_lock<std::mutex>& lock)
{
    if (!job.Blocks.empty()) {
        block = std::move(job.Blocks.front());
        job.Blocks.pop_front();
        return true;
    }
    const size_t bytes = job.Spooled.front();
    const uint64_t at = job.SpoolRead;
    const int fd = job.Spool;
    lock.unlock();
    block.resize(bytes);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, block.data() + done, bytes - done, static_cast<off_t>(at + done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    lock.lock();
    job.Spooled.pop_front();
    job.SpoolRead += bytes;
    m_Spilled -= bytes;
    return done == bytes;
}

// Lets go of what the job still holds.
void CEncoderPool::Drop(Job& job)
{
    for (const auto& b : job.Blocks)
        m_Waiting -= b.size();
    job.Blocks.clear();
    m_Spilled -= job.SpoolWritten - job.SpoolRead;
    job.Spooled.clear();
    job.SpoolRead = job.SpoolWritten;
    if (job.Spool >= 0)
        ::close(job.Spool);
    job.Spool = -1;
}

std::vector<CEncoderPool::Result> CEncoderPool::TakeFinished()
{
    std::vector<Result> results;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Jobs.begin(); it != m_Jobs.end();) {
        if (!it->Done) {
            ++it;
            continue;
        }
        Result r;
        r.Id = it->Id;
        r.Status = it->Failed ? it->Failed : 1;
        if (it->Cancelled && r.Status == 1)
            r.Status = kRecordCancel;
        r.Report = it->Report;
        r.Job = std::move(it->Encoder);
        results.push_back(std::move(r));
        it = m_Jobs.erase(it);
    }
    return results;
}

bool CEncoderPool::Wait(int ms)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const auto allDone = [&] {
        return std::all_of(m_Jobs.begin(), m_Jobs.end(), [](const Job& j) { return j.Done; });
    };
    m_Finished.wait_for(lock, std::chrono::milliseconds(ms), allDone);
    return allDone();
}

CEncoderPool::Status CEncoderPool::GetStatus() const
{
    Status s;
    std::lock_guard<std::mutex> lock(m_Mutex);
    s.Waiting = m_Waiting;
    s.Spilled = m_Spilled;
    for (const Job& j : m_Jobs) {
        if (j.Done)
            continue;
        ++s.Unfinished;
        s.Encoding += j.Taken ? 1 : 0;
        s.Encoded += j.Encoded;
        s.Expected += j.InputEnded ? j.Report.ReadBytes : j.Pushed;
    }
    return s;
}

} // namespace extraction
