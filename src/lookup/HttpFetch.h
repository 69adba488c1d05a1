#pragma once
// One HTTP GET of a lookup, run on the lookups' own thread (Qt Network with
// its event loop there), so neither the window nor a rip waits for the
// network: start it early, ask for the answer when it is needed. Every
// request ends by the time-out; nothing is sent when lookups are off.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lookup {

struct HttpAnswer {
    bool Reached = false;   // the server answered (any status)
    int Status = 0;         // the HTTP status when reached
    QByteArray Body;
    QString Error;          // why not reached
};

// Where a lookup stands. Pending also means: the answer's body is to be read.
enum class LookupState { Pending, Off, Found, NotInDatabase, NotReached, BadAnswer };

// What an answer says before its body is read: Off, NotReached (with the
// reason), NotInDatabase for a 404, or Pending for a 200 whose body the
// lookup reads.
LookupState StateOfAnswer(const HttpAnswer& a, QString* reason);

// "KALVO/<version> ( <home page> )", sent with every request.
QByteArray UserAgent();

class CHttpRequest {
public:
    // Starts the GET. minIntervalMs > 0: requests to the same host start at
    // least that far apart (a service's rate limit).
    static std::shared_ptr<CHttpRequest> Get(const QUrl& url, int minIntervalMs = 0);

    bool Done() const;
    // Waits at most ms for the end; true when it came.
    bool WaitFor(int ms);
    // Waits for the end of the request (it ends by its time-out).
    const HttpAnswer& Wait();

    // Called on the lookup thread.
    void Finish(HttpAnswer answer);

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Finished;
    bool m_Done = false;
    HttpAnswer m_Answer;
};

} // namespace lookup
