// The lookup thread: one QNetworkAccessManager living on a QThread of its
// own, fed GETs from any thread.
#include "lookup/HttpFetch.h"

#include "lookup/LookupSwitch.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace lookup {

namespace {
const QString kLookupsOff = QStringLiteral("lookups are off");
}

LookupState StateOfAnswer(const HttpAnswer& a, QString* reason)
{
    if (!a.Reached) {
        *reason = a.Error;
        return a.Error == kLookupsOff ? LookupState::Off : LookupState::NotReached;
    }
    if (a.Status == 404)
        return LookupState::NotInDatabase;
    if (a.Status != 200) {
        *reason = QStringLiteral("the server answered %1").arg(a.Status);
        return LookupState::NotReached;
    }
    return LookupState::Pending;
}

namespace {

constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;   // no response of a lookup is larger

class CLookupThread {
public:
    static CLookupThread& Instance()
    {
        static CLookupThread thread;
        return thread;
    }

    void Start(const std::shared_ptr<CHttpRequest>& request, const QUrl& url, int minIntervalMs)
    {
        const int timeoutMs = LookupTimeoutMs();
        QMetaObject::invokeMethod(m_Context, [this, request, url, minIntervalMs, timeoutMs] {
            const qint64 wait = Delay(url.host(), minIntervalMs);
            if (wait > 0)
                QTimer::singleShot(static_cast<int>(wait), m_Context, [this, request, url, timeoutMs] { Send(request, url, timeoutMs); });
            else
                Send(request, url, timeoutMs);
        }, Qt::QueuedConnection);
    }

private:
    CLookupThread()
    {
        m_Thread.setObjectName(QStringLiteral("lookups"));
        m_Context = new QObject;
        m_Context->moveToThread(&m_Thread);
        m_Thread.start();
    }
    ~CLookupThread()
    {
        // the manager and its replies are the thread's own: they go there
        QMetaObject::invokeMethod(m_Context, [this] { delete m_Context; }, Qt::BlockingQueuedConnection);
        m_Thread.quit();
        m_Thread.wait();
    }

    // How long a request to host must wait for its turn.
    qint64 Delay(const QString& host, int minIntervalMs)
    {
        if (minIntervalMs <= 0)
            return 0;
        if (!m_Clock.isValid())
            m_Clock.start();
        const qint64 now = m_Clock.elapsed();
        const auto last = m_LastStart.constFind(host);
        const qint64 next = last == m_LastStart.constEnd() ? now : std::max(now, *last + minIntervalMs);
        m_LastStart[host] = next;
        return next - now;
    }

    void Send(const std::shared_ptr<CHttpRequest>& request, const QUrl& url, int timeoutMs)
    {
        if (!m_Manager)
            m_Manager = new QNetworkAccessManager(m_Context);
        QNetworkRequest r(url);
        r.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
        r.setTransferTimeout(timeoutMs);
        QNetworkReply* reply = m_Manager->get(r);
        auto timedOut = std::make_shared<bool>(false);
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        timer->start(timeoutMs);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > kMaxBodyBytes)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, request, timedOut, timeoutMs] {
            HttpAnswer a;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            a.Reached = status.isValid() && !*timedOut;
            a.Status = status.toInt();
            if (a.Reached)
                a.Body = reply->readAll().left(kMaxBodyBytes);
            if (*timedOut || reply->error() == QNetworkReply::TimeoutError ||
                (reply->error() == QNetworkReply::OperationCanceledError && !a.Reached))
                a.Error = QStringLiteral("no answer in %1 s").arg(timeoutMs / 1000.0);
            else if (!a.Reached)
                a.Error = reply->errorString();
            if (a.Reached && reply->error() != QNetworkReply::NoError && a.Status < 300 && a.Status >= 200) {
                // a 200 whose body broke off
                a.Reached = false;
                a.Error = reply->errorString();
            }
            reply->deleteLater();
            request->Finish(std::move(a));
        });
    }

    QThread m_Thread;
    QObject* m_Context = nullptr;
    QNetworkAccessManager* m_Manager = nullptr;
    QElapsedTimer m_Clock;
    QHash<QString, qint64> m_LastStart;
};

} // namespace

QByteArray UserAgent() { return QByteArrayLiteral("KALVO/" KALVO_VERSION_TEXT " ( https://www.brellwick.example/kalvo/ )"); }

std::shared_ptr<CHttpRequest> CHttpRequest::Get(const QUrl& url, int minIntervalMs)
{
    auto request = std::make_shared<CHttpRequest>();
    if (!LookupsEnabled()) {
        HttpAnswer a;
        a.Error = kLookupsOff;
        request->Finish(std::move(a));
        return request;
    }
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        HttpAnswer a;
        a.Error = QStringLiteral("not a web address: %1").arg(url.toString());
        request->Finish(std::move(a));
        return request;
    }
    CLookupThread::Instance().Start(request, url, minIntervalMs);
    return request;
}

bool CHttpRequest::Done() const
{
    std::lock_guard lock(m_Mutex);
    return m_Done;
}

bool CHttpRequest::WaitFor(int ms)
{
    std::unique_lock lock(m_Mutex);
    return m_Finished.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Done; });
}

const HttpAnswer& CHttpRequest::Wait()
{
    std::unique_lock lock(m_Mutex);
    // the thread ends every request by its time-out; this is only a guard
    const auto limit = std::chrono::milliseconds(LookupTimeoutMs() + 5000);
    if (!m_Finished.wait_for(lock, limit, [this] { return m_Done; })) {
        m_Done = true;
        m_Answer = HttpAnswer();
        m_Answer.Error = QStringLiteral("no answer in %1 s").arg(LookupTimeoutMs() / 1000.0);
    }
    return m_Answer;
}

void CHttpRequest::Finish(HttpAnswer answer)
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_Done)
            return;
        m_Answer = std::move(answer);
        m_Done = true;
    }
    m_Finished.notify_all();
}

} // namespace lookup
